#include "main/search/SearchScan.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <thread>

#include "main/index/IndexSnapshot.h"
#include "main/index/LetterPairs.h"
#include "main/search/BoostTable.h"
#include "main/search/Matching.h"
#include "main/search/PatternScan.h"
#include "main/search/ScanNarrowing.h"
#include "main/index/SearchKeys.h"
#include "main/search/TopRows.h"
#include "platform/dispatch/ParallelFor.h"

namespace cratel::SearchScan {

namespace {

size_t rowsToKeep(int64_t limit) {
    const auto most = std::numeric_limits<size_t>::max();
    if (static_cast<uint64_t>(limit) >= most - slots) return most;
    return static_cast<size_t>(limit) + slots;
}

// A track can match a query word only where one of its spellings occurs.
std::vector<PatternScan::Pattern> patternsOf(const Alternatives& word) {
    std::vector<PatternScan::Pattern> patterns;
    for (const std::string& a : word) patterns.push_back(PatternScan::spelling(a));
    return patterns;
}

// The word a scan looks for first, and its patterns.
struct Driver {
    PatternScan scan;
    ScanNarrowing::Condition patterns;
};

// The query word with the rarest spellings drives the scan; among kept tracks, the rarest word
// they are not all known to hold, so the tracks it leaves are fewer for the next keystroke.
Driver driverOf(const ScanQuery& query, const SearchKeys::Stats& stats, const ScanNarrowing* narrowing = nullptr,
                const std::vector<uint32_t>* among = nullptr) {
    std::optional<Driver> best;
    for (const Alternatives& word : query.tokens) {
        if (among && narrowing->holds(among, word)) continue;
        ScanNarrowing::Condition patterns = patternsOf(word);
        PatternScan scan(patterns, stats);
        if (!best || scan.estimate() < best->scan.estimate()) best = Driver{std::move(scan), std::move(patterns)};
    }
    if (!best) return driverOf(query, stats);
    return std::move(*best);
}

// What a file name must hold, by its letter pairs, for each query word to be found in it.
class WordPairs {
public:
    explicit WordPairs(const std::vector<Alternatives>& words) {
        for (const Alternatives& word : words) {
            for (const std::string& a : word) needs_.push_back(LetterPairs::neededBy(a));
            ends_.push_back(needs_.size());
        }
    }

    // Bit w set when no spelling of word w can be in a name with `namePairs` (words past the
    // 64th are never ruled out).
    uint64_t missing(uint64_t namePairs) const {
        uint64_t out = 0;
        size_t k = 0;
        for (size_t w = 0; w < ends_.size() && w < 64; ++w) {
            bool mayHold = false;
            for (; k < ends_[w]; ++k) mayHold |= LetterPairs::mayHold(namePairs, needs_[k]);
            if (!mayHold) out |= uint64_t{1} << w;
        }
        return out;
    }

private:
    std::vector<uint64_t> needs_;  // each spelling's bits, word after word
    std::vector<size_t> ends_;     // where each word's spellings end in needs_
};

// The most a word missing from the file name scores: at the start of a tag or DJ-library title.
constexpr int bestElsewhere = 20 / 2 + 1;

class BlockScan {
public:
    BlockScan(const ScanQuery& query, const WordPairs& wordPairs, const SearchKeys& keys, const BoostTable& boosts,
              TopRows& out)
        : q_(query), wordPairs_(wordPairs), keys_(keys), boosts_(boosts), out_(out) {}

    // Tracks with a comment, for queries with comment words: only they can match.
    void commented(size_t first, size_t end) {
        const auto& list = keys_.commented();
        auto k = std::lower_bound(list.begin(), list.end(), first) - list.begin();
        for (; k < static_cast<std::ptrdiff_t>(list.size()) && list[k] < end; ++k) {
            evaluate(list[k], keys_.comment(static_cast<size_t>(k)));
        }
    }

