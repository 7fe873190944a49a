/*
 * Builds the panel's popup menus and puts them on the screen. The constructor hooks the
 * background, the field and the list, so that right clicks on the background and the list, and the
 * Menu key, end in popUp, while the field's menu gets an item appended as it is built. A list menu
 * first settles the selection, then chooses its items by the tempo, stars and pins of the selected
 * tracks. The commands take no arguments, so the selection must be right before the menu shows.
 */
#include "main/panel/PanelMenus.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/library/TempoFix.h"
#include "main/panel/PanelBackgroundView.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"

namespace cratel {

namespace {

QString localized(const std::string& english) { return QString::fromStdString(L(english)); }

// The direction is read at each build, so a menu made after a language change follows the new
// language.
QMenu* newMenu(QWidget& parent, const QString& name) {
    auto* menu = new QMenu(&parent);
    menu->setObjectName(name);
    menu->setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    return menu;
}

template <typename Pred>
bool any(const std::vector<TrackPtr>& tracks, Pred pred) {
    return std::any_of(tracks.begin(), tracks.end(), [&](const TrackPtr& t) { return pred(std::string(t->path())); });
}

// True for an empty list, which would hide the "Add" items; makeListMenu returns before asking
// when no track is selected.
template <typename Pred>
bool all(const std::vector<TrackPtr>& tracks, Pred pred) {
    return std::all_of(tracks.begin(), tracks.end(), [&](const TrackPtr& t) { return pred(std::string(t->path())); });
}

}  // namespace

PanelMenus::PanelMenus(Views views, Marks marks, Commands commands)
    : views_(views), marks_(std::move(marks)), commands_(std::move(commands)) {
    attach();
}

void PanelMenus::attach() {
    // The views' callbacks may outlive the menus.
    QPointer<PanelMenus> self(this);
    views_.background.onContextMenu = [self](QPoint at) {
        if (!self) return;
        QMenu* menu = newMenu(self->views_.panel, QStringLiteral("backgroundMenu"));
        menu->addAction(self->alwaysOnTopItem(menu));
        self->popUp(menu, at);
    };
    // Qt cuts this connection when the menus are destroyed, since they are its context; the
    // callbacks assigned to the views have no such tie and check `self`.
    connect(&views_.field, &SearchFieldEditor::contextMenuBuilt, this, [this](QMenu* menu) {
        menu->addSeparator();
        menu->addAction(alwaysOnTopItem(menu));
    });
    connect(&views_.field, &SearchFieldEditor::menuRequestedFromKeyboard, this, &PanelMenus::openFromKeyboard);
    views_.list.onMenuKey = [self] {
        if (self) self->openFromKeyboard();
    };
    // The position is in the viewport's coordinates, so the viewport maps it. Away from the rows
    // indexAt gives an invalid index, whose row is -1.
    connect(&views_.list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        popUp(makeListMenu(views_.list.indexAt(at).row()), views_.list.viewport()->mapToGlobal(at));
    });
}

QMenu* PanelMenus::makeListMenu(int row) {
    QMenu* menu = newMenu(views_.panel, QStringLiteral("resultsMenu"));
    ResultsListView& list = views_.list;
    // With rows 2 and 3 selected, a click on 3 or on -1 leaves both, and a click on 5 leaves 5
    // alone.
    const std::vector<int> selected = list.selectedRows();
    // A click on a selected row keeps a selection of several; one elsewhere in the list keeps it too.
    if (row >= 0 && std::find(selected.begin(), selected.end(), row) == selected.end()) list.selectOnly(row);
    // Read after selectOnly, so the items are chosen for the rows now selected.
    const std::vector<TrackPtr> tracks = list.selectedTracks();
    if (tracks.empty()) {
        menu->addAction(alwaysOnTopItem(menu));
        return menu;
    }
    item(*menu, "Show in File Manager", commands_.reveal);
    item(*menu, "Open", commands_.open);
    menu->addSeparator();
    item(*menu, "Copy File", commands_.copyFiles);
    item(*menu, "Copy Path", commands_.copyPaths);
    addTempoItems(*menu, tracks);
    addMarkItems(*menu, tracks);
    menu->addSeparator();
    menu->addAction(alwaysOnTopItem(menu));
    return menu;
}

