/*
 * Applies a batch of file-system events to the track table in two stages. File events take effect
 * at once, in batch order, while folder events are only collected. After the loop the folders are
 * reduced to the outermost ones, the tracks below them are taken out of the table in a single
 * pass, and each folder is walked again. The taken tracks serve as a cache for that walk: a file
 * whose size and mtime still match gets its old track back.
 */
#include "main/index/FileEvents.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "main/index/FolderWalk.h"

namespace cratel::FileEvents {

namespace Flag = fswatch::Flag;

namespace {

constexpr uint32_t kLost = Flag::userDropped | Flag::kernelDropped;
// A folder event with none of these bits causes no walk.
constexpr uint32_t kFolderChange = Flag::mustScanSubDirs | Flag::itemCreated | Flag::itemRemoved | Flag::itemRenamed;

// Sorting puts duplicates side by side for unique; {/m/a/b, /m/a, /m/a} comes out as {/m/a}. Each
// folder is also tested against itself, so this relies on isUnder being false for equal paths.
std::vector<std::string> outermost(std::vector<std::string> folders) {
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::vector<std::string> out;
    for (const auto& f : folders) {
        const bool nested = std::any_of(folders.begin(), folders.end(),
                                        [&](const std::string& other) { return IndexRoots::isUnder(f, other); });
        if (!nested) out.push_back(f);
    }
    return out;
}

bool sameFile(const TrackPtr* track, int64_t size, int64_t mtime) {
    return track && (*track)->size() == size && (*track)->mtime() == mtime;
}

// One changed file: stored fresh when new or different, removed when gone (or not a
// regular file: a FIFO named like audio is never a track).
bool applyFile(const std::string& path, uint8_t format, TrackTable& tracks) {
    struct stat st {};
    // Any failure of stat counts as gone. A link is judged by its target.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        const int64_t size = st.st_size, mtime = st.st_mtim.tv_sec;
        // Keeping the stored track, not an equal new one, keeps what was already read into it.
        if (sameFile(tracks.find(path), size, mtime)) return false;
        tracks.put(Track::make(path, format, size, mtime));
        return true;
    }
    return tracks.erase(path);
}

using OldTracks = std::unordered_map<std::string_view, TrackPtr>;

// Takes out of the table every track below the folders (the outermost of one batch) that
// belongs to the same root as its folder: a nested root below one of them, which a walk
// does not enter, keeps its tracks. One pass over the table, whatever the folder count.
OldTracks takeTracksBelow(const std::vector<std::string>& folders, TrackTable& tracks,
                          const IndexRoots::Scope& scope) {
    std::unordered_map<std::string_view, const std::string*> rootOf;
    for (const auto& f : folders) rootOf.emplace(f, IndexRoots::owningRoot(f, scope.roots));
    // Climbs from the parent folder upwards: /m/a/x.mp3 tries /m/a, /m and /. The result points at
    // the map's value, so null means no batch folder lies above.
    const auto folderAbove = [&](std::string_view path) -> const std::string* const* {
        for (size_t slash = path.rfind('/'); slash != std::string_view::npos; slash = path.rfind('/', slash - 1)) {
            auto it = rootOf.find(slash == 0 ? std::string_view("/") : path.substr(0, slash));
            if (it != rootOf.end()) return &it->second;
            // At slash 0 the next step would compute slash - 1, which wraps round and starts the
            // search again from the end.
            if (slash == 0) break;
        }
        return nullptr;
    };
    OldTracks old;
    tracks.forEach([&](const TrackPtr& t) {
        const std::string* const* root = folderAbove(t->path());
        // Roots are compared by address, so both lookups must use the same scope.roots.
        if (root && IndexRoots::owningRoot(t->path(), scope.roots) == *root) old.emplace(t->path(), t);
    });
    // Erasing waits until forEach has finished with the table. The keys view paths of tracks that
    // old itself holds, so they stay readable afterwards.
    for (const auto& [path, track] : old) tracks.erase(path);
    return old;
}

// Walks one changed folder again; unchanged files keep their track and its tags.
bool rewalkFolder(const std::string& folder, const OldTracks& old, TrackTable& tracks,
                  const IndexRoots::Scope& scope) {
    const std::string* root = IndexRoots::owningRoot(folder, scope.roots);
    // FolderWalk::walk opens its starting folder even through a link, so a linked folder below a
    // root has to be turned away here.
    struct stat st {};
    // Links below a root are never followed, as in the full walk.
    const bool walkable = root && (folder == *root ? ::stat(folder.c_str(), &st) : ::lstat(folder.c_str(), &st)) == 0 &&
                          S_ISDIR(st.st_mode);
    // The folder's tracks have already left the table, so returning here is what drops them when
    // the folder is gone.
    if (!walkable) return false;
    bool changed = false;
    FolderWalk::walk(folder, scope.excluded, [&](const std::string& path, uint8_t format, int64_t size, int64_t mtime) {
        auto it = old.find(path);
        if (it != old.end() && it->second->size() == size && it->second->mtime() == mtime) {
            tracks.put(it->second);
        } else {
            tracks.put(Track::make(path, format, size, mtime));
        }
        changed = true;
    });
    return changed;
}

}  // namespace

