/*
 * Searches a range of key bytes for an occurrence of one of several patterns. The constructor
 * drops redundant patterns, and choose() gives each remaining one an anchor, a few bytes that the
 * statistics call rare; prepare() lays the anchors out for vector comparison. find() tests the
 * anchors at many positions a step and passes candidates to verify(), which compares the whole
 * pattern. The loops also read bytes before and after the range, so the range must lie inside a
 * block with readable padding.
 */
#include "main/search/PatternScan.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "main/search/Matching.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace cratel {

namespace {
// How far from the anchor pair the third byte may lie: within the key block's padding for
// 32-byte loads.
constexpr size_t maxReach = SearchKeys::padding - 32;

// Summed as a double so that the 32-bit counts cannot overflow.
double totalBytes(const SearchKeys::Stats& stats) {
    double total = 0;
    for (uint32_t c : stats.bytes) total += c;
    return total;
}
}  // namespace

PatternScan::PatternScan(std::vector<Pattern> patterns, const SearchKeys::Stats& stats) {
    for (Pattern& p : withoutRedundant(std::move(patterns))) choose(std::move(p), stats);
    // Both this flag and prepare() are derived from entries_, so they have to follow the last
    // choose().
    for (const Entry& e : entries_) anyAfterSeparator_ |= e.anchor.afterSeparator;
    prepare();
}

// A pattern that holds another one (found anywhere) can only occur where that one does.
std::vector<PatternScan::Pattern> PatternScan::withoutRedundant(std::vector<Pattern> patterns) {
    // An empty pattern has no byte to anchor on, and as a kept pattern it would count as held by
    // all the others.
    std::erase_if(patterns, [](const Pattern& p) { return p.bytes.empty(); });
    // Shortest first, so that whatever could cover a pattern is already in `kept` when its turn
    // comes. With "mix" allowed anywhere, "remix" is dropped, because each hit on it is a hit on
    // "mix" as well.
    std::stable_sort(patterns.begin(), patterns.end(),
                     [](const Pattern& a, const Pattern& b) { return a.bytes.size() < b.bytes.size(); });
    std::vector<Pattern> kept;
    for (Pattern& p : patterns) {
        // A word-start pattern covers nothing but its exact duplicate: "mix" at a word start does
        // not occur in "remix".
        const bool covered = std::any_of(kept.begin(), kept.end(), [&](const Pattern& k) {
            return (!k.wordStart && p.bytes.find(k.bytes) != std::string::npos) ||
                   (k.bytes == p.bytes && k.wordStart == p.wordStart);
        });
        if (!covered) kept.push_back(std::move(p));
    }
    return kept;
}

// Picks the bytes to scan for and adds the expected number of false and true candidates to
// estimate_. A rarer anchor means fewer calls of verify().
void PatternScan::choose(Pattern pattern, const SearchKeys::Stats& stats) {
    const std::string& bytes = pattern.bytes;
    const auto at = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    const size_t len = bytes.size();
    Anchor anchor;
    size_t anchorAt = 0;
    double hits;
    if (pattern.wordStart) {
        // Anchored at the word start itself, so the separator test filters too.
        anchor = {.first = at(0), .second = len > 1 ? at(1) : uint8_t{0}, .pair = len > 1, .afterSeparator = true};
        // The share of this byte's occurrences that begin a word; adding one avoids a division by
        // zero for an absent byte. With 99 word starts among 999 occurrences it is 100 / 1000 =
        // 0.1, so a pair seen 50 times is expected to give 5 hits.
        const double startShare = (stats.wordStarts[at(0)] + 1.0) / (stats.bytes[at(0)] + 1.0);
        hits = (len > 1 ? stats.pair(at(0), at(1)) : stats.bytes[at(0)]) * startShare;
    } else if (len == 1) {
        anchor = {.first = at(0)};
        hits = stats.bytes[at(0)];
    } else {
        // Looks for the rarest neighbouring pair, the earlier one on a tie. If "mi" occurs 40
        // times and "ix" 5 times, "mix" is anchored at offset 1. A two-byte pattern skips the loop
        // and keeps offset 0.
        for (size_t k = 1; k + 1 < len; ++k) {
            if (stats.pair(at(k), at(k + 1)) < stats.pair(at(anchorAt), at(anchorAt + 1))) anchorAt = k;
        }
        anchor = {.first = at(anchorAt), .second = at(anchorAt + 1), .pair = true};
        hits = stats.pair(anchor.first, anchor.second);
        // A third byte, the least common of the others within reach of the loads.
        std::optional<size_t> third;
        for (size_t k = 0; k < len; ++k) {
            const bool inPair = k == anchorAt || k == anchorAt + 1;
            // Written as sums because the offsets are unsigned and anchorAt - k would wrap for a
            // byte after the pair.
            const bool inReach = k + maxReach >= anchorAt && k <= anchorAt + maxReach;
            if (!inPair && inReach && (!third || stats.bytes[at(k)] < stats.bytes[at(*third)])) third = k;
        }
        if (third) {
            anchor.triple = true;
            anchor.third = at(*third);
            // Relative to the pair and negative when the third byte comes before it: for "mix"
            // anchored at 1, the "m" is at -1.
            anchor.thirdAt = static_cast<int>(*third) - static_cast<int>(anchorAt);
            // Treats the third byte as independent of the pair: 99 occurrences among 9999 bytes
            // scale the hits by 100 / 10000 = 0.01.
            hits *= (stats.bytes[anchor.third] + 1.0) / (totalBytes(stats) + 1.0);
        }
    }
    estimate_ += hits + 1;
    // `bytes` refers to pattern.bytes, so this move must stay after its last use.
    entries_.push_back(Entry{std::move(pattern.bytes), anchorAt, pattern.wordStart, anchor});
}

