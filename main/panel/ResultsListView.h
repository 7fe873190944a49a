#pragma once
// The result list of the search panel: one row per result, drawn by TrackCellDelegate. The
// selection follows the pointer (unless several rows are selected), keys typed in the list go
// to the search field, and double clicks, Return, Shift-Left/Right and the repair mark are
// handed to the panel through the hooks below. A hook that is not set lets its key fall
// through to the next rule, as a list outside the panel would behave. Main thread only.
//
// Context menus: the list asks for one through QWidget::customContextMenuRequested; the Menu
// key and Shift+F10 go to onMenuKey.
#include <QListView>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "main/panel/TrackCellContent.h"

namespace cratel {

class OverlayScroller;
class ResultsModel;
class TrackCellDelegate;

class ResultsListView : public QListView {
    Q_OBJECT
public:
    enum class Deck { left = 0, right = 1 };

    ResultsListView(QWidget* parent, RowSources sources);
    ~ResultsListView() override;

    // New results and the query words their titles highlight; no row is selected.
    void setResults(std::vector<SearchResult> results, std::vector<std::string> displayTokens);
    const std::vector<SearchResult>& results() const;
    // The selected rows and their tracks, in ascending row order.
    std::vector<int> selectedRows() const;
    std::vector<TrackPtr> selectedTracks() const;
    // Selects `row` alone and scrolls it into view.
    void selectOnly(int row);
    // Moves the selection `step` rows from the selected row (Up, Down, Page keys in the
    // search field); with none selected, selects the first. Stops at either end.
    void moveSelection(int step);
    // The display settings, learning, pins, tempo corrections or DJ libraries changed: every
    // row is drawn anew at the current row height; the rows and the selection stay.
    void reload();

    // Where typed characters and editing keys go; empty: the list keeps them.
    void setSearchField(QWidget* field);

    std::function<void()> onMousePress;                 // any click in the list
    std::function<void(int row)> onDoubleClickRow;
    std::function<void(Deck side)> onLoadToDeck;       // Shift-Left, Shift-Right
    std::function<void()> onReveal;                    // Return, Enter
    std::function<void()> onOpen;                      // Ctrl-Return, Ctrl-Enter
    std::function<void(const TrackPtr& track)> onFix;  // a click on a row's repair mark
    std::function<void()> onMenuKey;                   // the Menu key, Shift-F10
    // A drag of these rows (ascending) begins; without it rows are not dragged.
    std::function<void(const std::vector<int>& rows)> onStartDrag;

    ResultsModel& resultsModel() { return *model_; }
    const TrackCellDelegate& cellDelegate() const { return *cells_; }

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // The keys that ask for the focused view's context menu on Linux desktops: Menu, Shift-F10.
    static bool isMenuKey(const QKeyEvent& event);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool onRepairMark(const QPoint& point, int& row) const;
    bool loadToDeck(const QKeyEvent& event);
    bool typeIntoField(const QKeyEvent& event);
    bool activate(const QKeyEvent& event);
    bool menuKey(const QKeyEvent& event);

    ResultsModel* model_;
    TrackCellDelegate* cells_;
    OverlayScroller* scroller_;
    QPointer<QWidget> field_;
    int pressedRepairRow_ = -1;
    bool hovering_ = false;  // a hover selection never scrolls the list under the pointer
};

}  // namespace cratel
