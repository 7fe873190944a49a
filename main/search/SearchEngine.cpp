/*
 * Takes a search through two queues. The caller's thread raises the generation and packs what it
 * reads from settings, learning and pins into a Request, so the search queue needs none of those
 * objects. That queue drops an outdated request, else lists the pins or scans the snapshot, and
 * passes the answer to the main queue, where the generation is checked once more. The boost table
 * and the kept track sets carry over between requests without a lock, which relies on the search
 * queue running one request at a time.
 */
#include "main/search/SearchEngine.h"

#include <cmath>
#include <limits>

#include "main/core/Prefs.h"
#include "main/search/Learning.h"
#include "main/index/PathKey.h"
#include "main/search/PathLookup.h"
#include "main/search/Pins.h"
#include "main/index/Quality.h"
#include "main/search/QueryWords.h"
#include "main/index/SearchKeys.h"
#include "main/search/Spellings.h"

namespace cratel {

namespace {

constexpr int64_t most = std::numeric_limits<int64_t>::max();

std::vector<Alternatives> queryTokens(const std::string& words) {
    std::vector<std::string> tokens = QueryWords::tokenize(words);
    // Text without word bytes is still searched by its symbols. Blank text gives no token either
    // way, and runRequest then shows the pins unless there are comment words.
    if (tokens.empty()) tokens = QueryWords::symbolTokens(words);
    std::vector<Alternatives> out;
    out.reserve(tokens.size());
    for (const std::string& t : tokens) out.push_back(Spellings::alternatives(t));
    return out;
}

// Megabytes to bytes; a stored value that is not a sensible size hides nothing rather
// than overflowing.
int64_t minimumBytes(const Prefs& prefs) {
    if (!prefs.hideSmallFiles.get()) return 0;
    const double bytes = prefs.minSizeMB.get() * 1'000'000.0;
    if (!std::isfinite(bytes) || bytes <= 0) return 0;
    if (bytes >= 9.2e18) return most;
    // The largest int64_t is about 9.22e18, so the cast cannot overflow after the test above. A
    // setting of 1.5 gives 1500000.
    return static_cast<int64_t>(bytes);
}

ScanQuery settingsQuery(const Prefs& prefs, std::vector<Alternatives> tokens, std::vector<std::string> notes) {
    ScanQuery q;
    // A setting below 1 means no limit.
    q.limit = prefs.maxResults.get() >= 1 ? prefs.maxResults.get() : most;
    const auto& rows = Formats::all();
    // A format's row number in Formats::all() is also its index in q.enabled.
    for (size_t i = 0; i < rows.size() && i < q.enabled.size(); ++i) {
        q.enabled[i] = prefs.enabledFormats.get().count(rows[i].id) > 0;
    }
    q.minSize = minimumBytes(prefs);
    // Reads the tokens, so it must come before they are moved into the query.
    q.blocked = ExcludedWords::blockedPhrases(prefs.excludedWords.get(), tokens);
    q.preferQuality = prefs.preferQuality.get();
    q.tokens = std::move(tokens);
    q.noteTokens = std::move(notes);
    return q;
}

}  // namespace

SearchEngine::SearchEngine(SnapshotSource snapshots, Inputs inputs, dispatch::Queue& searchQueue,
                           dispatch::Queue* mainQueue)
    : snapshots_(std::move(snapshots)), inputs_(inputs), main_(mainQueue), q_(&searchQueue) {}

SearchEngine::~SearchEngine() = default;

void SearchEngine::search(const std::string& query, Completion completion) {
    Request r;
    {
        std::lock_guard lock(generation_->genLock);
        // Raised before the new request is queued, so a scan still running finds itself outdated
        // at its next isCurrent call.
        r.gen = ++generation_->value;
    }
    auto [words, comments] = QueryWords::splitHashtags(query);
    const Prefs& prefs = inputs_.prefs;
    r.query = settingsQuery(prefs, queryTokens(words), QueryWords::tokenize(comments));
    // Turning learning on or off changes the threshold, which is part of boostKey_, so the boost
    // table is rebuilt as well.
    r.threshold = prefs.learningEnabled.get() ? prefs.learnThreshold.get() : most;
    // Version and boosts are read in the same call so that they belong together: refreshBoosts
    // goes by the version and does not compare the boosts.
    r.learningVersion = inputs_.learning.version();
    r.boosts = inputs_.learning.boosts(r.threshold);
    r.pins = inputs_.pins.paths();
    r.completion = std::move(completion);
    // The queued block uses this, so the engine must outlive it.
    q_->async([this, r = std::move(r)] { runRequest(r); });
}

bool SearchEngine::isCurrent(int64_t gen) const {
    std::lock_guard lock(generation_->genLock);
    return generation_->value == gen;
}

void SearchEngine::runRequest(const Request& r) {
    // Requests overtaken while they waited in the queue end here, before any scan.
    if (!isCurrent(r.gen)) return;
    if (r.query.tokens.empty() && r.query.noteTokens.empty()) {
        if (r.pins.empty()) return deliver(r, {});
        return deliver(r, pinList(r.pins, *snapshots_()));
    }
    const SnapshotPtr snapshot = snapshots_();
    refreshBoosts(*snapshot, r);
    // The kept sets are indexes into one snapshot and mean nothing in another. The weak pointer
    // does not keep the old snapshot alive, and it locks to null once that is gone, so a new one
    // at the same address is not mistaken for it.
    if (narrowedSnapshot_.lock() != snapshot) {
        narrowing_.forget();
        narrowedSnapshot_ = snapshot;
    }
    auto results = SearchScan::run(r.query, *snapshot, boostTable_, [this, gen = r.gen] { return isCurrent(gen); },
                                   &narrowing_);
    // Without a result, nothing is delivered and the completion is not called.
    if (results) deliver(r, std::move(*results));
}

void SearchEngine::refreshBoosts(const IndexSnapshot& snapshot, const Request& r) {
    const std::array<int64_t, 3> key{snapshot.version(), r.learningVersion, r.threshold};
    if (key == boostKey_) return;
    boostTable_ = BoostTable(snapshot, r.boosts);
    boostKey_ = key;
}

std::vector<SearchResult> SearchEngine::pinList(const std::vector<std::string>& pins, const IndexSnapshot& snapshot) {
    const PathLookup lookup(pins);
    const SearchKeys& keys = snapshot.searchKeys();
    std::vector<TrackPtr> byPin(pins.size());
    // One pass over the tracks fills a slot per pin; the loop below then reads the slots in pin
    // order. A pin with no track in the snapshot keeps a null slot and is left out.
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const TrackPtr& track = snapshot.tracks()[i];
        if (auto hit = lookup.find(keys.pathHash(i), track->path())) byPin[*hit] = track;
    }
    std::vector<SearchResult> results;
    for (const std::string& pin : pins) {
        // A path listed twice (only an edited file holds one) finds the first listing's track.
        const auto first = lookup.find(PathKey::hash(pin), pin);
        if (first && byPin[*first]) results.emplace_back(byPin[*first], 0, false, true);
    }
    return results;
}

