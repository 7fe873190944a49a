#pragma once
// The look of a selected result row: a rounded cyan-to-purple gradient, the same whether or
// not the panel has the keyboard focus. Main thread only.
#include <QRect>

class QPainter;
class QPalette;

namespace cratel::RowSelection {

// Fills the selection of the row occupying `row` on a surface of `palette`; the gradient runs
// left to right in either layout direction.
void paint(QPainter& painter, const QRect& row, const QPalette& palette);

}  // namespace cratel::RowSelection
