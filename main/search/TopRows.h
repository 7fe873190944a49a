#pragma once
// Keeps the best rows of a scan without sorting every match: rows that cannot reach the
// first `keep` are dropped on arrival, and the kept ones are trimmed now and then. Rows of
// learned or starred tracks are all kept aside as well, since any of them may take a slot
// on top.
#include <cstddef>
#include <vector>

#include "main/search/ScanRow.h"

namespace cratel {

class TopRows {
public:
    TopRows(size_t keep, RowOrder order);

    // `passes` (the excluded-word test) runs only for rows that would be kept.
    template <typename Passes>
    void offer(const ScanRow& row, Passes&& passes) {
        const bool contender = !haveBar_ || order_(row, bar_);
        const bool boosted = row.promoted > 0;
        if ((!contender && !boosted) || !passes()) return;
        if (boosted) boosted_.push_back(row);
        if (contender) {
            rows_.push_back(row);
            if (rows_.size() >= trimAt_) trim();
        }
    }

    // False when a row can no longer be kept, so neither can any row it is at least as good as.
    bool mayKeep(const ScanRow& atBest) const { return !haveBar_ || order_(atBest, bar_); }

    // The worst row kept at the last trim, if any: a row must beat it to be kept.
    const ScanRow* bar() const { return haveBar_ ? &bar_ : nullptr; }

    // Takes in the rows another collector kept.
    void absorb(TopRows&& other);

    // The first `keep` rows, in order.
    std::vector<ScanRow> best();
    // The rows with a promotion time, most recent promotion first, ties in row order.
    std::vector<ScanRow> boosted();

private:
    void trim();

    size_t keep_;
    size_t trimAt_;
    RowOrder order_;
    std::vector<ScanRow> rows_;
    std::vector<ScanRow> boosted_;
    ScanRow bar_;  // the worst row kept at the last trim
    bool haveBar_ = false;
};

}  // namespace cratel
