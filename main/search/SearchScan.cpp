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

// Tracks looked at to tell how common a driver word is: at a tenth of them, ±1%.
constexpr size_t sampledTracks = 1024;

// The share of an even sample of the tracks that hold one of `scan`'s patterns. Counted, not
// guessed from byte statistics: the letters of a word are far from independent.
double sampledShare(const PatternScan& scan, const SearchKeys& keys) {
    const size_t n = keys.size();
    if (n == 0) return 0;
    const size_t step = std::max<size_t>(1, n / sampledTracks);
    size_t looked = 0, held = 0;
    for (size_t t = 0; t < n; t += step, ++looked) {
        const size_t to = keys.trackStart(t + 1);
        held += scan.find(keys.bytes(), keys.trackStart(t), to) < to;
    }
    return static_cast<double>(held) / static_cast<double>(looked);
}

// The word a scan looks for first, and its patterns.
struct Driver {
    PatternScan scan;
    ScanNarrowing::Condition patterns;
    double share;  // of the tracks that hold it, sampled

    bool rarerThan(const Driver& other) const {
        if (share != other.share) return share < other.share;
        return scan.estimate() < other.scan.estimate();
    }
};

// The query word found in the fewest tracks drives the scan; among kept tracks, the rarest word
// they are not all known to hold, so the tracks it leaves are fewer for the next keystroke.
Driver driverOf(const ScanQuery& query, const SearchKeys& keys, const ScanNarrowing* narrowing = nullptr,
                const std::vector<uint32_t>* among = nullptr) {
    std::optional<Driver> best;
    for (const Alternatives& word : query.tokens) {
        if (among && narrowing->holds(among, word)) continue;
        ScanNarrowing::Condition patterns = patternsOf(word);
        PatternScan scan(patterns, keys.stats());
        const double share = sampledShare(scan, keys);
        Driver candidate{std::move(scan), std::move(patterns), share};
        if (!best || candidate.rarerThan(*best)) best = std::move(candidate);
    }
    if (!best) return driverOf(query, keys);
    return std::move(*best);
}

// What a file name must hold, by its letter pairs and first bytes, for each query word to be
// found in it or to lead it.
class WordBounds {
public:
    explicit WordBounds(const std::vector<Alternatives>& words) {
        for (const Alternatives& word : words) {
            for (const std::string& a : word) {
                const auto headBytes = std::min<size_t>(a.size(), 3);
                const uint32_t mask = (uint32_t{1} << 8 * headBytes) - 1;
                spellings_.push_back({LetterPairs::neededBy(a), SearchKeys::headOf(a), mask,
                                      LetterPairs::wholeWordBit(a), a});
            }
            ends_.push_back(spellings_.size());
        }
    }

    // Bit w set when no spelling of word w can be in a name with `namePairs` (words past the
    // 64th are never ruled out).
    uint64_t missing(uint64_t namePairs) const {
        uint64_t out = 0;
        size_t k = 0;
        for (size_t w = 0; w < ends_.size() && w < 64; ++w) {
            bool mayHold = false;
            for (; k < ends_[w]; ++k) mayHold |= LetterPairs::mayHold(namePairs, spellings_[k].pairs);
            if (!mayHold) out |= uint64_t{1} << w;
        }
        return out;
    }

    // The most word w can score in a name, judged on its facts alone.
    int mostIn(size_t w, const SearchKeys::NameFacts& name) const {
        return most(w, name.words, [&](const Spelling& s) {
            const bool fits = s.text.size() <= name.length || name.length == SearchKeys::maxLength;
            return fits && (name.head & s.headMask) == s.head;
        });
    }

    // The same once the name's bytes are at hand.
    int mostIn(size_t w, const SearchKeys::NameFacts& facts, std::string_view name) const {
        return most(w, facts.words, [&](const Spelling& s) { return name.starts_with(s.text); });
    }

private:
    struct Spelling {
        uint64_t pairs;  // the letter pairs it needs
        uint32_t head, headMask;
        uint16_t wholeBit;  // LetterPairs::wholeWordBit
        std::string_view text;
    };