#if defined(__SSE2__)
namespace {
__m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i splat(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
// Marks non-ASCII bytes, digits and lower-case letters. The comparisons are signed, so bytes from
// 0x80 up are negative and caught by the first test. The result must not mark a byte that
// isWordChar() rejects, or word starts after it would be missed; the opposite error costs just a
// call of verify(), which checks again.
__m128i wordBytes(__m128i x) {
    const __m128i nonAscii = _mm_cmplt_epi8(x, _mm_setzero_si128());
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, splat('0' - 1)), _mm_cmplt_epi8(x, splat('9' + 1)));
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(x, splat('a' - 1)), _mm_cmplt_epi8(x, splat('z' + 1)));
    return _mm_or_si128(nonAscii, _mm_or_si128(digit, lower));
}
}  // namespace

// Per anchor, broadcast: its first, second and third bytes; all bits where it has no second
// or no third byte; all bits when the byte before must be a separator.
struct PatternScan::Vectors {
    struct Lane {
        __m128i v;
    };
    std::vector<Lane> first, second, anySecond, third, anyThird, afterSeparator;
    std::vector<std::ptrdiff_t> thirdAt;
};

void PatternScan::prepare() {
    auto v = std::make_shared<Vectors>();
    for (const Entry& e : entries_) {
        v->first.push_back({splat(e.anchor.first)});
        v->second.push_back({splat(e.anchor.second)});
        // All ones make the second-byte test pass whatever the next byte is, so a one-byte anchor
        // can share the loop with the pairs.
        v->anySecond.push_back({e.anchor.pair ? _mm_setzero_si128() : _mm_set1_epi8(-1)});
        v->third.push_back({splat(e.anchor.third)});
        v->anyThird.push_back({e.anchor.triple ? _mm_setzero_si128() : _mm_set1_epi8(-1)});
        v->thirdAt.push_back(e.anchor.thirdAt);
        v->afterSeparator.push_back({e.anchor.afterSeparator ? _mm_set1_epi8(-1) : _mm_setzero_si128()});
    }
    vectors_ = std::move(v);
}