    // Track by track, for a common driver word: most tracks fail the cheap tests, so their
    // bytes are never looked at.
    void eachTrack(const PatternScan& scan, size_t first, size_t end) {
        const char* base = keys_.bytes();
        for (size_t t = first; t < end; ++t) {
            if (!passesFilters(t) || (boosts_.at(t) <= 0 && !mayKeepUnread(rowOf(t)))) continue;
            const size_t to = keys_.trackStart(t + 1);
            if (scan.find(base, keys_.trackStart(t), to) < to) evaluate(t, {});
        }
    }

    // Tracks where the driver's patterns occur, noted in `found`.
    void matching(const PatternScan& scan, size_t first, size_t end, std::vector<uint32_t>* found) {
        const char* base = keys_.bytes();
        const size_t stop = keys_.trackStart(end);
        size_t t = first;
        for (size_t pos = keys_.trackStart(first);;) {
            const size_t hit = scan.find(base, pos, stop);
            if (hit >= stop) return;
            t = trackAt(hit, t, end);
            if (found) found->push_back(static_cast<uint32_t>(t));
            evaluate(t, {});
            pos = keys_.trackStart(t + 1);
        }
    }

    // The same among the tracks a narrowing kept.
    void matchingAmong(const PatternScan& scan, const uint32_t* first, const uint32_t* end, std::vector<uint32_t>* found) {
        const char* base = keys_.bytes();
        for (const uint32_t* t = first; t != end; ++t) {
            const size_t to = keys_.trackStart(*t + 1);
            if (scan.find(base, keys_.trackStart(*t), to) >= to) continue;
            if (found) found->push_back(*t);
            evaluate(*t, {});
        }
    }

private:
    // The track whose bytes hold `pos`, searching from `t` on.
    size_t trackAt(size_t pos, size_t t, size_t end) const {
        for (int step = 0; step < 8; ++step, ++t) {
            if (keys_.trackStart(t + 1) > pos) return t;
        }
        size_t lo = t, hi = end;  // trackStart(lo) <= pos < trackStart(hi)
        while (hi - lo > 1) {
            const size_t mid = lo + (hi - lo) / 2;
            (keys_.trackStart(mid) <= pos ? lo : hi) = mid;
        }
        return lo;
    }

    bool passesFilters(size_t t) const {
        const uint8_t format = keys_.format(t);
        return format < q_.enabled.size() && q_.enabled[format] && keys_.fileSize(t) >= q_.minSize;
    }

    ScanRow rowOf(size_t t) const {
        ScanRow row;
        row.len = static_cast<int64_t>(keys_.key(t, SearchKeys::Name).size());
        row.idx = static_cast<int64_t>(t);
        row.rank = q_.preferQuality ? keys_.qualityRank(t) : 0;
        row.promoted = boosts_.at(t);
        return row;
    }

    void evaluate(size_t t, std::string_view comment) {
        if (!passesFilters(t)) return;
        ScanRow row = rowOf(t);
        if (!q_.noteTokens.empty() && !scoreComment(comment, row)) return;
        if (row.promoted <= 0 && !mayKeepRead(row)) return;
        const std::string_view name = keys_.key(t, SearchKeys::Name);
        if (!scoreWords(t, name, row)) return;
        out_.offer(row, [&] {
            return q_.blocked.empty() ||
                   !ExcludedWords::isBlocked(name, keys_.key(t, SearchKeys::Folder), keys_.key(t, SearchKeys::Tag),
                                             keys_.key(t, SearchKeys::Library), q_.blocked);
        });
    }

    // Whether the track's best row could still be kept, judged on what costs least first. Before
    // its keys are read: its quality and name length, then its file name's letter pairs, so most
    // tracks are ruled out before a byte of their keys is loaded.
    bool mayKeepUnread(const ScanRow& row) const {
        if (!out_.mayKeep(atMost(row, 0))) return false;
        const uint64_t missing = missingFromName(row);
        return (missing == 0 || out_.mayKeep(atMost(row, missing))) && out_.mayKeep(atBest(row, missing));
    }

