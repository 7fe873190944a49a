/*
 * Rows gather unsorted; trim cuts them by partial selection and sets the bar for later offers.
 * best and boosted move their lists out, so they come after the last absorb.
 */
#include "main/search/TopRows.h"

#include <algorithm>
#include <limits>

namespace cratel {

TopRows::TopRows(size_t keep, RowOrder order) : keep_(std::max<size_t>(keep, 1)), order_(order) {
    const size_t most = std::numeric_limits<size_t>::max();
    // Trimming at twice keep_ (400 for 200, but 256 for 50) spreads the selection cost over many
    // arrivals; the first test keeps the doubling from overflowing.
    trimAt_ = keep_ > most / 4 ? most : std::max<size_t>(2 * keep_, 256);
}

void TopRows::trim() {
    if (rows_.size() <= keep_) return;
    // Leaves the keep_-th best row at index keep_ - 1, so back() after the resize is the worst one
    // kept.
    std::nth_element(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(keep_ - 1), rows_.end(), order_);
    rows_.resize(keep_);
    bar_ = rows_.back();
    haveBar_ = true;
}

void TopRows::absorb(TopRows&& other) {
    rows_.insert(rows_.end(), other.rows_.begin(), other.rows_.end());
    boosted_.insert(boosted_.end(), other.boosted_.begin(), other.boosted_.end());
    other.rows_.clear();
    other.boosted_.clear();
}

std::vector<ScanRow> TopRows::best() {
    trim();
    std::sort(rows_.begin(), rows_.end(), order_);
    return std::move(rows_);
}

std::vector<ScanRow> TopRows::boosted() {
    const RowOrder order = order_;
    std::sort(boosted_.begin(), boosted_.end(), [order](const ScanRow& a, const ScanRow& b) {
        if (a.promoted != b.promoted) return a.promoted > b.promoted;
        return order(a, b);
    });
    return std::move(boosted_);
}

}  // namespace cratel
