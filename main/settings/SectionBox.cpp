/*
 * Builds a titled group of settings rows: a headline label stacked above a painted box whose
 * vertical layout receives the rows. Rows enter through addRow(), either as they are or after
 * rowOf() has packed several widgets into one horizontal container. Widgets are created without a
 * parent and get one when a layout takes them, so Qt deletes them with the section.
 */
#include "main/settings/SectionBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "main/settings/SettingsText.h"
#include "main/ui/Theme.h"

namespace cratel {

// The rounded box under the title: a faint fill and hairline in the text colour, so it reads
// on either look.
class SectionBox::Box : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(Theme::isDark(palette()) ? 0.06f : 0.04f);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.12f);
        p.setPen(QPen(line, 1));
        p.setBrush(fill);
        // The half-pixel inset puts the 1-wide pen on pixel centres: a box 100 wide is outlined
        // from 0.5 to 99.5, so the line is neither clipped nor smeared over two pixels.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

SectionBox::SectionBox(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    title_ = new QLabel(title);
    title_->setTextFormat(Qt::PlainText);
    title_->setIndent(2);
    SettingsText::setTextStyle(*title_, SettingsText::Style::headline);
    outer->addWidget(title_);
    auto* box = new Box;
    outer->addWidget(box);
    rows_ = new QVBoxLayout(box);
    rows_->setSpacing(10);
    rows_->setContentsMargins(8, 8, 8, 8);
    rows_->setAlignment(Qt::AlignTop);
}

QString SectionBox::title() const { return title_->text(); }
void SectionBox::setTitle(const QString& title) { title_->setText(title); }

// With no alignment flag the layout stretches the row over its cell. AlignLeading is mirrored in
// right-to-left layouts.
void SectionBox::addRow(QWidget* row, bool leading) { rows_->addWidget(row, 0, leading ? Qt::AlignLeading : Qt::Alignment()); }

QWidget* SectionBox::addRowOf(std::initializer_list<QWidget*> widgets, int spacing) {
    QWidget* row = rowOf(widgets, spacing);
    addRow(row);
    return row;
}

// The returned row has no parent yet, so the caller must put it in a layout or delete it.
QWidget* rowOf(std::initializer_list<QWidget*> widgets, int spacing, bool stretch) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) layout->setSpacing(spacing);
    for (QWidget* w : widgets) layout->addWidget(w, 0, Qt::AlignVCenter);
    if (stretch) layout->addStretch();
    return row;
}

}  // namespace cratel
