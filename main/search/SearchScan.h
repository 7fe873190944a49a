#pragma once
// One search over one snapshot: filters, scores and orders every track, then puts up to
// three learned or starred matches on top and cuts the list to the limit. A cheap pattern
// scan over the key bytes picks the tracks worth scoring, the tracks are split into blocks
// scanned on all cores, and only the best rows are kept; the results are exactly those of
// scoring every track in order and sorting them all.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "main/core/Formats.h"
#include "main/search/ExcludedWords.h"
#include "main/search/Learning.h"
#include "main/search/SearchResult.h"

namespace cratel {

class BoostTable;
class IndexSnapshot;
class ScanNarrowing;

struct ScanQuery {
    std::vector<Alternatives> tokens;     // query words, in typed order
    std::vector<std::string> noteTokens;  // comment words
    std::array<bool, Formats::count> enabled{};
    int64_t minSize = 0;
    std::vector<ExcludedWords::Phrase> blocked;
    bool preferQuality = false;
    int64_t limit = std::numeric_limits<int64_t>::max();
};

namespace SearchScan {

// Learned or starred rows placed on top.
inline constexpr size_t slots = Learning::slots;
// Tracks per block: the unit of work of one core, and how often a superseded scan notices.
inline constexpr size_t blockSize = 4096;
// Kept tracks per block when a narrowing applies: each is looked at, so blocks are smaller.
inline constexpr size_t narrowedBlockSize = 1024;

// The results, or nothing when `stillCurrent` answered false at a block boundary. With a
// `narrowing` (kept for one snapshot only), the scan looks only at the tracks it kept when
// they hold every match, and leaves it the tracks this query's driving word was found in.
std::optional<std::vector<SearchResult>> run(const ScanQuery& query, const IndexSnapshot& snapshot,
                                             const BoostTable& boosts, const std::function<bool()>& stillCurrent,
                                             ScanNarrowing* narrowing = nullptr);

}  // namespace SearchScan
}  // namespace cratel