    // Once its keys were read, its name's first bytes are at hand and its letter pairs are not.
    bool mayKeepRead(const ScanRow& row) const {
        if (!out_.mayKeep(atBest(row, 0))) return false;
        const uint64_t missing = missingFromName(row);
        return missing == 0 || out_.mayKeep(atBest(row, missing));
    }

    uint64_t missingFromName(const ScanRow& row) const {
        return wordPairs_.missing(keys_.namePairs(static_cast<size_t>(row.idx)));
    }

    // A bound on the track's row: a word its file name lacks scoring what a tag allows (tier 0),
    // every other word 20.
    ScanRow atMost(ScanRow row, uint64_t missing) const {
        const auto words = static_cast<int64_t>(q_.tokens.size());
        row.score += 20 * words - (20 - bestElsewhere) * std::popcount(missing) + (words >= 2 ? 2 : 0);
        row.tier = missing ? 0 : 1;
        return row;
    }

    // The same with each word in the name scoring what its place there allows (16 or 20 only
    // at the start, else at most 14).
    ScanRow atBest(ScanRow row, uint64_t missing) const {
        const std::string_view name = keys_.key(static_cast<size_t>(row.idx), SearchKeys::Name);
        for (size_t w = 0; w < q_.tokens.size(); ++w) {
            if (w < 64 && (missing >> w & 1)) {
                row.score += bestElsewhere;
                continue;
            }
            const Alternatives& word = q_.tokens[w];
            const bool leads = std::any_of(word.begin(), word.end(), [&](const std::string& a) {
                return a.size() <= name.size() && std::equal(a.begin(), a.end(), name.begin());
            });
            row.score += leads ? 20 : 14;
        }
        if (q_.tokens.size() >= 2) row.score += 2;
        row.tier = missing ? 0 : 1;
        return row;
    }

    bool scoreComment(std::string_view comment, ScanRow& row) const {
        if (comment.empty()) return false;
        for (const std::string& note : q_.noteTokens) {
            const int s = matchToken(note, comment).score;
            if (s >= 10) {
                row.notes += 1;
                row.score += s;
            }
        }
        return row.notes > 0;
    }

    bool scoreWords(size_t t, std::string_view name, ScanRow& row) const {
        bool inOrder = true;
        int64_t previous = -1;
        for (const Alternatives& word : q_.tokens) {
            const MatchResult m = matchAny(word, name);
            if (m.score > 0) {
                row.score += m.score;
                if (m.position < previous) inOrder = false;
                previous = m.position;
                continue;
            }
            const int elsewhere = scoreElsewhere(t, word);
            if (elsewhere == 0) return false;
            row.score += elsewhere;
            row.tier = 0;
        }
        if (inOrder && q_.tokens.size() >= 2) row.score += 2;
        return true;
    }

    // A word missing from the file name: tags, then the DJ-library title, then the folders.
    int scoreElsewhere(size_t t, const Alternatives& word) const {
        if (int s = matchAny(word, keys_.key(t, SearchKeys::Tag)).score) return s / 2 + 1;
        if (int s = matchAny(word, keys_.key(t, SearchKeys::Library)).score) return s / 2 + 1;
        if (int s = matchAny(word, keys_.key(t, SearchKeys::Folder)).score) return s / 3 + 1;
        return 0;
    }

