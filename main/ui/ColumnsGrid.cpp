/*
 * Arranges a given number of widgets in equal columns, filling each row before the next. The
 * constructor calls the factory once per cell and measures each widget before handing it to the
 * grid layout. Those measurements give the columns their minimum width and sizeHint() its
 * preferred width, as the layout itself is told to ignore the cells' widths.
 */
#include "main/ui/ColumnsGrid.h"

#include <QGridLayout>
#include <QLayoutItem>
#include <algorithm>

namespace cratel {

namespace {
constexpr int kCellSpacing = 8;
}

// A negative count becomes 0 and the column count is at least 1, so the divisions by columns_ are
// defined.
ColumnsGrid::ColumnsGrid(int count, int columns, int spacing, const std::function<QWidget*(int)>& cell,
                         QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this)), count_(std::max(count, 0)), columns_(std::max(columns, 1)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kCellSpacing);
    grid_->setVerticalSpacing(spacing);
    int narrowest = 0;
    for (int i = 0; i < count_; ++i) {
        QWidget* widget = cell(i);
        narrowest = std::max(narrowest, widget->minimumSizeHint().width());
        cellWidth_ = std::max(cellWidth_, widget->sizeHint().width());
        // The column decides the width, never the cell's content, so all columns stay equal.
        widget->setSizePolicy(QSizePolicy::Ignored, widget->sizePolicy().verticalPolicy());
        grid_->addWidget(widget, i / columns_, i % columns_, Qt::AlignTop);
    }
    for (int c = 0; c < columns_; ++c) {
        grid_->setColumnStretch(c, 1);
        // Cells with an Ignored policy add no minimum width of their own, so the widest minimum is
        // set on each column; otherwise they could shrink to nothing.
        grid_->setColumnMinimumWidth(c, narrowest);
    }
}

QSize ColumnsGrid::sizeHint() const {
    const QSize layoutHint = grid_->sizeHint();
    // Room for the widest cell in each column: 3 columns of 120 ask for 3 * 120 + 2 * 8 = 376,
    // even if the layout reports less.
    return {std::max(layoutHint.width(), columns_ * cellWidth_ + (columns_ - 1) * kCellSpacing), layoutHint.height()};
}

int ColumnsGrid::rows() const { return (count_ + columns_ - 1) / columns_; }

QWidget* ColumnsGrid::cellAt(int row, int column) const {
    if (row < 0 || row >= rows() || column < 0 || column >= columns_) return nullptr;
    QLayoutItem* item = grid_->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

}  // namespace cratel