void SearchEngine::deliver(const Request& r, std::vector<SearchResult> results) {
    // Holds the shared generation instead of this, so the check does not need the engine to exist
    // by then.
    mainQueue().async([generation = generation_, gen = r.gen, completion = r.completion, results = std::move(results)] {
        bool current;
        {
            std::lock_guard lock(generation->genLock);
            current = generation->value == gen;
        }
        // The lock is released by now, since a completion may call search(), which takes the same
        // non-recursive mutex.
        if (current && completion) completion(results);
    });
}

dispatch::Queue& SearchEngine::mainQueue() const { return main_ ? *main_ : dispatch::mainQueue(); }

// This and the static functions below only forward. The search itself calls QueryWords and
// ExcludedWords directly, so a change of rule belongs there.
std::pair<std::string, std::string> SearchEngine::splitHashtags(std::string_view query) {
    return QueryWords::splitHashtags(query);
}
std::vector<std::string> SearchEngine::tokenize(std::string_view text) { return QueryWords::tokenize(text); }
std::vector<std::string> SearchEngine::symbolTokens(std::string_view text) { return QueryWords::symbolTokens(text); }
std::vector<ExcludedWords::Phrase> SearchEngine::blockedPhrases(const std::vector<std::string>& entries,
                                                                const std::vector<Alternatives>& query) {
    return ExcludedWords::blockedPhrases(entries, query);
}
bool SearchEngine::isBlocked(const Track& track, std::string_view libKey,
                             const std::vector<ExcludedWords::Phrase>& phrases) {
    return ExcludedWords::isBlocked(track, libKey, phrases);
}
int SearchEngine::qualityRank(const Track& track) { return Quality::rank(track); }
const std::set<std::string>& SearchEngine::losslessFormats() { return Quality::losslessFormats(); }
const std::set<std::string>& SearchEngine::videoFormats() { return Quality::videoFormats(); }
const std::array<uint8_t, Formats::count>& SearchEngine::formatKind() { return Quality::formatKind(); }

}  // namespace cratel
