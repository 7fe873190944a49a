/*
 * Shows wrapped plain text beside an optional symbol and keeps the two aligned as the font
 * changes. The constructor settles whether there is a symbol; fitToFont() then derives spacing and
 * alignment from the current font and runs again after each font change.
 */
#include "main/ui/IconLabel.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>

#include "main/ui/SymbolImage.h"
#include "main/ui/WrappedText.h"

namespace cratel {

IconLabel::IconLabel(const QString& title, const QString& systemImage, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* image = new SymbolImage(systemImage, QString(), this);
    if (image->showsSymbol()) {
        symbol_ = image;
        row->addWidget(symbol_, 0, Qt::AlignTop);
    } else {
        // An image with nothing to show would still take up a place and spacing in the row, so it
        // is dropped and the label stands alone.
        delete image;
    }
    label_ = new QLabel(title, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    WrappedText::keepLinesInside(*label_);
    row->addWidget(label_, 0, Qt::AlignTop);
    fitToFont();
}

QString IconLabel::text() const { return label_->text(); }

void IconLabel::setText(const QString& title) {
    label_->setText(title);
    // Repeated after each change of text, as in the constructor.
    WrappedText::keepLinesInside(*label_);
}

// The symbol sits centred on the first line of text, whichever of the two is taller.
void IconLabel::fitToFont() {
    const int line = fontMetrics().height();
    // The gap grows with the text: at 13 pixels it is 5.85, rounded to 6.
    const int spacing = qRound(QFontInfo(font()).pixelSize() * 0.45);
    layout()->setSpacing(spacing);
    if (!symbol_) return;
    const int edge = symbol_->symbolEdge();
    const int box = qMax(edge, line);
    symbol_->setFixedSize(edge, box);
    label_->setContentsMargins(0, (box - line) / 2, 0, 0);
}

void IconLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) fitToFont();
    QWidget::changeEvent(event);
}

}  // namespace cratel
