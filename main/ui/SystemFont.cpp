#include "main/ui/SystemFont.h"

#include <QApplication>
#include <QFontDatabase>

namespace cratel::SystemFont {

namespace {

QFont sized(QFont font, double points, QFont::Weight weight) {
    // Qt turns points into pixels at 96 logical dots per inch.
    font.setPointSizeF(points * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

}  // namespace

QFont regular(double points, QFont::Weight weight) { return sized(QApplication::font(), points, weight); }

QFont monospaced(double points, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), points, weight);
}

// Qt 6.4 cannot ask a font for tabular figures; the usual interface fonts (DejaVu, Noto Sans)
// draw them by default.
QFont monospacedDigits(double points, QFont::Weight weight) { return regular(points, weight); }

}  // namespace cratel::SystemFont
