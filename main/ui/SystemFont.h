#pragma once
// The interface font at the sizes the panel and the windows ask for. Sizes are in points of
// the original design, and one point is one logical pixel. Main thread only.
#include <QFont>

namespace cratel::SystemFont {

QFont regular(double points, QFont::Weight weight = QFont::Normal);
// Every character the same width.
QFont monospaced(double points, QFont::Weight weight = QFont::Normal);
// Figures of equal width so numbers in a column line up.
QFont monospacedDigits(double points, QFont::Weight weight = QFont::Normal);

}  // namespace cratel::SystemFont
