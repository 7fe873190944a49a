// The commands the result list's menu offers on the selected rows: copying files and paths, the
// shown tempo doubled, halved or restored, stars and pins.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include "main/core/L.h"
#include "main/library/TempoFix.h"
#include "main/panel/PanelText.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/ResultsModel.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "platform/desktop/FileUrls.h"
#include "platform/desktop/PathText.h"

namespace cratel {

namespace {

QString localized(const std::string& english) { return QString::fromStdString(L(english)); }

// An empty list gives false, which lets notePlayed return early when it is given no paths.
template <typename Pred>
bool any(const std::vector<std::string>& paths, Pred pred) {
    return std::any_of(paths.begin(), paths.end(), pred);
}

}  // namespace

// Each path is built as a string of its own, so the result stays good after the tracks are
// released. The callers rely on that: they pass a temporary selection that is gone once the
// statement ends.
std::vector<std::string> SearchPanelController::pathsOf(const std::vector<TrackPtr>& tracks) {
    std::vector<std::string> paths;
    for (const TrackPtr& track : tracks) paths.emplace_back(track->path());
    return paths;
}

// The tempo the corrections apply to: the DJ libraries' when they know one, else the file's.
uint16_t SearchPanelController::baseTempo(const Track& track) const {
    const LibraryNames::Tempo library = list_->resultsModel().sources().libraryTempo(std::string(track.path()));
    // A library tempo counts even when the file disagrees: 87 from the library and 174 from the
    // file give 87. The file's is used only when the library has 0, and the result is 0 if neither
    // knows one.
    return library.bpm != 0 ? library.bpm : track.bpm();
}

void SearchPanelController::copyFiles() {
    const std::vector<std::string> paths = pathsOf(selectedTracks());
    // Leaves the clipboard and the footer as they were when nothing is selected.
    if (paths.empty()) return;
    QGuiApplication::clipboard()->setMimeData(desktop::FileUrls::forClipboard(paths));
    flashFooter(paths.size() == 1 ? localized("Copied file — paste in the file manager or your DJ app")
                                  : QString::fromStdString(L("Copied %d files — paste in the file manager or your DJ app",
                                                             static_cast<int64_t>(paths.size()))));
}

void SearchPanelController::copyPaths() {
    const std::vector<std::string> paths = pathsOf(selectedTracks());
    if (paths.empty()) return;
    // All paths go into one text, which replaces what the clipboard held.
    QGuiApplication::clipboard()->setText(QString::fromStdString(desktop::PathText::pastable(paths)));
    flashFooter(localized("Path copied"));
}

void SearchPanelController::doubleTime() { changeTempo(1); }
void SearchPanelController::halfTime() { changeTempo(-1); }

// The sign of the step gives the direction, 1 for double and -1 for half. A base of 0 cannot be
// scaled, so such tracks are skipped while the rest of the selection still changes.
void SearchPanelController::changeTempo(int steps) {
    for (const TrackPtr& track : selectedTracks())
        if (const uint16_t base = baseTempo(*track); base != 0) tempoFix_.change(std::string(track->path()), base, steps);
    reloadList();  // keeps the rows and their selection
}

void SearchPanelController::originalTime() {
    // Takes the whole selection, with or without corrections.
    tempoFix_.reset(pathsOf(selectedTracks()));
    reloadList();
}

void SearchPanelController::starSelected() {
    std::vector<std::string> paths = pathsOf(selectedTracks());
    // Filtered so that a selection starred throughout ends here, without a new search that would
    // move the selection back to the first row.
    std::erase_if(paths, [this](const std::string& p) { return learning_.isStarred(p); });
    if (paths.empty()) return;
    learning_.star(paths);
    runSearch();  // starred tracks move up
}

void SearchPanelController::forgetSelected() {
    std::vector<std::string> paths = pathsOf(selectedTracks());
    // Keeps only the starred tracks, the opposite test to starSelected.
    std::erase_if(paths, [this](const std::string& p) { return !learning_.isStarred(p); });
    if (paths.empty()) return;
    learning_.forget(paths);
    runSearch();
}

void SearchPanelController::pinSelected() {
    const std::vector<std::string> paths = pathsOf(selectedTracks());
    if (paths.empty()) return;
    pins_.pin(paths);
    // A reload is enough here, since the rows keep their places; starring needs a new search
    // because it changes the order.
    reloadList();
    flashFooter(localized("Pinned: it waits under the search bar until you play it"));
}

void SearchPanelController::unpinSelected() {
    pins_.unpin(pathsOf(selectedTracks()));
    // Removing a pin may take rows out of the list, so the choice between a search and a reload is
    // left to refreshAfterUnpin.
    refreshAfterUnpin();
}

// Under an empty field the list is the pin list, which must shrink at once.
void SearchPanelController::refreshAfterUnpin() {
    if (PanelText::isBlank(field_->text().toStdString())) runSearch();
    else reloadList();
}

void SearchPanelController::notePlayed(const std::vector<std::string>& paths) {
    // Without this test each played track would refresh the list, pinned or not.
    if (!any(paths, [this](const std::string& p) { return pins_.contains(p); })) return;
    pins_.played(paths);
    // The pins are already updated when this runs, so the refreshed list no longer counts on their
    // earlier state.
    later([](auto& c) { c.refreshAfterUnpin(); });
}

}  // namespace cratel
