/*
 * Lists folder paths from a binding, one row each with an icon, an elided path and a remove
 * button. refresh() reads the binding, replaces the whole list widget and fits the scroll area's
 * height to it. A remove button only writes the shortened list through the binding; the rows
 * change at the next refresh(), which has to be called from outside after construction.
 */
#include "main/settings/FolderList.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <sys/stat.h>

#include "main/core/L.h"
#include "main/settings/ElidedLabel.h"
#include "main/settings/SettingsText.h"
#include "main/settings/TildePath.h"
#include "main/ui/SymbolImage.h"

namespace cratel {

namespace {

bool exists(const std::string& path) {
    struct stat st;
    // stat() follows symbolic links, so a link whose target is gone counts as missing, as does a
    // path that cannot be reached for lack of permission.
    return ::stat(path.c_str(), &st) == 0;
}

QWidget* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette p = line->palette();
    QColor c = p.color(QPalette::WindowText);
    c.setAlphaF(0.15f);
    p.setColor(QPalette::WindowText, c);
    line->setPalette(p);
    return line;
}

}  // namespace

FolderList::FolderList(Binding<std::vector<std::string>> paths, const QString& emptyText, QWidget* parent)
    : QWidget(parent), paths_(std::move(paths)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    empty_ = new QLabel(emptyText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(emptyMinHeight);
    SettingsText::setTone(*empty_, SettingsText::Tone::secondary);
    stack->addWidget(empty_);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    stack->addWidget(scroll_);
    refresh();
}

std::vector<std::string> FolderList::removing(const std::vector<std::string>& paths, const std::string& path) {
    std::vector<std::string> kept = paths;
    // All equal entries go at once, so a path listed twice loses both rows.
    std::erase(kept, path);
    return kept;
}

void FolderList::setEmptyText(const QString& text) { empty_->setText(text); }

FolderList::Row FolderList::makeRow(const std::string& path) {
    using namespace SettingsText;
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    const QString qpath = QString::fromStdString(path);
    auto* icon = new QLabel;
    const QFileIconProvider icons;
    QIcon folderIcon = icons.icon(QFileInfo(qpath));
    // The generic folder icon stands in when the provider has none for this path.
    if (folderIcon.isNull()) folderIcon = icons.icon(QAbstractFileIconProvider::Folder);
    icon->setPixmap(folderIcon.pixmap(18, 18));
    icon->setFixedSize(18, 18);
    layout->addWidget(icon);
    const QString shown = QString::fromStdString(shownPath(path));
    // The stretch factor gives the path the spare width and pushes what follows to the right edge.
    layout->addWidget(new ElidedLabel(shown), 1);
    const bool missing = !exists(path);
    if (missing) layout->addWidget(text(L("missing"), Style::caption, Tone::orange, false));
    auto* remove = new QToolButton;
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setAccessibleName(shown);
    auto* symbol = new SymbolImage("minus.circle.fill", QStringLiteral("\u2212"), remove);
    // The symbol lies on top of the button and would otherwise take the clicks meant for it.
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTone(*remove, Tone::secondary);
    // Six extra pixels each way, with the symbol moved by three, leave an even margin around it.
    remove->setFixedSize(symbol->sizeHint() + QSize(6, 6));
    symbol->move(3, 3);
    // The path is captured by value and the list read at the click, so a row that is out of date
    // still removes its own path and keeps entries added since.
    connect(remove, &QToolButton::clicked, this, [this, path] { paths_.set(removing(paths_.get(), path)); });
    layout->addWidget(remove);
    return {row, shown, missing, remove};
}

void FolderList::refresh() {
    const std::vector<std::string> paths = paths_.get();
    // Rows are made anew, so each redraw checks every folder again; the old ones may be
    // running the click that led here.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    // These entries point into the widget just released and must not outlive it.
    rows_.clear();
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& path : paths) {
        rows_.push_back(makeRow(path));
        layout->addWidget(rows_.back().row);
        layout->addWidget(divider());
    }
    // Takes up any spare height, so the rows stay together at the top.
    layout->addStretch();
    // The scroll area takes ownership here, which is why the next refresh() has to take the widget
    // out and delete it.
    scroll_->setWidget(list);
    list->setAutoFillBackground(false);  // setWidget() turned it on
    empty_->setVisible(paths.empty());
    scroll_->setVisible(!paths.empty());
    // As high as its rows, up to the limit; the rest scrolls.
    scroll_->setFixedHeight(std::min(layout->sizeHint().height(), maxHeight));
}

}  // namespace cratel