// One selected track with a tempo is enough to offer the items. The separator waits for that
// check, so none is left without items below it. `withTempo` borrows its pointers from `tracks`.
void PanelMenus::addTempoItems(QMenu& menu, const std::vector<TrackPtr>& tracks) {
    std::vector<const Track*> withTempo;
    for (const TrackPtr& t : tracks)
        if (marks_.baseTempo(*t) != 0) withTempo.push_back(t.get());
    if (withTempo.empty() || !marks_.prefs.showBPM.get()) return;
    menu.addSeparator();
    item(menu, "Double Time (×2)", commands_.doubleTime);
    item(menu, "Half Time (÷2)", commands_.halfTime);
    if (std::any_of(withTempo.begin(), withTempo.end(), [&](const Track* t) {
            return marks_.tempoFix.isFixed(std::string(t->path()), marks_.baseTempo(*t));
        }))
        item(menu, "Back to Original BPM", commands_.originalTime);
}

// A mixed selection gets both items of a pair: with one of two tracks starred, Add and Remove both
// show. With none starred only Add shows, with both only Remove.
void PanelMenus::addMarkItems(QMenu& menu, const std::vector<TrackPtr>& tracks) {
    const auto starred = [this](const std::string& p) { return marks_.learning.isStarred(p); };
    const auto pinned = [this](const std::string& p) { return marks_.pins.contains(p); };
    menu.addSeparator();
    if (!all(tracks, starred)) item(menu, "Add Star ★", commands_.star);
    if (any(tracks, starred)) item(menu, "Remove Star ☆", commands_.forget);
    if (!all(tracks, pinned)) item(menu, "Pin 📌", commands_.pin);
    if (any(tracks, pinned)) item(menu, "Remove Pin", commands_.unpin);
}

void PanelMenus::openFromKeyboard() {
    ResultsListView& list = views_.list;
    const std::vector<int> selected = list.selectedRows();
    // A hidden list can still hold a selection, so its visibility is asked too.
    if (selected.empty() || !list.isVisible()) {
        SearchFieldEditor& field = views_.field;
        popUp(field.makeContextMenu(),
              field.mapToGlobal(field.inputMethodQuery(Qt::ImCursorRectangle).toRect().bottomLeft()));
        return;
    }
    const QModelIndex current = list.currentIndex();
    // The current row can lie outside the selection. Passing such a row to makeListMenu would
    // select it alone and lose the others, so a selected row stands in for it.
    const int row = current.isValid() && list.selectionModel()->isSelected(current) ? current.row() : selected.front();
    const QModelIndex index = list.model()->index(row, 0);
    // Scrolled first, because visualRect depends on the scroll position.
    list.scrollTo(index);
    QMenu* menu = makeListMenu(row);
    // Under the row's title, where a right click on it would have opened the menu.
    const QRect box = list.visualRect(index);
    // For a row from x 0, 680 wide, the menu opens at x 40, or at 639 when it runs right to left,
    // as right() is 679.
    const int inset = 40;
    const QPoint at(menu->isRightToLeft() ? box.right() - inset : box.left() + inset, box.bottom());
    popUp(menu, list.viewport()->mapToGlobal(at));
}

// The action keeps its own copy of the command, and the connection ends with the menus.
void PanelMenus::item(QMenu& menu, const char* english, const std::function<void()>& command) {
    menu.addAction(localized(english), this, command);
}

// popup returns at once, so the menu must outlive this call; it deletes itself on closing instead
// of piling up under its parent. Don't keep the pointer past that.
void PanelMenus::popUp(QMenu* menu, QPoint global) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

// The check mark is the preference's value at creation and does not follow later changes.
// `triggered` is not emitted by setChecked, so setting the mark cannot run the command.
QAction* PanelMenus::alwaysOnTopItem(QObject* parent) {
    auto* item = new QAction(localized("Always on Top"), parent);
    item->setObjectName(QStringLiteral("alwaysOnTopItem"));
    item->setCheckable(true);
    item->setChecked(marks_.prefs.alwaysOnTop.get());
    connect(item, &QAction::triggered, this, [this] { commands_.toggleAlwaysOnTop(); });
    return item;
}

}  // namespace cratel
