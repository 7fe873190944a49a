#pragma once
// Cells laid out row by row, `columns` to a row: rows `spacing` apart, cells 8 apart, every
// column the same width with its cell leading-aligned and top-aligned; the rest of a short
// last row stays empty. Used for the format switches and the excluded-word chips.
#include <QWidget>
#include <functional>

class QGridLayout;

namespace cratel {

class ColumnsGrid : public QWidget {
public:
    // `cell(i)` makes the widget of cell i, for i from 0 to count - 1; the grid takes it over.
    ColumnsGrid(int count, int columns, int spacing, const std::function<QWidget*(int)>& cell,
                QWidget* parent = nullptr);

    int count() const { return count_; }
    int columns() const { return columns_; }
    int rows() const;
    // The widget in a row and column, or nullptr for the empty rest of the last row.
    QWidget* cellAt(int row, int column) const;

    QSize sizeHint() const override;

private:
    QGridLayout* grid_;
    int count_;
    int columns_;
    int cellWidth_ = 0;
};

}  // namespace cratel