bool isWanted(std::string_view path, bool isDir, const IndexRoots::Scope& scope) {
    const std::string* root = IndexRoots::owningRoot(path, scope.roots);
    if (!root) return false;
    for (const auto& x : scope.excluded) {
        // An exclusion counts only when longer than the root, hence below it: with root /m/a,
        // excluding /m changes nothing, since the walk starts at /m/a.
        if (x.size() > root->size() && (x == path || x == "/" || IndexRoots::isUnder(path, x))) return false;
    }
    // Only names below the root are tested, so a hidden root is accepted. With root /m, /m/a/b.mp3
    // leaves /a/b.mp3, whose leading slash yields the empty piece skipped below.
    std::string_view rest = path.substr(std::min(path.size(), *root == "/" ? size_t{1} : root->size()));
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (piece.empty()) continue;
        if (piece.starts_with('.')) return false;
        // The last piece names a folder only when isDir says so; a plain file may carry a package
        // extension.
        const bool namesFolder = !rest.empty() || isDir;
        if (namesFolder && FolderWalk::skipsFolderName(piece)) return false;
    }
    return true;
}

Outcome apply(const fswatch::FsBatch& batch, TrackTable& tracks, const IndexRoots::Scope& scope,
              TouchedPaths* touched) {
    Outcome outcome;
    std::vector<std::string> folders;
    for (const auto& event : batch) {
        if (event.flags & kLost) {
            outcome.lostEvents = true;
            // The full scan replaces the folder walks; file changes already applied stay and
            // remain reported in changed.
            folders.clear();
            break;
        }
        const bool isDir = (event.flags & Flag::itemIsDir) != 0;
        if (isDir || (event.flags & Flag::mustScanSubDirs)) {
            // An event that asks for a subtree scan is treated as a folder even without the
            // directory bit.
            const bool rescan = !isDir || (event.flags & kFolderChange);
            if (rescan && isWanted(event.path, true, scope)) folders.push_back(event.path);
            continue;
        }
        const auto format = FolderWalk::pathFormat(event.path);
        if (!format || !isWanted(event.path, false, scope)) continue;
        if (touched) touched->addFile(event.path);
        if (applyFile(event.path, *format, tracks)) outcome.changed = true;
    }
    const std::vector<std::string> outer = outermost(std::move(folders));
    if (outer.empty()) return outcome;
    const OldTracks old = takeTracksBelow(outer, tracks, scope);
    // Set before the walks, so it holds even if they put back the very same tracks.
    if (!old.empty()) outcome.changed = true;
    for (const auto& folder : outer) {
        if (touched) touched->addFolder(folder);
        if (rewalkFolder(folder, old, tracks, scope)) outcome.changed = true;
    }
    return outcome;
}

}  // namespace cratel::FileEvents
