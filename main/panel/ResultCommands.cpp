/*
 * Turns the list's current selection into file paths and hands them to the desktop, the clipboard
 * or the stores of marks. The follow-up depends on the change: stars run the search again because
 * they affect the order, while tempo changes and pins just reload the rows. Views, marks and
 * workspace are held by reference and must outlive this object. The reactions are called without a
 * check, so each must be set: calling an empty std::function throws.
 */
#include "main/panel/ResultCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include "main/core/L.h"
#include "main/library/TempoFix.h"
#include "main/panel/PanelText.h"
#include "main/panel/QueuedStep.h"
#include "main/panel/ResultsListView.h"
#include "main/panel/ResultsModel.h"
#include "main/panel/SearchFieldEditor.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "platform/desktop/FileUrls.h"
#include "platform/desktop/PathText.h"
#include "platform/desktop/Workspace.h"

namespace cratel {

namespace {

QString localized(const std::string& english) { return QString::fromStdString(L(english)); }

}  // namespace

ResultCommands::ResultCommands(Views views, Marks marks, desktop::Workspace& workspace, Reactions reactions)
    : views_(views), marks_(marks), workspace_(workspace), reactions_(std::move(reactions)) {}

std::vector<std::string> ResultCommands::pathsOf(const std::vector<TrackPtr>& tracks) {
    std::vector<std::string> paths;
    // Each path is copied into a string of its own, so the list stays good when a later search
    // replaces the results. The pointers are used unchecked and must not be null.
    for (const TrackPtr& track : tracks) paths.emplace_back(track->path());
    return paths;
}

std::vector<TrackPtr> ResultCommands::selectedTracks() const { return views_.list.selectedTracks(); }

uint16_t ResultCommands::baseTempo(const Track& track) const {
    const LibraryNames::Tempo library = views_.list.resultsModel().sources().libraryTempo(std::string(track.path()));
    // A library tempo of 0 means unknown: library 0 and file 128 give 128, library 126 and file
    // 128 give 126.
    return library.bpm != 0 ? library.bpm : track.bpm();
}

void ResultCommands::reveal() {
    const auto paths = pathsOf(selectedTracks());
    if (paths.empty()) return;
    workspace_.reveal(paths);
    reactions_.close();
}

void ResultCommands::open() {
    const auto paths = pathsOf(selectedTracks());
    // The paths were collected before the first file opens, and the panel closes once after the
    // last one, not after each.
    for (const std::string& path : paths) workspace_.open(path);
    if (!paths.empty()) reactions_.close();
}

void ResultCommands::copyFiles() {
    const std::vector<std::string> paths = pathsOf(selectedTracks());
    if (paths.empty()) return;
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(desktop::FileUrls::forClipboard(paths));
    reactions_.flash(paths.size() == 1
                         ? localized("Copied file — paste in the file manager or your DJ app")
                         : QString::fromStdString(L("Copied %d files — paste in the file manager or your DJ app",
                                                    static_cast<int64_t>(paths.size()))));
}

void ResultCommands::copyPaths() {
    const std::vector<std::string> paths = pathsOf(selectedTracks());
    if (paths.empty()) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(desktop::PathText::pastable(paths)));
    reactions_.flash(localized("Path copied"));
}

void ResultCommands::doubleTime() { changeTempo(1); }
void ResultCommands::halfTime() { changeTempo(-1); }

// `steps` is 1 to double and -1 to halve. The base passed on is the tempo before correction, not
// the one shown, and tracks whose base is 0 are skipped, having nothing to correct.
void ResultCommands::changeTempo(int steps) {
    for (const TrackPtr& track : selectedTracks())
        if (const uint16_t base = baseTempo(*track); base != 0) marks_.tempoFix.change(std::string(track->path()), base, steps);
    views_.list.reload();  // keeps the rows and their selection
}

void ResultCommands::originalTime() {
    marks_.tempoFix.reset(pathsOf(selectedTracks()));
    views_.list.reload();
}

void ResultCommands::star() {
    std::vector<std::string> paths = pathsOf(selectedTracks());
    // Drops tracks that already have a star, so with A starred and B not, only B is passed on. If
    // nothing is left, no search runs.
    std::erase_if(paths, [this](const std::string& p) { return marks_.learning.isStarred(p); });
    if (paths.empty()) return;
    marks_.learning.star(paths);
    reactions_.searchAgain();  // starred tracks move up
}

void ResultCommands::forget() {
    std::vector<std::string> paths = pathsOf(selectedTracks());
    // The reverse of star(): tracks without a star are dropped, so a selection holding none
    // changes nothing.
    std::erase_if(paths, [this](const std::string& p) { return !marks_.learning.isStarred(p); });
    if (paths.empty()) return;
    marks_.learning.forget(paths);
    reactions_.searchAgain();
}

void ResultCommands::pin() {
    const std::vector<std::string> paths = pathsOf(selectedTracks());
    if (paths.empty()) return;
    marks_.pins.pin(paths);
    views_.list.reload();
    reactions_.flash(localized("Pinned: it waits under the search bar until you play it"));
}

void ResultCommands::unpin() {
    const std::vector<std::string> paths = pathsOf(selectedTracks());
    if (paths.empty()) return;
    marks_.pins.unpin(paths);
    refreshAfterUnpin();
}

// Under an empty field the list is the pin list, which must shrink at once.
void ResultCommands::refreshAfterUnpin() {
    if (PanelText::isBlank(views_.field.text().toStdString())) reactions_.searchAgain();
    else views_.list.reload();
}

void ResultCommands::played(const std::vector<std::string>& paths) {
    // One pinned path is enough to go on, and then the whole list is passed, unpinned paths
    // included. With none pinned the rows are left as they are.
    if (std::none_of(paths.begin(), paths.end(), [this](const std::string& p) { return marks_.pins.contains(p); }))
        return;
    marks_.pins.played(paths);
    // The refresh waits for a later turn of the main queue, since searching again at once could
    // replace the results while the caller is still busy with its drag or load. It is dropped if
    // this object is gone by then.
    queued::later<ResultCommands>(*this, [](auto& c) { c.refreshAfterUnpin(); });
}

}  // namespace cratel
