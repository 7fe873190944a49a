#pragma once
// Scores one query token against one folded key: the whole first word (20), the start of
// the key (16), a later whole word (14), the start of a later word (10), or inside a word
// (3, tokens of three bytes or more). Byte comparisons on borrowed views only: these run
// in the innermost loop of every search, so they allocate and copy nothing.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "main/index/Fold.h"

namespace cratel {

struct MatchResult {
    int score = 0;
    int64_t position = -1;  // byte offset of the counted occurrence, -1 when none

    bool operator==(const MatchResult&) const = default;
};

// The best score over all occurrences, and the earliest occurrence that reaches it.
inline MatchResult matchToken(std::string_view token, std::string_view key) {
    const size_t m = token.size();
    if (m == 0 || m > key.size()) return {};
    const char* k = key.data();
    const size_t lastStart = key.size() - m;
    MatchResult best;
    for (size_t j = 0; j <= lastStart; ++j) {
        const void* hit = std::memchr(k + j, token[0], lastStart - j + 1);
        if (!hit) break;
        j = static_cast<size_t>(static_cast<const char*>(hit) - k);
        if (m > 1 && k[j + 1] != token[1]) continue;
        if (m > 2 && std::memcmp(k + j + 2, token.data() + 2, m - 2) != 0) continue;
        if (j > 0 && isWordChar(static_cast<uint8_t>(k[j - 1]))) {
            // Inside a word: counts only for longer tokens and never beats a word start.
            if (best.score == 0 && m >= 3) best = {3, static_cast<int64_t>(j)};
            continue;
        }
        int s = j == 0 ? 16 : 10;
        if (j + m == key.size() || !isWordChar(static_cast<uint8_t>(k[j + m]))) s |= 4;
        if (s > best.score) best = {s, static_cast<int64_t>(j)};
        // 16 and 20 occur only at offset 0, so a 14 or more can no longer be beaten.
        if (s >= 14) return best;
    }
    return best;
}

// The best of several spellings; the earliest alternative wins ties.
inline MatchResult matchAny(const std::vector<std::string>& alternatives, std::string_view key) {
    if (alternatives.size() == 1) return matchToken(alternatives.front(), key);
    MatchResult best;
    for (const std::string& alternative : alternatives) {
        const MatchResult r = matchToken(alternative, key);
        if (r.score > best.score) best = r;
    }
    return best;
}

}  // namespace cratel
