#pragma once
// A plain list of the search results (file name and folder), hosted by the panel until the
// result rows with their icons, badges and highlights take its place. It never takes the
// keyboard: typing stays in the search field, which moves the selection.
#include <QListView>
#include <functional>
#include <vector>

#include "main/search/SearchResult.h"

namespace cratel {

class StandInResultsTable final : public QListView {
    Q_OBJECT
public:
    // Shows `results`, which the caller owns and keeps; reload() after it changes.
    StandInResultsTable(const std::vector<SearchResult>& results, QWidget* parent = nullptr);

    // The list was replaced: the selection goes with it.
    void resultsReplaced();
    // The same rows are drawn again (a setting changed); the selection stays.
    void reload();
    void setRowHeight(int height);
    int rowCount() const;
    // Selected rows, ascending.
    std::vector<int> selectedRows() const;
    // The row the keyboard moves from: the current row when selected, else the last selected.
    int selectedRow() const;
    // Selects exactly `row` and scrolls it into view.
    void selectOnly(int row);

    std::function<void()> onMouseDown;
    std::function<void(int row)> onDoubleClickRow;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    class Model;
    Model* model_;
};

}  // namespace cratel
