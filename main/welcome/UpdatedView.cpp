/*
 * Lays out the what's-new content once, in the constructor, as one column of header, optional
 * notes and button row. header() and notesBox() return widgets without a parent, which the
 * column's layout hands to this view, so they are deleted with it. The view does not close itself:
 * a click runs the callback given by its maker. The two painted helper widgets read the palette at
 * each paint and so follow a change of look.
 */
#include "main/welcome/UpdatedView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/core/L.h"
#include "main/ui/Symbol.h"
#include "main/ui/Theme.h"
#include "main/ui/ViewModifiers.h"
#include "main/welcome/AppWindow.h"

namespace cratel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The program's icon with a green check mark on a disc over its bottom-trailing corner,
// reaching 4 pixels past it.
class CheckedIcon : public QWidget {
public:
    static constexpr int icon = 60, badge = 20, overhang = 4;

    CheckedIcon() : check_(Symbol::image({"checkmark.circle.fill"}, "object-select", badge, QFont::Bold)) {
        setFixedSize(icon + overhang, icon + overhang);
    }

protected:
    // The widget is 64 square. Left to right, the icon covers x 0 to 60 and the badge 44 to 64;
    // right to left, the icon starts at 4 and the badge at 0. Vertically the badge runs from 44 to
    // 64 in both.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRect iconRect(rtl ? overhang : 0, 0, icon, icon);
        p.drawPixmap(iconRect, AppWindow::appIcon(icon, devicePixelRatioF()));
        const QRect badgeRect(rtl ? 0 : width() - badge, height() - badge, badge, badge);
        p.setPen(Qt::NoPen);
        // A disc in the window's colour goes under the check mark, so that the icon does not show
        // through it. Without the symbol the disc is drawn alone.
        p.setBrush(palette().color(QPalette::Window));
        p.drawEllipse(badgeRect);
        if (check_) p.drawImage(badgeRect, check_->render(badge, devicePixelRatioF(), green()));
    }

private:
    QColor green() const { return Theme::isDark(palette()) ? QColor(48, 209, 88) : QColor(40, 167, 69); }
    std::optional<Symbol> check_;
};

// The box behind the what's-new lines: the secondary colour at 10 %, corners of 10.
class NotesBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::secondaryLabel(palette());
        // This replaces the colour's own alpha rather than scaling it, so the box is at 10 %
        // however transparent the secondary colour is.
        fill.setAlphaF(0.10f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect(), 10, 10);
    }
};

}  // namespace

UpdatedView::UpdatedView(const std::string& version, const std::vector<std::string>& notes, std::function<void()> close,
                         QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 30, 26, 20);
    layout->setSpacing(16);
    layout->addWidget(header(version));
    if (!notes.empty()) layout->addWidget(notesBox(notes));

    auto* buttons = new QHBoxLayout();
    // The stretch comes first and takes the free width, which pushes the button to the trailing
    // edge.
    buttons->addStretch(1);
    great_ = new QPushButton(q(L("Great")));
    great_->setObjectName("great");
    largeControl(*great_);
    defaultActionKey(*great_);
    // The callback is moved into the connection and lives as long as that does. It may be empty,
    // and calling an empty std::function would throw.
    connect(great_, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
    buttons->addWidget(great_);
    layout->addLayout(buttons);
}

// The texts get the width the icon leaves: at 460 that is 460 - 52 for the margins - 64 - 14 =
// 330, and longer titles wrap within it.
QWidget* UpdatedView::header(const std::string& version) {
    auto* header = new QWidget();
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new CheckedIcon(), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    QLabel* title = AppWindow::text(q(L("Cratel updated to version %@", version)), 20, QFont::Bold);
    title->setObjectName("title");
    texts->addWidget(title);
    texts->addWidget(AppWindow::text(q(L("The update went well. Your library and settings are just as you left them.")),
                                     AppWindow::calloutSize, QFont::Normal, true));
    row->addLayout(texts, 1);
    return header;
}

QWidget* UpdatedView::notesBox(const std::vector<std::string>& notes) {
    auto* box = new NotesBox();
    box->setObjectName("notes");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(AppWindow::text(q(L("What's new")), 14, QFont::DemiBold));
    // One row for each note, in the order given. Bullet and text are separate labels so that the
    // wrapped lines of a note align with its first word instead of running under the bullet.
    for (const std::string& line : notes) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        QLabel* bullet = AppWindow::text(QStringLiteral("•"), AppWindow::calloutSize);
        // A copy of the label's palette with one colour changed, so its other colours stay as they
        // were.
        QPalette accent = bullet->palette();
        accent.setColor(QPalette::WindowText, Theme::accent2());
        bullet->setPalette(accent);
        // A bullet that cannot wrap keeps its natural width, and the note's stretch of 1 takes the
        // rest.
        bullet->setWordWrap(false);
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(AppWindow::text(q(line), AppWindow::calloutSize), 1, Qt::AlignTop);
        column->addLayout(row);
    }
    return box;
}

}  // namespace cratel