    // 20 or 16 where a spelling `leads` the name, else 14 or 10, as it may be a whole word
    // there or not.
    template <typename Leads>
    int most(size_t w, uint16_t words, const Leads& leads) const {
        int best = 0;
        for (size_t k = w == 0 ? 0 : ends_[w - 1]; k < ends_[w]; ++k) {
            const Spelling& s = spellings_[k];
            const bool whole = s.wholeBit == 0 || (words & s.wholeBit) != 0;
            best = std::max(best, (leads(s) ? 16 : 10) + (whole ? 4 : 0));
        }
        return best;
    }

    std::vector<Spelling> spellings_;  // word after word
    std::vector<size_t> ends_;         // where each word's spellings end
};

// The most a word missing from the file name scores: at the start of a tag or DJ-library title.
constexpr int bestElsewhere = 20 / 2 + 1;

class BlockScan {
public:
    BlockScan(const ScanQuery& query, const WordBounds& bounds, const SearchKeys& keys, const BoostTable& boosts,
              TopRows& out)
        : q_(query), bounds_(bounds), keys_(keys), boosts_(boosts), out_(out) {}

    // Tracks with a comment, for queries with comment words: only they can match.
    void commented(size_t first, size_t end) {
        const auto& list = keys_.commented();
        auto k = std::lower_bound(list.begin(), list.end(), first) - list.begin();
        for (; k < static_cast<std::ptrdiff_t>(list.size()) && list[k] < end; ++k) {
            evaluate(list[k], keys_.comment(static_cast<size_t>(k)));
        }
    }