bool PatternScan::hasWide() {
    // Asked once, at run time: findWide() is compiled for AVX2 on its own, and running it on a
    // processor without AVX2 would be an illegal instruction.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

size_t PatternScan::find(const char* base, size_t from, size_t to) const {
    return hasWide() ? findWide(base, from, to) : findNarrow(base, from, to);
}

size_t PatternScan::find(bool wide, const char* base, size_t from, size_t to) const {
    // `wide` is a request: without AVX2 the narrow loop runs even when it is true.
    return wide && hasWide() ? findWide(base, from, to) : findNarrow(base, from, to);
}

// The sixteen-byte loop below, 32 positions a step. The anchors are few (one per spelling),
// so widening them each step costs less than keeping a second copy.
__attribute__((target("avx2"))) size_t PatternScan::findWide(const char* base, size_t from, size_t to) const {
    const auto* b = reinterpret_cast<const uint8_t*>(base);
    const size_t count = entries_.size();
    // Returning `to` means no match. It cannot be a real start, because verify() demands that a
    // non-empty pattern end by `to`.
    if (count == 0) return to;
    const Vectors& v = *vectors_;
#define CRATEL_LOAD32(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
#define CRATEL_WIDEN(lane) _mm256_broadcastsi128_si256(lane.v)
    const __m256i zero = _mm256_setzero_si256();
    const __m256i belowDigit = _mm256_set1_epi8('0' - 1), aboveDigit = _mm256_set1_epi8('9' + 1);
    const __m256i belowLower = _mm256_set1_epi8('a' - 1), aboveLower = _mm256_set1_epi8('z' + 1);
    // The last step may reach past `to`; such positions are dropped when the mask is read.
    for (size_t q = from; q < to; q += 32) {
        const __m256i here = CRATEL_LOAD32(b + q);
        const __m256i next = CRATEL_LOAD32(b + q + 1);
        __m256i inWord = zero;
        if (anyAfterSeparator_) {
            // Shifted back by one, so lane n describes the byte before position q + n. For q =
            // from this reads the byte before the range.
            const __m256i x = CRATEL_LOAD32(b + q - 1);
            // AVX2 compares signed bytes only for equality and greater-than, so "less than" is
            // written with the operands swapped. Limits one outside the range make it inclusive.
            const __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(x, belowDigit), _mm256_cmpgt_epi8(aboveDigit, x));
            const __m256i lower = _mm256_and_si256(_mm256_cmpgt_epi8(x, belowLower), _mm256_cmpgt_epi8(aboveLower, x));
            inWord = _mm256_or_si256(_mm256_cmpgt_epi8(zero, x), _mm256_or_si256(digit, lower));
        }
        __m256i any = zero;
        for (size_t i = 0; i < count; ++i) {
            __m256i m = _mm256_cmpeq_epi8(here, CRATEL_WIDEN(v.first[i]));
            m = _mm256_and_si256(m, _mm256_or_si256(_mm256_cmpeq_epi8(next, CRATEL_WIDEN(v.second[i])), CRATEL_WIDEN(v.anySecond[i])));
            // This load happens for anchors without a third byte too; anyThird then overrides its
            // result.
            m = _mm256_and_si256(m, _mm256_or_si256(_mm256_cmpeq_epi8(CRATEL_LOAD32(b + q + v.thirdAt[i]), CRATEL_WIDEN(v.third[i])),
                                                    CRATEL_WIDEN(v.anyThird[i])));
            // andnot inverts its first operand: positions preceded by a word byte are cleared, but
            // only for anchors that require a separator.
            m = _mm256_andnot_si256(_mm256_and_si256(inWord, CRATEL_WIDEN(v.afterSeparator[i])), m);
            any = _mm256_or_si256(any, m);
        }
        // Takes the set bits from the lowest up, clearing one each round: mask 0b10100 gives q +
        // 2, then q + 4.
        for (auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(any)); mask != 0; mask &= mask - 1) {
            const size_t pos = q + static_cast<size_t>(__builtin_ctz(mask));
            // Positions rise, so the remaining bits lie beyond the range as well.
            if (pos >= to) return to;
            // `any` merges the anchors and no longer tells which one fired, so verify() tries
            // every pattern. Hits come in order of anchor position; with several patterns the
            // returned start need not be the smallest.
            const size_t start = verify(b, pos, from, to);
            if (start < to) return start;
        }
    }
#undef CRATEL_LOAD32
#undef CRATEL_WIDEN
    return to;
}

