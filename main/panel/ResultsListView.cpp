/*
 * Shows the search results as rows and turns mouse and keyboard input into calls to optional
 * hooks, which are skipped when unset. The model holds the results, and its row numbers index
 * results(); the delegate draws the cells and tells which part of one lies under a point. A key
 * press is offered to a chain of handlers before Qt's own list handling gets it. Two pieces of
 * state link events: pressedRepairRow_ ties a press on a repair mark to its release, and hovering_
 * stops scrolling while the pointer selects.
 */
#include "main/panel/ResultsListView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <algorithm>
#include <utility>

#include "main/panel/OverlayScroller.h"
#include "main/panel/ResultsModel.h"
#include "main/panel/TrackCellDelegate.h"

namespace cratel {

namespace {

// The modifiers that count when a shortcut is compared exactly. Masking with these drops bits such
// as Qt::KeypadModifier, which would otherwise make Shift with a keypad key differ from plain
// Shift.
constexpr Qt::KeyboardModifiers fourModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

constexpr int listPadding = 10;

bool isPrintable(const QString& text) {
    // Empty text, as from pressing Shift alone, is not printable, nor is text holding a control
    // character, such as Tab's.
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control;
    });
}

}  // namespace

// Members are initialised in the order of their declaration, so model_ must be declared before
// cells_, which is built from it. The preferences are read back through the model because
// `sources` has been moved from by then.
ResultsListView::ResultsListView(QWidget* parent, RowSources sources)
    : QListView(parent), model_(new ResultsModel(std::move(sources), this)),
      cells_(new TrackCellDelegate(*model_, *model_->sources().prefs, this)), scroller_(new OverlayScroller(*this)) {
    setObjectName(QStringLiteral("results"));
    setModel(model_);
    setItemDelegate(cells_);
    // Qt measures one row and uses its height for all, so rows must not differ in height.
    setUniformItemSizes(true);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the vertical one is the overlay scroller
    setVerticalScrollMode(ScrollPerPixel);
    // Without tracking, Qt sends move events only while a button is down, and selecting by
    // hovering would not work.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setDragEnabled(true);
    setDragDropMode(DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The list's frame is its rows plus 10 pixels: split above and below the rows, so the nine
    // rows fill the view exactly and no strip of a tenth shows under them.
    setViewportMargins(0, listPadding / 2, 0, listPadding - listPadding / 2);
}

ResultsListView::~ResultsListView() = default;

void ResultsListView::setResults(std::vector<SearchResult> results, std::vector<std::string> displayTokens) {
    // A pending press belongs to the old rows. Left in place, its release could act on whichever
    // track now has that row number.
    pressedRepairRow_ = -1;
    model_->setResults(std::move(results), std::move(displayTokens));
}

const std::vector<SearchResult>& ResultsListView::results() const { return model_->results(); }

std::vector<int> ResultsListView::selectedRows() const {
    std::vector<int> rows;
    // Rows past the model's count are dropped, as callers use them to index results(). Qt promises
    // no order for the selected indexes, hence the sort below.
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (index.row() < model_->rowCount()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<TrackPtr> ResultsListView::selectedTracks() const {
    std::vector<TrackPtr> tracks;
    for (int row : selectedRows()) tracks.push_back(results()[static_cast<size_t>(row)].track());
    return tracks;
}

void ResultsListView::selectOnly(int row) {
    const QModelIndex index = model_->index(row);
    if (!index.isValid()) return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void ResultsListView::moveSelection(int step) {
    const int count = model_->rowCount();
    if (count == 0) return;
    const std::vector<int> selected = selectedRows();
    if (selected.empty()) {
        selectOnly(0);
        return;
    }
    const QModelIndex current = currentIndex();
    // Steps from the current row if it is selected, else from the lowest row of the selection on
    // screen. With rows 2 and 5 selected and the current row not among them, a step of 1 goes to
    // 6. The clamp stops at both ends: in ten rows, a step of 1 from row 9 stays at 9.
    const int from = current.isValid() && selectionModel()->isSelected(current) ? current.row() : selected.back();
    selectOnly(std::clamp(from + step, 0, count - 1));
}

void ResultsListView::reload() {
    model_->refresh();
    doItemsLayout();  // measures the uniform row height again
}

void ResultsListView::setSearchField(QWidget* field) { field_ = field; }

void ResultsListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Qt scrolls to a new current row by itself. While hovering, that would shift a partly visible
    // row under a still pointer.
    if (!hovering_) QListView::scrollTo(index, hint);
}

// The row under the pointer becomes the only selected row; a selection of several rows
// stays, so the pointer cannot undo what Shift or Ctrl clicks made.
void ResultsListView::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    // With a button down, the move belongs to the base class's dragging or selecting.
    if (event->buttons() != Qt::NoButton) return;
    if (scroller_->isNear(event->position().toPoint())) scroller_->reveal();
    const std::vector<int> selected = selectedRows();
    if (selected.size() > 1) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || (selected.size() == 1 && selected[0] == index.row())) return;
    // Set back on leaving the function, so selecting by keyboard scrolls again.
    QScopedValueRollback<bool> hold(hovering_, true);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// `row` is written whenever the point lies over a row, even off the mark, and is left untouched
// otherwise, so callers rely on it only after a true result.
bool ResultsListView::onRepairMark(const QPoint& point, int& row) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return false;
    row = index.row();
    return cells_->partAt(row, visualRect(index), layoutDirection(), point) == TrackCellDelegate::Part::fix;
}

// The repair mark acts on the first click, and leaves the selection alone.
void ResultsListView::mousePressEvent(QMouseEvent* event) {
    if (onMousePress) onMousePress();
    int row = -1;
    if (event->button() == Qt::LeftButton && onRepairMark(event->position().toPoint(), row)) {
        // The base class does not see this press, so it begins neither a selection nor a drag. The
        // remembered row makes mouseReleaseEvent keep the release from it as well.
        pressedRepairRow_ = row;
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void ResultsListView::mouseReleaseEvent(QMouseEvent* event) {
    if (pressedRepairRow_ < 0) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // Read and cleared in one step, so no way out below leaves a press pending.
    const int pressed = std::exchange(pressedRepairRow_, -1);
    int row = -1;
    event->accept();
    // The mark works like a button: pressed on row 3 and released on row 4's mark, or off the
    // marks, it does nothing.
    if (event->button() != Qt::LeftButton || !onRepairMark(event->position().toPoint(), row) || row != pressed) return;
    const TrackPtr track = results()[static_cast<size_t>(row)].track();  // onFix may replace the results
    if (onFix) onFix(track);
}

void ResultsListView::mouseDoubleClickEvent(QMouseEvent* event) {
    int row = -1;
    // Qt sends this event in place of the second press. mousePressEvent calls onMousePress itself,
    // so this branch must return before the call below.
    if (event->button() == Qt::LeftButton && onRepairMark(event->position().toPoint(), row)) {
        mousePressEvent(event);  // a quick second click on the mark is another click
        return;
    }
    if (onMousePress) onMousePress();
    QListView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Looked up after onMousePress and the base class have run, so the row fits the list as they
    // left it.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && onDoubleClickRow) onDoubleClickRow(index.row());
}

void ResultsListView::keyPressEvent(QKeyEvent* event) {
    // The first handler to return true ends the chain. loadToDeck must come before typeIntoField,
    // which would otherwise pass Shift+Left and Shift+Right to the search field.
    if (loadToDeck(*event) || menuKey(*event) || typeIntoField(*event) || activate(*event)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

bool ResultsListView::loadToDeck(const QKeyEvent& event) {
    const bool arrow = event.key() == Qt::Key_Left || event.key() == Qt::Key_Right;
    // Shift must be the only one of the four modifiers held, so Ctrl+Shift+Left is not taken. With
    // no hook set the key is refused and moves on to the next handlers.
    if (!arrow || (event.modifiers() & fourModifiers) != Qt::ShiftModifier || !onLoadToDeck) return false;
    onLoadToDeck(event.key() == Qt::Key_Left ? Deck::left : Deck::right);
    return true;
}

// Characters, and the keys that edit them, go to the search field; moving through the list,
// Return, Escape and shortcuts stay here.
bool ResultsListView::typeIntoField(const QKeyEvent& event) {
    if (!field_ || event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    switch (event.key()) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
            return false;
        case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Left: case Qt::Key_Right:
            break;
        default:
            if (!isPrintable(event.text())) return false;
    }
    // Focus moves first, so the following keys go straight to the field. This key has already been
    // delivered to the list, so a copy is sent by hand; sendEvent returns once it is handled,
    // which lets the copy live on the stack.
    field_->setFocus(Qt::OtherFocusReason);
    QKeyEvent typed(event.type(), event.key(), event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
                    event.nativeModifiers(), event.text(), event.isAutoRepeat(), event.count());
    QApplication::sendEvent(field_, &typed);
    return true;
}

bool ResultsListView::activate(const QKeyEvent& event) {
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
    // Ctrl+Return opens, Return with no Ctrl reveals. The key counts as handled even with no hook
    // set, which keeps the base class from emitting its activated signal.
    const auto& hook = event.modifiers() & Qt::ControlModifier ? onOpen : onReveal;
    if (hook) hook();
    return true;
}

// On X11 the Menu key asks for a menu before the key itself arrives: as a context menu event
// from the keyboard, to the focused list.
bool ResultsListView::event(QEvent* event) {
    // A request made with the mouse goes on to the base class, where the custom context menu
    // policy turns it into a signal.
    if (event->type() == QEvent::ContextMenu && onMenuKey &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        onMenuKey();
        return true;
    }
    return QListView::event(event);
}

bool ResultsListView::isMenuKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers() & fourModifiers;
    // Matches exactly: Ctrl+Shift+F10 fails because both modifiers survive the mask.
    return (event.key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
           (event.key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

bool ResultsListView::menuKey(const QKeyEvent& event) {
    if (!isMenuKey(event) || !onMenuKey) return false;
    onMenuKey();
    return true;
}

// Replaces Qt's own drag, which would take its data from the model. The hook gets the selected
// rows in ascending order and runs the drag; with none set, no drag starts.
void ResultsListView::startDrag(Qt::DropActions) {
    if (onStartDrag) onStartDrag(selectedRows());
}

void ResultsListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // After the base class, so the scroller is placed against the list's updated layout.
    scroller_->place();
}

void ResultsListView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    // Switching between left-to-right and right-to-left need not resize the list, so resizeEvent
    // cannot be relied on to place the scroller again.
    if (event->type() == QEvent::LayoutDirectionChange) scroller_->place();
}

}  // namespace cratel