    // Track by track, for a common driver word: most tracks fail the cheap tests, so their
    // bytes are never looked at; those that pass are looked at a few at a time, their first
    // key bytes fetched ahead, so the waits for memory overlap. `among` lists the tracks to
    // look at, else all.
    void eachTrack(const PatternScan& scan, const uint32_t* among, size_t first, size_t end) {
        const char* base = keys_.bytes();
        std::array<uint32_t, 8> passed;
        size_t count = 0;
        const auto lookAtPassed = [&] {
            for (size_t i = 0; i < count; ++i) {
                const size_t to = keys_.trackStart(passed[i] + 1);
                if (scan.find(base, keys_.trackStart(passed[i]), to) < to) evaluate(passed[i], {});
            }
            count = 0;
        };
        for (size_t k = first; k < end; ++k) {
            const size_t t = among ? among[k] : k;
            if (!mayKeepUnread(t) && boosts_.at(t) <= 0) continue;
            __builtin_prefetch(base + keys_.trackStart(t));
            passed[count++] = static_cast<uint32_t>(t);
            if (count == passed.size()) lookAtPassed();
        }
        lookAtPassed();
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

    ScanRow rowOf(size_t t, std::string_view name) const {
        ScanRow row;
        row.len = static_cast<int64_t>(name.size());
        row.idx = static_cast<int64_t>(t);
        row.rank = q_.preferQuality ? keys_.nameFacts(t).rank : 0;
        row.promoted = boosts_.at(t);
        return row;
    }

    // The filters are looked up last, only for a row that would be kept: most are not.
    void evaluate(size_t t, std::string_view comment) {
        const std::string_view name = keys_.name(t);
        ScanRow row = rowOf(t, name);
        if (!q_.noteTokens.empty() && !scoreComment(comment, row)) return;
        if (row.promoted <= 0 && !mayKeepRead(row, name)) return;
        if (!scoreWords(t, name, row)) return;
        out_.offer(row, [&] {
            return passesFilters(t) &&
                   (q_.blocked.empty() || !ExcludedWords::isBlocked(name, keys_.key(t, SearchKeys::Folder),
                                                                    keys_.key(t, SearchKeys::Tag),
                                                                    keys_.key(t, SearchKeys::Library), q_.blocked));
        });
    }

    // With quality first and the bar in the file-name tier, a lower rank can never reach it: the
    // test that rules out most tracks, on one number.
    int32_t lowestRank() const {
        const ScanRow* bar = out_.bar();
        return q_.preferQuality && bar && bar->tier == 1 ? bar->rank : 0;
    }

    // Whether the track's best row could still be kept, judged from its name's facts alone
    // (quality, length, letter pairs, first bytes, whole words), so most tracks are ruled out
    // before a byte of their keys is loaded.
    bool mayKeepUnread(size_t t) const {
        const SearchKeys::NameFacts& name = keys_.nameFacts(t);
        if (name.rank < lowestRank()) return false;
        ScanRow row;
        row.len = name.length;  // never more than the real length, so never a worse bound
        row.idx = static_cast<int64_t>(t);
        row.rank = q_.preferQuality ? name.rank : 0;
        if (!out_.mayKeep(atMost(row, 0))) return false;
        const uint64_t missing = bounds_.missing(name.pairs);
        if (missing != 0 && !out_.mayKeep(atMost(row, missing))) return false;
        return out_.mayKeep(atBest(row, missing, [&](size_t w) { return bounds_.mostIn(w, name); }));
    }

    // Once its keys were read, its name's first bytes are at hand.
    bool mayKeepRead(const ScanRow& row, std::string_view name) const {
        const SearchKeys::NameFacts& facts = keys_.nameFacts(static_cast<size_t>(row.idx));
        return out_.mayKeep(atBest(row, bounds_.missing(facts.pairs), [&](size_t w) { return bounds_.mostIn(w, facts, name); }));
    }

    // A bound on the track's row: a word its file name lacks scoring what a tag allows (tier 0),
    // every other word 20.
    ScanRow atMost(ScanRow row, uint64_t missing) const {
        const auto words = static_cast<int64_t>(q_.tokens.size());
        row.score += 20 * words - (20 - bestElsewhere) * std::popcount(missing) + (words >= 2 ? 2 : 0);
        row.tier = missing ? 0 : 1;
        return row;
    }

    // The same with each word in the name scoring the `most` its place and form there allow.
    template <typename Most>
    ScanRow atBest(ScanRow row, uint64_t missing, const Most& most) const {
        for (size_t w = 0; w < q_.tokens.size(); ++w) {
            if (w < 64 && (missing >> w & 1)) row.score += bestElsewhere;
            else row.score += most(w);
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
    const WordBounds& bounds_;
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
    const std::optional<Driver> driver = byWords ? std::optional(driverOf(query, keys, narrowing, among)) : std::nullopt;

    // A driver held by a tenth of the tracks or more is dense: its tracks are ruled out by their
    // name's facts before their bytes are read, so its hits are not known, nor kept.
    const bool dense = driver && driver->share >= 0.1;
    const bool noting = driver && narrowing && !dense;

    // Each worker keeps its own best rows over all the blocks it takes, so the bar a row
    // must pass rises early; blocks are handed out one at a time.
    const size_t units = among ? among->size() : n;
    const size_t unit = among ? narrowedBlockSize : blockSize;
    const size_t blocks = (units + unit - 1) / unit;
    const size_t workers = std::min<size_t>(blocks, scanThreads());
    std::vector<TopRows> found(workers, TopRows(keep, order));
    std::vector<std::vector<uint32_t>> hits(noting ? blocks : 0);
    const WordBounds bounds(query.tokens);
    std::atomic<size_t> nextBlock{0};
    std::atomic<bool> abandoned{false};
    auto work = [&](size_t w) {
        for (size_t b = nextBlock++; b < blocks && !abandoned.load(std::memory_order_relaxed); b = nextBlock++) {
            if (b > 0 && !stillCurrent()) {
                abandoned = true;
                return;
            }
            BlockScan scan(query, bounds, keys, boosts, found[w]);
            const size_t first = b * unit, end = std::min(units, first + unit);
            std::vector<uint32_t>* noted = noting ? &hits[b] : nullptr;
            if (driver && dense) scan.eachTrack(driver->scan, among ? among->data() : nullptr, first, end);
            else if (among) scan.matchingAmong(driver->scan, among->data() + first, among->data() + end, noted);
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