size_t PatternScan::findNarrow(const char* base, size_t from, size_t to) const {
    const auto* b = reinterpret_cast<const uint8_t*>(base);
    const size_t count = entries_.size();
    if (count == 0) return to;
    const Vectors::Lane* first = vectors_->first.data();
    const Vectors::Lane* second = vectors_->second.data();
    const Vectors::Lane* anySecond = vectors_->anySecond.data();
    const Vectors::Lane* third = vectors_->third.data();
    const Vectors::Lane* anyThird = vectors_->anyThird.data();
    const std::ptrdiff_t* thirdAt = vectors_->thirdAt.data();
    const Vectors::Lane* afterSeparator = vectors_->afterSeparator.data();
    // Same steps as findWide() with half the width; the two must accept the same positions, since
    // find() picks between them by processor.
    for (size_t q = from; q < to; q += 16) {
        const __m128i here = load(b + q);
        const __m128i next = load(b + q + 1);
        const __m128i inWord = anyAfterSeparator_ ? wordBytes(load(b + q - 1)) : _mm_setzero_si128();
        __m128i any = _mm_setzero_si128();
        for (size_t i = 0; i < count; ++i) {
            __m128i m = _mm_cmpeq_epi8(here, first[i].v);
            m = _mm_and_si128(m, _mm_or_si128(_mm_cmpeq_epi8(next, second[i].v), anySecond[i].v));
            m = _mm_and_si128(m, _mm_or_si128(_mm_cmpeq_epi8(load(b + q + thirdAt[i]), third[i].v), anyThird[i].v));
            m = _mm_andnot_si128(_mm_and_si128(inWord, afterSeparator[i].v), m);
            any = _mm_or_si128(any, m);
        }
        for (auto mask = static_cast<uint32_t>(_mm_movemask_epi8(any)); mask != 0; mask &= mask - 1) {
            const size_t pos = q + static_cast<size_t>(__builtin_ctz(mask));
            if (pos >= to) return to;
            const size_t start = verify(b, pos, from, to);
            if (start < to) return start;
        }
    }
    return to;
}
#else
// Without SSE2 there is nothing to prepare, and each find variant ends in the byte-by-byte
// findNarrow() below.
struct PatternScan::Vectors {};
void PatternScan::prepare() {}
bool PatternScan::hasWide() { return false; }
size_t PatternScan::find(const char* base, size_t from, size_t to) const { return findNarrow(base, from, to); }
size_t PatternScan::find(bool, const char* base, size_t from, size_t to) const { return findNarrow(base, from, to); }
size_t PatternScan::findWide(const char* base, size_t from, size_t to) const { return findNarrow(base, from, to); }

size_t PatternScan::findNarrow(const char* base, size_t from, size_t to) const {
    const auto* b = reinterpret_cast<const uint8_t*>(base);
    for (size_t pos = from; pos < to; ++pos) {
        for (const Entry& e : entries_) {
            const Anchor& a = e.anchor;
            // The neighbouring bytes are read only when the anchor uses them; a word-start anchor
            // at `from` reads the byte before the range.
            if (b[pos] != a.first || (a.pair && b[pos + 1] != a.second) || (a.afterSeparator && isWordChar(b[pos - 1])) ||
                (a.triple && b[static_cast<std::ptrdiff_t>(pos) + a.thirdAt] != a.third)) {
                continue;
            }
            const size_t start = verify(b, pos, from, to);
            if (start < to) return start;
        }
    }
    return to;
}
#endif

// Confirms a candidate by placing each pattern so that its anchor falls on anchorPos and comparing
// all its bytes. Returns the start of the first that fits, or `to`.
size_t PatternScan::verify(const uint8_t* base, size_t anchorPos, size_t from, size_t to) const {
    for (const Entry& e : entries_) {
        // Rejects a pattern that would begin before `from`, and keeps the subtraction from
        // wrapping: with from = 100, "mix" anchored at offset 1 cannot match at anchor position
        // 100.
        if (anchorPos < from + e.anchorAt) continue;
        const size_t start = anchorPos - e.anchorAt;
        if (start + e.bytes.size() > to) continue;
        const auto* at = reinterpret_cast<const char*>(base + start);
        if (!std::equal(e.bytes.begin(), e.bytes.end(), at)) continue;
        // Needed although the loops filter on separators, because another pattern's anchor,
        // without that condition, may have led to this position.
        if (e.wordStart && isWordChar(base[start - 1])) continue;
        return start;
    }
    return to;
}

}  // namespace cratel
