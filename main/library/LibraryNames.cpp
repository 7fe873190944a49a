/*
 * Finds DJ library files on disk, merges what they say about each track and publishes the result
 * for other threads. start() and refresh() queue checks on the library queue, and a timer repeats
 * them every 20 s. A check compares file dates with the last ones; on a difference, or after a
 * locked database, it reads the files again, swaps the new maps in under the lock and announces
 * the change. Getters hold that lock just long enough to copy out a pointer or value. Queued work
 * holds Core weakly, so it does nothing once Core is gone.
 */
#include "main/library/LibraryNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

#include "main/library/LibraryMerge.h"
#include "main/library/LibraryVolumes.h"
#include "main/library/MixxxReader.h"
#include "main/library/RekordboxReader.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/files/ReadFile.h"
#include "platform/files/XdgPaths.h"
#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"
#include "platform/text/Trim.h"

#include <unicode/uchar.h>

namespace cratel {

namespace {

using Date = LibraryNames::Date;

// Dates of a library file: its own (a link's own) and its target's. Either is the distant
// past when it cannot be read.
struct Stamp {
    // Pointing a link at another file changes its own date, an edit behind the link only the
    // target's; comparing both catches either.
    Date own = LibraryNames::distantPast;
    Date target = LibraryNames::distantPast;
    bool operator==(const Stamp&) const = default;
};

Date dateOf(const struct timespec& t) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

Stamp stampOf(const std::string& path) {
    Stamp s;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) s.own = dateOf(st.st_mtim);
    if (::stat(path.c_str(), &st) == 0) s.target = dateOf(st.st_mtim);
    return s;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A missing or unreadable folder counts as empty.
    if (!dir) return names;
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view name = d->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// 0 rekordbox export, 1 Traktor collection, 2 Serato database, 3 Mixxx database: by the name
// alone. Later ranks win a field both know.
constexpr int mixxxRank = 3;
int rankOf(const std::string& path) {
    const auto endsWith = [&](std::string_view suffix, bool anyCase) {
        if (path.size() < suffix.size()) return false;
        for (size_t i = 0; i < suffix.size(); ++i) {
            char c = path[path.size() - suffix.size() + i];
            // Setting bit 0x20 turns an ASCII capital into its small letter, 'X' (0x58) into 'x'
            // (0x78); the range test leaves other bytes alone.
            if (anyCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
            if (c != suffix[i]) return false;
        }
        return true;
    };
    if (endsWith(".xml", true)) return 0;
    if (endsWith(".nml", false)) return 1;
    if (endsWith(".sqlite", false)) return mixxxRank;
    // Serato's "database V2" has no suffix to test, so it is what remains after the others.
    return 2;
}

// Paths a database stores relative to its volume get the volume's root in front; on the
// start-up volume that is "/".
std::string seratoPrefix(const std::string& database, const std::vector<std::string>& volumes) {
    for (const auto& root : volumes) {
        // The slash after the root must match too, or "/media/usb" would claim a file on
        // "/media/usb2".
        if (database.size() > root.size() && database.compare(0, root.size(), root) == 0 && database[root.size()] == '/') {
            std::string prefix = database;
            // Two rounds cut the file and its folder: "/media/usb/_Serato_/database V2" becomes
            // "/media/usb". Without a slash rfind gives npos, which min turns into the string's
            // end, so erase removes nothing.
            for (int i = 0; i < 2; ++i) prefix.erase(std::min(prefix.size(), prefix.rfind('/')));
            return prefix + "/";
        }
    }
    return "/";
}

bool isTrimmed(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string_view trimmed(std::string_view s) {
    return text::trimScalars(s, isTrimmed);
}

std::optional<std::string> limited(std::string_view s, size_t characters) {
    const std::string_view t = trimmed(s);
    // Text of nothing but white space counts as absent, so it cannot replace a real value in the
    // merge.
    if (t.empty()) return std::nullopt;
    return text::truncateGraphemes(t, characters);
}

}  // namespace

// Lives behind a shared_ptr so that queued checks and the path watch can hold it weakly and
// outlast the LibraryNames object without harm.
struct LibraryNames::Core {
    struct Maps {
        // The maps start empty rather than null, so tempo() can search them before the first
        // reload.
        std::shared_ptr<const TextMap> names = std::make_shared<const TextMap>();
        std::shared_ptr<const TextMap> comments = std::make_shared<const TextMap>();
        std::shared_ptr<const TempoMap> tempo = std::make_shared<const TempoMap>();
        RekordboxStatus rekordbox;
        MixxxStatus mixxx;
    };

    explicit Core(Environment e) : env(std::move(e)) {}

    std::vector<std::string> databases(const std::vector<std::string>& volumes) const;
    void reloadIfChanged();
    void reload(const std::vector<std::string>& volumes);
    std::vector<Entry> mixxx(const std::string& path, MixxxStatus& status);

    Environment env;  // libraryChanged may be set before the first check; fixed from then on
    mutable std::mutex lock;
    Maps published;             // guarded by lock
    std::string rekordboxPath;  // guarded by lock
    std::map<std::string, Stamp> stamps;  // only on the library queue
    // Mixxx's rows of the last read that worked, by database, kept when a later read fails or the
    // database goes; why the last read failed, logged once. Only on the library queue.
    struct MixxxRead {
        std::vector<Entry> entries;
        std::optional<Date> date;
        std::string problem;
    };
    std::map<std::string, MixxxRead> mixxxReads;
    bool retry = false;  // a database was locked: read again at the next check
};

std::vector<std::string> LibraryNames::Core::databases(const std::vector<std::string>& volumes) const {
    std::vector<std::string> candidates{env.home + "/Music/_Serato_/database V2"};
    for (const auto& root : volumes) candidates.push_back(root + "/_Serato_/database V2");
    const std::string ni = env.home + "/Documents/Native Instruments";
    for (const auto& entry : entriesOf(ni)) {
        if (entry.starts_with("Traktor")) candidates.push_back(ni + "/" + entry + "/collection.nml");
    }
    for (auto& path : MixxxReader::defaultPaths(env.home)) candidates.push_back(std::move(path));
    {
        // The path watch writes rekordboxPath under this lock, perhaps while a check runs; the
        // file system calls stay outside it.
        std::lock_guard guard(lock);
        if (!rekordboxPath.empty()) candidates.push_back(rekordboxPath);
    }
    // Dropping absent files here is what makes a removed library show up as a difference in the
    // stamps.
    std::erase_if(candidates, [](const std::string& path) { return !exists(path); });
    return candidates;
}

void LibraryNames::Core::reloadIfChanged() {
    const std::vector<std::string> volumes = env.volumes();
    std::map<std::string, Stamp> fresh;
    for (const auto& path : databases(volumes)) fresh[path] = stampOf(path);
    // Comparing whole maps catches files that came, went or changed. When no library has ever been
    // found both are empty, and nothing is read or announced.
    if (fresh == stamps && !retry) return;
    // Stamps are taken before the files are read, so a write during the read shows up at the next
    // check. retry is cleared before reload() because mixxx() may set it again.
    stamps = std::move(fresh);
    retry = false;
    reload(volumes);
}

void LibraryNames::Core::reload(const std::vector<std::string>& volumes) {
    std::vector<std::tuple<int, std::string, std::string>> order;
    // Rank comes first because the last entry merged wins: a name in both a rekordbox export and
    // Mixxx comes from Mixxx. The canonical path, then the raw one, settle ties the same way each
    // time.
    for (const auto& [path, stamp] : stamps) order.emplace_back(rankOf(path), LibraryMerge::canonical(path), path);
    std::sort(order.begin(), order.end());

    LibraryMerge merge;
    RekordboxStatus status;
    MixxxStatus mixxxStatus;
    std::optional<VolumeNames> volumeNames;
    for (const auto& [rank, canonical, path] : order) {
        if (rank == 0) {
            RekordboxReader::Export read = RekordboxReader::readExport(path);
            // Counts the tracks whose files exist on this machine, before the entries are moved
            // into the merge.
            const auto here = std::count_if(read.entries.begin(), read.entries.end(),
                                            [](const Entry& e) { return exists(e.path); });
            // The flag is set only when reading broke off with nothing gained; a partial export
            // that gave 10 entries does not set it.
            status = {static_cast<int64_t>(read.entries.size()), stamps[path].target,
                      !read.complete && read.entries.empty(), static_cast<int64_t>(here)};
            merge.add(std::move(read.entries));
        } else if (rank == mixxxRank) {
            merge.add(mixxx(path, mixxxStatus));
        } else if (rank == 1) {
            // Built at the first Traktor collection and shared by the rest, so the boot volume is
            // not asked for when there is none.
            if (!volumeNames) volumeNames = VolumeNames{env.bootVolume(), volumes, env.volumesFolder};
            merge.add(traktor(path, *volumeNames));
        } else {
            merge.add(serato(path, seratoPrefix(path, volumes)));
        }
    }

    // A database that has gone keeps the rows it had.
    for (const auto& [path, read] : mixxxReads) {
        // Databases still on disk have already been merged above, with their last good rows if the
        // read failed.
        if (stamps.contains(path)) continue;
        std::vector<Entry> kept = read.entries;
        // Kept rows are counted only when no Mixxx database is present, yet they are merged either
        // way, and last, so their fields win.
        if (mixxxStatus.path.empty()) mixxxStatus.tracks += static_cast<int64_t>(kept.size());
        merge.add(std::move(kept));
    }

    Maps next{merge.names(), merge.comments(), merge.tempo(), status, mixxxStatus};
    {
        std::lock_guard guard(lock);
        // Everything slow is done before the lock. The old maps leave with `next` after the lock
        // is released, and a reader still holding one keeps it alive.
        std::swap(published, next);
    }
    // Both notices follow the swap, so listeners that ask for the maps get the new ones. The
    // signal fires on the main queue, libraryChanged right here on the library queue.
    env.mainQueue().async([] { changed().emit(); });
    env.libraryChanged();
}

std::vector<LibraryNames::Entry> LibraryNames::Core::mixxx(const std::string& path, MixxxStatus& status) {
    MixxxReader::Library library = MixxxReader::readFile(path);
    // A database met for the first time gets an empty record, so if its first read fails it gives
    // no rows and no date.
    MixxxRead& last = mixxxReads[path];
    if (library.read) {
        // Clearing the problem also lets the same failure be logged again after a good read.
        last = {std::move(library.entries), env.now(), {}};
    } else {
        if (library.problem != last.problem) env.log("Mixxx library " + path + " not read (" + library.problem + "); its last rows stay");
        last.problem = library.problem;
        // The lock may be released without the file's date changing, so the stamps alone would not
        // bring about another read.
        retry = retry || library.locked;
    }
    // Path, date and failure describe the first Mixxx database, while tracks adds up all of them:
    // 100 and 50 rows give 150.
    if (status.path.empty()) status = {path, 0, last.date, !last.problem.empty()};
    status.tracks += static_cast<int64_t>(last.entries.size());
    return last.entries;
}

Signal<>& LibraryNames::changed() {
    // One signal serves all LibraryNames objects and is made at first use.
    static Signal<> signal;
    return signal;
}

LibraryNames::LibraryNames(Environment environment) : env_(std::move(environment)) {
    // Gaps in the environment are filled before Core takes its copy below; a default set later
    // would not reach it.
    if (!env_.mainQueue) env_.mainQueue = []() -> dispatch::Queue& { return dispatch::mainQueue(); };
    if (env_.home.empty()) env_.home = files::homeFolder();
    if (!env_.volumes) env_.volumes = LibraryVolumes::mountedDrives;
    if (!env_.bootVolume) env_.bootVolume = LibraryVolumes::bootVolumeName;
    if (env_.volumesFolder.empty()) env_.volumesFolder = LibraryVolumes::defaultFolder();
    if (!env_.libraryChanged) env_.libraryChanged = [] {};
    if (!env_.now) env_.now = [] { return std::chrono::system_clock::now(); };
    if (!env_.log) env_.log = [](const std::string& line) { std::fprintf(stderr, "cratel: %s\n", line.c_str()); };
    if (env_.queue) {
        // A queue passed in is not owned and must outlive this object.
        q_ = env_.queue;
    } else {
        ownQueue_ = std::make_unique<dispatch::SerialQueue>("cratel.libraries", dispatch::Priority::Utility);
        q_ = ownQueue_.get();
    }
    core_ = std::make_shared<Core>(env_);
}

LibraryNames::~LibraryNames() {
    // The sources of new work stop first, then Core is let go, so a check still waiting in the
    // queue finds nothing to lock. One already running holds its own reference and can finish.
    timer_.stop();
    pathWatch_.cancel();
    core_.reset();
    ownQueue_.reset();
}

void LibraryNames::setOnLibraryChanged(std::function<void()> handler) {
    // reload() calls the handler without testing it, so an empty one becomes a function that does
    // nothing. It also reads it without the lock, so set it before start() or refresh().
    env_.libraryChanged = handler ? std::move(handler) : [] {};
    core_->env.libraryChanged = env_.libraryChanged;
}

void LibraryNames::start() {
    if (started_) return;
    started_ = true;
    std::weak_ptr<Core> weak = core_;
    // Set up before the first check is queued, so a path reported at once is part of it. A later
    // path only gets stored; the next check picks it up.
    pathWatch_ = env_.watchRekordboxPath([weak](const std::string& path) {
        if (auto core = weak.lock()) {
            std::lock_guard guard(core->lock);
            core->rekordboxPath = path;
        }
    });
    auto check = [weak] {
        if (auto core = weak.lock()) core->reloadIfChanged();
    };
    q_->async(check);
    timer_ = dispatch::RepeatingTimer(*q_, dispatch::seconds(20.0), check);
}

void LibraryNames::refresh() {
    q_->async([weak = std::weak_ptr<Core>(core_)] {
        if (auto core = weak.lock()) core->reloadIfChanged();
    });
}

std::shared_ptr<const LibraryNames::TextMap> LibraryNames::names() const {
    // The map behind the returned pointer is never altered, so callers may read it without the
    // lock, even across a reload.
    std::lock_guard guard(core_->lock);
    return core_->published.names;
}

std::shared_ptr<const LibraryNames::TextMap> LibraryNames::comments() const {
    std::lock_guard guard(core_->lock);
    return core_->published.comments;
}

LibraryNames::Tempo LibraryNames::tempo(const std::string& path) const {
    std::lock_guard guard(core_->lock);
    // The path is looked up byte for byte, since the map already holds both normal forms; an
    // unknown path gives an empty Tempo.
    const auto it = core_->published.tempo->find(path);
    return it == core_->published.tempo->end() ? Tempo{} : it->second;
}

LibraryNames::RekordboxStatus LibraryNames::rekordboxStatus() const {
    std::lock_guard guard(core_->lock);
    return core_->published.rekordbox;
}

LibraryNames::MixxxStatus LibraryNames::mixxxStatus() const {
    std::lock_guard guard(core_->lock);
    return core_->published.mixxx;
}

bool LibraryNames::isRekordboxXML(const std::string& path) {
    files::ReadFile file(path);
    if (!file.isOpen()) return false;
    // Only the first 4096 bytes are searched, and a character cut off at their end does no harm to
    // the lossy reading.
    return text::lossyUtf8(file.readAt(0, 4096)).find("<DJ_PLAYLISTS") != std::string::npos;
}

std::optional<std::string> LibraryNames::join(std::string_view title, std::string_view artist) {
    std::string text;
    text.reserve(title.size() + 1 + artist.size());
    text.append(title).append(" ").append(artist);
    // Trimming removes the joining space when one part is empty: "Intro" and "" give "Intro", and
    // two empty parts give nothing. The limit covers both together, so a very long title crowds
    // out the artist.
    return limited(text, 300);
}

std::optional<std::string> LibraryNames::comment(std::string_view text) { return limited(text, 500); }

}  // namespace cratel
