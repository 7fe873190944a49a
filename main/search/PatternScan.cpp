#include "main/search/PatternScan.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "main/search/Matching.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cratel {

namespace {
// How far from the anchor pair the third byte may lie: within the key block's padding.
constexpr size_t maxReach = SearchKeys::padding - 16;

double totalBytes(const SearchKeys::Stats& stats) {
    double total = 0;
    for (uint32_t c : stats.bytes) total += c;
    return total;
}
}  // namespace

PatternScan::PatternScan(std::vector<Pattern> patterns, const SearchKeys::Stats& stats) {
    for (Pattern& p : withoutRedundant(std::move(patterns))) choose(std::move(p), stats);
    for (const Entry& e : entries_) anyAfterSeparator_ |= e.anchor.afterSeparator;
    prepare();
}

// A pattern that holds another one (found anywhere) can only occur where that one does.
std::vector<PatternScan::Pattern> PatternScan::withoutRedundant(std::vector<Pattern> patterns) {
    std::erase_if(patterns, [](const Pattern& p) { return p.bytes.empty(); });
    std::stable_sort(patterns.begin(), patterns.end(),
                     [](const Pattern& a, const Pattern& b) { return a.bytes.size() < b.bytes.size(); });
    std::vector<Pattern> kept;
    for (Pattern& p : patterns) {
        const bool covered = std::any_of(kept.begin(), kept.end(), [&](const Pattern& k) {
            return (!k.wordStart && p.bytes.find(k.bytes) != std::string::npos) ||
                   (k.bytes == p.bytes && k.wordStart == p.wordStart);
        });
        if (!covered) kept.push_back(std::move(p));
    }
    return kept;
}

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
        const double startShare = (stats.wordStarts[at(0)] + 1.0) / (stats.bytes[at(0)] + 1.0);
        hits = (len > 1 ? stats.pair(at(0), at(1)) : stats.bytes[at(0)]) * startShare;
    } else if (len == 1) {
        anchor = {.first = at(0)};
        hits = stats.bytes[at(0)];
    } else {
        for (size_t k = 1; k + 1 < len; ++k) {
            if (stats.pair(at(k), at(k + 1)) < stats.pair(at(anchorAt), at(anchorAt + 1))) anchorAt = k;
        }
        anchor = {.first = at(anchorAt), .second = at(anchorAt + 1), .pair = true};
        hits = stats.pair(anchor.first, anchor.second);
        // A third byte, the least common of the others within reach of the loads.
        std::optional<size_t> third;
        for (size_t k = 0; k < len; ++k) {
            const bool inPair = k == anchorAt || k == anchorAt + 1;
            const bool inReach = k + maxReach >= anchorAt && k <= anchorAt + maxReach;
            if (!inPair && inReach && (!third || stats.bytes[at(k)] < stats.bytes[at(*third)])) third = k;
        }
        if (third) {
            anchor.triple = true;
            anchor.third = at(*third);
            anchor.thirdAt = static_cast<int>(*third) - static_cast<int>(anchorAt);
            hits *= (stats.bytes[anchor.third] + 1.0) / (totalBytes(stats) + 1.0);
        }
    }
    estimate_ += hits + 1;
    entries_.push_back(Entry{std::move(pattern.bytes), anchorAt, pattern.wordStart, anchor});
}

#if defined(__SSE2__)
namespace {
__m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i splat(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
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
        v->anySecond.push_back({e.anchor.pair ? _mm_setzero_si128() : _mm_set1_epi8(-1)});
        v->third.push_back({splat(e.anchor.third)});
        v->anyThird.push_back({e.anchor.triple ? _mm_setzero_si128() : _mm_set1_epi8(-1)});
        v->thirdAt.push_back(e.anchor.thirdAt);
        v->afterSeparator.push_back({e.anchor.afterSeparator ? _mm_set1_epi8(-1) : _mm_setzero_si128()});
    }
    vectors_ = std::move(v);
}

size_t PatternScan::find(const char* base, size_t from, size_t to) const {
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
struct PatternScan::Vectors {};
void PatternScan::prepare() {}

size_t PatternScan::find(const char* base, size_t from, size_t to) const {
    const auto* b = reinterpret_cast<const uint8_t*>(base);
    for (size_t pos = from; pos < to; ++pos) {
        for (const Entry& e : entries_) {
            const Anchor& a = e.anchor;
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

size_t PatternScan::verify(const uint8_t* base, size_t anchorPos, size_t from, size_t to) const {
    for (const Entry& e : entries_) {
        if (anchorPos < from + e.anchorAt) continue;
        const size_t start = anchorPos - e.anchorAt;
        if (start + e.bytes.size() > to) continue;
        const auto* at = reinterpret_cast<const char*>(base + start);
        if (!std::equal(e.bytes.begin(), e.bytes.end(), at)) continue;
        if (e.wordStart && isWordChar(base[start - 1])) continue;
        return start;
    }
    return to;
}

}  // namespace cratel
