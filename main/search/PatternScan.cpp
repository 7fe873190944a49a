#include "main/search/PatternScan.h"

#include <algorithm>
#include <cstring>

#include "main/search/Matching.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cratel {

PatternScan::PatternScan(std::vector<Pattern> patterns, const SearchKeys::Stats& stats) {
    for (Pattern& p : withoutRedundant(std::move(patterns))) choose(std::move(p), stats);
    for (const Entry& e : entries_) anyAfterSeparator_ |= e.anchor.afterSeparator;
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
    Entry e{std::move(pattern.bytes), 0, pattern.wordStart, {}};
    const auto* b = reinterpret_cast<const uint8_t*>(e.bytes.data());
    const size_t len = e.bytes.size();
    double hits;
    if (e.wordStart) {
        // Anchored at the word start itself, so the separator test filters too.
        e.anchor = {b[0], len > 1 ? b[1] : uint8_t{0}, len > 1, true};
        const double startShare = (stats.wordStarts[b[0]] + 1.0) / (stats.bytes[b[0]] + 1.0);
        hits = (len > 1 ? stats.pair(b[0], b[1]) : stats.bytes[b[0]]) * startShare;
    } else if (len == 1) {
        e.anchor = {b[0], 0, false, false};
        hits = stats.bytes[b[0]];
    } else {
        size_t best = 0;
        for (size_t k = 1; k + 1 < len; ++k) {
            if (stats.pair(b[k], b[k + 1]) < stats.pair(b[best], b[best + 1])) best = k;
        }
        e.anchorAt = best;
        e.anchor = {b[best], b[best + 1], true, false};
        hits = stats.pair(b[best], b[best + 1]);
    }
    estimate_ += hits + 1;
    entries_.push_back(std::move(e));
}

#if defined(__SSE2__)
namespace {
__m128i wordBytes(__m128i v) {
    const __m128i nonAscii = _mm_cmplt_epi8(v, _mm_setzero_si128());
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
    return _mm_or_si128(nonAscii, _mm_or_si128(digit, lower));
}
}  // namespace

// Bit k set: some anchor matches at p + k.
uint32_t PatternScan::hitsAt(const uint8_t* p) const {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i inWord = anyAfterSeparator_ ? wordBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1)))
                                              : _mm_setzero_si128();
    __m128i any = _mm_setzero_si128();
    for (const Entry& e : entries_) {
        __m128i m = _mm_cmpeq_epi8(here, _mm_set1_epi8(static_cast<char>(e.anchor.first)));
        if (e.anchor.pair) m = _mm_and_si128(m, _mm_cmpeq_epi8(next, _mm_set1_epi8(static_cast<char>(e.anchor.second))));
        if (e.anchor.afterSeparator) m = _mm_andnot_si128(inWord, m);
        any = _mm_or_si128(any, m);
    }
    return static_cast<uint32_t>(_mm_movemask_epi8(any));
}
#else
uint32_t PatternScan::hitsAt(const uint8_t* p) const {
    uint32_t mask = 0;
    for (int k = 0; k < 16; ++k) {
        for (const Entry& e : entries_) {
            if (p[k] != e.anchor.first) continue;
            if (e.anchor.pair && p[k + 1] != e.anchor.second) continue;
            if (e.anchor.afterSeparator && isWordChar(p[k - 1])) continue;
            mask |= 1u << k;
        }
    }
    return mask;
}
#endif

size_t PatternScan::verify(const uint8_t* base, size_t anchorPos, size_t from, size_t to) const {
    for (const Entry& e : entries_) {
        if (anchorPos < from + e.anchorAt) continue;
        const size_t start = anchorPos - e.anchorAt;
        if (start + e.bytes.size() > to) continue;
        if (std::memcmp(base + start, e.bytes.data(), e.bytes.size()) != 0) continue;
        if (e.wordStart && isWordChar(base[start - 1])) continue;
        return start;
    }
    return to;
}

size_t PatternScan::find(const char* base, size_t from, size_t to) const {
    const auto* b = reinterpret_cast<const uint8_t*>(base);
    if (entries_.empty()) return to;
    for (size_t q = from; q < to; q += 16) {
        for (uint32_t mask = hitsAt(b + q); mask != 0; mask &= mask - 1) {
            const size_t pos = q + static_cast<size_t>(__builtin_ctz(mask));
            if (pos >= to) return to;
            const size_t start = verify(b, pos, from, to);
            if (start < to) return start;
        }
    }
    return to;
}

}  // namespace cratel
