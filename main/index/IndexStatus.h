#pragma once
// What the interface shows about the index. Written by the indexer on the main queue only.
#include <chrono>
#include <optional>

#include "main/index/IndexSnapshot.h"
#include "platform/observable/Published.h"

namespace cratel {

class IndexStatus {
public:
    using Date = std::chrono::system_clock::time_point;

    static IndexStatus& shared();

    Signal<> objectWillChange;
    Published<int64_t> count{0};
    Published<bool> scanning{false};
    Published<double> lastScanSeconds{0};
    Published<std::optional<Date>> lastScanDate;
    Published<IndexSnapshot::FormatCounts> formatCounts{IndexSnapshot::FormatCounts{}};

    // Announces the change, then assigns (the order the interface relies on).
    template <typename T, typename V>
    void assign(Published<T>& property, V&& value) {
        objectWillChange.emit();
        property.set(std::forward<V>(value));
    }
};

}  // namespace cratel
