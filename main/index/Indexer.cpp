#include "main/index/Indexer.h"

namespace cratel {

Indexer& Indexer::shared() {
    static Indexer indexer;
    return indexer;
}

SnapshotPtr Indexer::snapshot() const {
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

void Indexer::libraryChanged() {}
void Indexer::retag(const std::string&) {}
void Indexer::rescan() {}

}  // namespace cratel
