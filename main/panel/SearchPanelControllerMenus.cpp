// The result list's context menu and the commands it offers: copying files and paths, the
// shown tempo doubled, halved or restored, stars and pins.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <algorithm>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/library/TempoFix.h"
#include "main/panel/PanelText.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/ResultsModel.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanel.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "platform/desktop/FileUrls.h"
#include "platform/desktop/PathText.h"

namespace cratel {

namespace {

// The labels hold signs such as × and ★, and fromStdString reads the looked-up text as UTF-8, so
// these come through whole.
QString localized(const std::string& english) { return QString::fromStdString(L(english)); }

// False for an empty list.
template <typename Pred>
bool any(const std::vector<std::string>& paths, Pred pred) {
    return std::any_of(paths.begin(), paths.end(), pred);
}

// True for an empty list, so a caller must turn an empty selection away first, as makeListMenu
// does with its early return.
template <typename Pred>
bool all(const std::vector<std::string>& paths, Pred pred) {
    return std::all_of(paths.begin(), paths.end(), pred);
}

}  // namespace

// One path for each track, in the same order, so the result is empty exactly when the selection
// is. The pointers must not be null.
std::vector<std::string> SearchPanelController::pathsOf(const std::vector<TrackPtr>& tracks) {
    std::vector<std::string> paths;
    for (const TrackPtr& track : tracks) paths.push_back(track->path());
    return paths;
}

// The tempo the corrections apply to: the DJ libraries' when they know one, else the file's.
uint16_t SearchPanelController::baseTempo(const Track& track) const {
    const LibraryNames::Tempo library = list_->resultsModel().sources().libraryTempo(track.path());
    // Zero means unknown on both sides. A library tempo of 64 wins over a file's 128; a library 0
    // lets the 128 through. When both are 0 the result is 0, which callers have to skip.
    return library.bpm != 0 ? library.bpm : track.bpm();
}

// Builds the menu for the selection as it stands after the click; a negative row means no row was
// hit. The menu belongs to the panel and is not shown here: popUpListMenu shows it and has it
// deleted on closing.
QMenu* SearchPanelController::makeListMenu(int row) {
    auto* menu = new QMenu(panel_);
    menu->setObjectName(QStringLiteral("resultsMenu"));
    menu->setLayoutDirection(AppLanguage::current().rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // With rows 2, 3 and 4 selected, a click on 3 keeps all three, a click on 7 leaves only 7
    // selected, and a negative row changes nothing.
    const std::vector<int> selected = list_->selectedRows();
    // A click on a selected row keeps a selection of several; one elsewhere in the list keeps it too.
    if (row >= 0 && std::find(selected.begin(), selected.end(), row) == selected.end()) list_->selectOnly(row);
    // Read only now, after the click may have changed the selection, so that the entries match the
    // tracks the commands will find.
    const std::vector<TrackPtr> tracks = selectedTracks();
    if (tracks.empty()) {
        menu->addAction(alwaysOnTopItem(menu));
        return menu;
    }
    // A command gets no tracks from the menu. Those for copying, tempo, stars and pins read the
    // selection again when chosen, so it must stay as it is while the menu is open.
    auto item = [&](const char* english, void (SearchPanelController::*command)()) {
        menu->addAction(localized(english), this, command);
    };
    item("Show in File Manager", &SearchPanelController::revealSelected);
    item("Open", &SearchPanelController::openSelected);
    menu->addSeparator();
    item("Copy File", &SearchPanelController::copyFiles);
    item("Copy Path", &SearchPanelController::copyPaths);

    // Plain pointers into `tracks`, used only while this function runs.
    std::vector<const Track*> withTempo;
    for (const TrackPtr& t : tracks)
        if (baseTempo(*t) != 0) withTempo.push_back(t.get());
    // One track with a known tempo is enough to offer these; changeTempo passes over the others.
    if (!withTempo.empty() && Prefs::shared().showBPM.get()) {
        menu->addSeparator();
        item("Double Time (×2)", &SearchPanelController::doubleTime);
        item("Half Time (÷2)", &SearchPanelController::halfTime);
        // Restoring is offered as soon as one of the tracks carries a correction, and originalTime
        // then resets the whole selection.
        if (std::any_of(withTempo.begin(), withTempo.end(), [&](const Track* t) {
                return tempoFix_.isFixed(t->path(), baseTempo(*t));
            }))
            item("Back to Original BPM", &SearchPanelController::originalTime);
    }

    const std::vector<std::string> paths = pathsOf(tracks);
    const auto starred = [this](const std::string& p) { return learning_.isStarred(p); };
    const auto pinned = [this](const std::string& p) { return pins_.contains(p); };
    menu->addSeparator();
    // A mixed selection gets both entries of a pair: with one of three tracks starred, `all` is
    // false and `any` is true, so stars can be added to two or removed from one. Pins work the
    // same way.
    if (!all(paths, starred)) item("Add Star ★", &SearchPanelController::starSelected);
    if (any(paths, starred)) item("Remove Star ☆", &SearchPanelController::forgetSelected);
    if (!all(paths, pinned)) item("Pin 📌", &SearchPanelController::pinSelected);
    if (any(paths, pinned)) item("Remove Pin", &SearchPanelController::unpinSelected);
    menu->addSeparator();
    menu->addAction(alwaysOnTopItem(menu));
    return menu;
}

// With a row selected in a visible list this opens the list's menu, otherwise the search field's
// own menu at its text cursor.
void SearchPanelController::openMenuFromKeyboard() {
    const std::vector<int> selected = list_->selectedRows();
    if (selected.empty() || !list_->isVisible()) {
        QMenu* menu = field_->makeContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(field_->mapToGlobal(field_->inputMethodQuery(Qt::ImCursorRectangle).toRect().bottomLeft()));
        return;
    }
    const QModelIndex current = list_->currentIndex();
    // The current row can lie outside the selection. Passing it then would make makeListMenu drop
    // the selection for that row, so the first selected row stands in.
    const int row = current.isValid() && list_->selectionModel()->isSelected(current) ? current.row() : selected.front();
    const QModelIndex index = list_->model()->index(row, 0);
    // Must come before visualRect below, which gives the row's place as currently scrolled; for a
    // row out of view the menu would open away from the list.
    list_->scrollTo(index);
    QMenu* menu = makeListMenu(row);
    // Under the row's title, where a right click on it would have opened the menu.
    const QRect box = list_->visualRect(index);
    const int inset = 40;
    // For a row from x 10 to 409 the menu opens at 50, or at 369 when the layout runs right to
    // left.
    const QPoint at(menu->isRightToLeft() ? box.right() - inset : box.left() + inset, box.bottom());
    popUpListMenu(menu, list_->viewport()->mapToGlobal(at));
}

// popup returns at once, so the menu has to outlive this call and delete itself when it closes.
void SearchPanelController::popUpListMenu(QMenu* menu, QPoint global) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

void SearchPanelController::copyFiles() {
    const std::vector<std::string> paths = pathsOf(selectedTracks());
    if (paths.empty()) return;
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(desktop::FileUrls::forClipboard(paths));
    flashFooter(paths.size() == 1 ? localized("Copied file — paste in the file manager or your DJ app")
                                  : QString::fromStdString(L("Copied %d files — paste in the file manager or your DJ app",
                                                             static_cast<int64_t>(paths.size()))));
}

void SearchPanelController::copyPaths() {
    const std::vector<std::string> paths = pathsOf(selectedTracks());
    if (paths.empty()) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(desktop::PathText::pastable(paths)));
    flashFooter(localized("Path copied"));
}

void SearchPanelController::doubleTime() { changeTempo(1); }
void SearchPanelController::halfTime() { changeTempo(-1); }

// A step of 1 doubles and -1 halves. tempoFix_ gets the base tempo along with the step, and tracks
// whose base is 0 are left alone.
void SearchPanelController::changeTempo(int steps) {
    for (const TrackPtr& track : selectedTracks())
        if (const uint16_t base = baseTempo(*track); base != 0) tempoFix_.change(track->path(), base, steps);
    reloadList();  // keeps the rows and their selection
}

void SearchPanelController::originalTime() {
    tempoFix_.reset(pathsOf(selectedTracks()));
    reloadList();
}

void SearchPanelController::starSelected() {
    std::vector<std::string> paths = pathsOf(selectedTracks());
    // Only tracks without a star are passed on. If none remain, the search is not run again and
    // the list stays put.
    std::erase_if(paths, [this](const std::string& p) { return learning_.isStarred(p); });
    if (paths.empty()) return;
    learning_.star(paths);
    runSearch();  // starred tracks move up
}

void SearchPanelController::forgetSelected() {
    std::vector<std::string> paths = pathsOf(selectedTracks());
    // The reverse of starring: tracks without a star are dropped, so a mixed selection loses just
    // the stars it has.
    std::erase_if(paths, [this](const std::string& p) { return !learning_.isStarred(p); });
    if (paths.empty()) return;
    learning_.forget(paths);
    runSearch();
}

void SearchPanelController::pinSelected() {
    const std::vector<std::string> paths = pathsOf(selectedTracks());
    if (paths.empty()) return;
    // Unlike starring, this passes on tracks that are already pinned too.
    pins_.pin(paths);
    reloadList();
    flashFooter(localized("Pinned: it waits under the search bar until you play it"));
}

void SearchPanelController::unpinSelected() {
    pins_.unpin(pathsOf(selectedTracks()));
    refreshAfterUnpin();
}

// Under an empty field the list is the pin list, which must shrink at once.
void SearchPanelController::refreshAfterUnpin() {
    // With text in the field the rows come from the search, so they can stay and need only a
    // reload.
    if (PanelText::isBlank(field_->text().toStdString())) runSearch();
    else reloadList();
}

void SearchPanelController::notePlayed(const std::vector<std::string>& paths) {
    // Playing tracks that are not pinned leaves the list untouched. If one is pinned, the whole
    // list of paths is handed on.
    if (!any(paths, [this](const std::string& p) { return pins_.contains(p); })) return;
    pins_.played(paths);
    // The refresh can replace the rows and move the selection to the first one, so it goes through
    // `later` and not straight into this call.
    later([](auto& c) { c.refreshAfterUnpin(); });
}

}  // namespace cratel