    const ScanQuery& q_;
    const WordPairs& wordPairs_;
    const SearchKeys& keys_;
    const BoostTable& boosts_;
    TopRows& out_;
};

std::vector<SearchResult> assemble(TopRows& rows, const ScanQuery& query, const IndexSnapshot& snapshot) {
    std::vector<ScanRow> learned = rows.boosted();
    if (learned.size() > slots) learned.resize(slots);
    const std::vector<ScanRow> best = rows.best();
    const auto limit = static_cast<uint64_t>(query.limit);
    std::vector<SearchResult> results;
    results.reserve(std::min<uint64_t>(best.size() + learned.size(), limit));
    for (size_t i = 0; i < learned.size() && i < limit; ++i) {
        results.emplace_back(snapshot.tracks()[learned[i].idx], learned[i].score, true, false);
    }
    for (const ScanRow& row : best) {
        if (results.size() >= limit) break;
        const bool isLearned = std::any_of(learned.begin(), learned.end(), [&](const ScanRow& l) { return l.idx == row.idx; });
        if (!isLearned) results.emplace_back(snapshot.tracks()[row.idx], row.score, false, false);
    }
    return results;
}

// The interface thread keeps a core of its own, so a scan never delays drawing the typed letter.
size_t scanThreads() {
    const size_t cores = std::max(2u, std::thread::hardware_concurrency());
    return std::min<size_t>(cores - 1, dispatch::WorkerPool::userInitiated().threadCount() + 1);
}

std::vector<uint32_t> joined(std::vector<std::vector<uint32_t>> parts) {
    size_t total = 0;
    for (const auto& part : parts) total += part.size();
    std::vector<uint32_t> all;
    all.reserve(total);
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

std::optional<std::vector<SearchResult>> run(const ScanQuery& query, const IndexSnapshot& snapshot,
                                             const BoostTable& boosts, const std::function<bool()>& stillCurrent,
                                             ScanNarrowing* narrowing) {
    const SearchKeys& keys = snapshot.searchKeys();
    const size_t n = keys.size();
    const RowOrder order{query.preferQuality};
    const size_t keep = rowsToKeep(query.limit);
    const bool byComment = !query.noteTokens.empty();
    const bool byWords = !byComment && !query.tokens.empty();
    const std::vector<uint32_t>* among = byWords && narrowing ? narrowing->tracksFor(query.tokens) : nullptr;
    const std::optional<Driver> driver =
        byWords ? std::optional(driverOf(query, keys.stats(), narrowing, among)) : std::nullopt;

    // A driver expected in a tenth of the tracks or more is dense: its hits are not worth keeping.
    const bool dense = driver && !among && driver->scan.estimate() * 10 >= static_cast<double>(keys.stats().tracks);
    const bool noting = driver && narrowing && !dense;

    // Each worker keeps its own best rows over all the blocks it takes, so the bar a row
    // must pass rises early; blocks are handed out one at a time.
    const size_t units = among ? among->size() : n;
    const size_t unit = among ? narrowedBlockSize : blockSize;
    const size_t blocks = (units + unit - 1) / unit;
    const size_t workers = std::min<size_t>(blocks, scanThreads());
    std::vector<TopRows> found(workers, TopRows(keep, order));
    std::vector<std::vector<uint32_t>> hits(noting ? blocks : 0);
    const WordPairs wordPairs(query.tokens);
    std::atomic<size_t> nextBlock{0};
    std::atomic<bool> abandoned{false};
    auto work = [&](size_t w) {
        for (size_t b = nextBlock++; b < blocks && !abandoned.load(std::memory_order_relaxed); b = nextBlock++) {
            if (b > 0 && !stillCurrent()) {
                abandoned = true;
                return;
            }
            BlockScan scan(query, wordPairs, keys, boosts, found[w]);
            const size_t first = b * unit, end = std::min(units, first + unit);
            std::vector<uint32_t>* noted = noting ? &hits[b] : nullptr;
            if (among) scan.matchingAmong(driver->scan, among->data() + first, among->data() + end, noted);
            else if (driver && dense) scan.eachTrack(driver->scan, first, end);
            else if (driver) scan.matching(driver->scan, first, end, noted);
            else if (byComment) scan.commented(first, end);
        }
    };
    if (workers > 1) dispatch::parallelFor(workers, work);
    else if (workers == 1) work(0);
    if (abandoned) return std::nullopt;

    if (noting) narrowing->remember(driver->patterns, joined(std::move(hits)), among);
    TopRows all(keep, order);
    for (TopRows& block : found) all.absorb(std::move(block));
    return assemble(all, query, snapshot);
}

}  // namespace cratel::SearchScan
