/*
 * Shows search results as a plain list of one text line per row. The model reads a results vector
 * owned elsewhere, so whoever changes that vector must call resultsReplaced afterwards, or reload
 * to keep the selection. Mouse presses and double clicks are passed out through optional
 * callbacks.
 */
#include "main/panel/StandInResultsTable.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <algorithm>

namespace cratel {

class StandInResultsTable::Model final : public QAbstractListModel {
public:
    // Holds a reference, not a copy, so the vector must outlive the model.
    Model(const std::vector<SearchResult>& results, QObject* parent) : QAbstractListModel(parent), results_(results) {}

    int rowCount(const QModelIndex& parent) const override {
        // A flat list: rows have no children, so a valid parent gets 0.
        return parent.isValid() ? 0 : static_cast<int>(results_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // The vector can shrink before the view hears of it, so an old index may point past its
        // end.
        if (!index.isValid() || index.row() >= static_cast<int>(results_.size())) return {};
        const Track& track = *results_[static_cast<size_t>(index.row())].track();
        if (role == Qt::DisplayRole)
            return QString::fromStdString(track.name()) + QStringLiteral("  —  ") + QString::fromStdString(track.dir());
        if (role == Qt::ToolTipRole) return QString::fromStdString(track.path());
        // Only the height matters; the width is left at 0.
        if (role == Qt::SizeHintRole) return QSize(0, rowHeight);
        return {};
    }

    // Called after the vector has changed. The view then forgets its selection, current row and
    // old indexes.
    void reset() {
        beginResetModel();
        endResetModel();
    }

    int rowHeight = 46;

private:
    const std::vector<SearchResult>& results_;
};

StandInResultsTable::StandInResultsTable(const std::vector<SearchResult>& results, QWidget* parent)
    : QListView(parent), model_(new Model(results, this)) {
    setObjectName(QStringLiteral("resultsTable"));
    setModel(model_);
    // Clicks on rows leave the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
    // Lets the view measure one row for all, which holds because every row has the same height.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // The panel's surface shows through; the colours come from the panel's palette.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    setViewportMargins(10, 0, 10, 0);
}

void StandInResultsTable::resultsReplaced() { model_->reset(); }

void StandInResultsTable::reload() {
    // Saved before the reset, which clears both.
    const auto rows = selectedRows();
    const int current = currentIndex().row();
    model_->reset();
    QItemSelection selection;
    // Rows are restored by number, not by track: with 1, 4 and 6 saved and 6 results left, 1 and 4
    // come back and 6 is dropped.
    for (int row : rows)
        if (row < rowCount()) selection.select(model_->index(row, 0), model_->index(row, 0));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row without disturbing the selection just restored.
    if (current >= 0 && current < rowCount())
        selectionModel()->setCurrentIndex(model_->index(current, 0), QItemSelectionModel::NoUpdate);
}

void StandInResultsTable::setRowHeight(int height) {
    model_->rowHeight = height;
    // The reset makes the view ask for the size again.
    reload();
}

int StandInResultsTable::rowCount() const { return model_->rowCount(QModelIndex()); }

std::vector<int> StandInResultsTable::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
    // The selection model gives no useful order, and callers take the first or last row as the
    // topmost or lowest.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The current row if it is selected, else the lowest selected one, else -1.
int StandInResultsTable::selectedRow() const {
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current)) return current.row();
    const auto rows = selectedRows();
    return rows.empty() ? -1 : rows.back();
}

void StandInResultsTable::selectOnly(int row) {
    const QModelIndex index = model_->index(row, 0);
    // A row outside the results gives an invalid index and changes nothing.
    if (!index.isValid()) return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void StandInResultsTable::mousePressEvent(QMouseEvent* event) {
    // Runs before the view handles the press, so the callback still sees the old selection.
    if (onMouseDown) onMouseDown();
    QListView::mousePressEvent(event);
}

void StandInResultsTable::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    // Double clicks below the last row hit no index and are not reported.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && onDoubleClickRow) onDoubleClickRow(index.row());
}

}  // namespace cratel
