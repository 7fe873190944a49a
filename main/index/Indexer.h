#pragma once
// The background index of audio files. (Interface outline; the full indexer replaces it.)
#include <mutex>
#include <string>

#include "main/index/IndexSnapshot.h"

namespace cratel {

class Indexer {
public:
    static Indexer& shared();

    // The current snapshot; safe from any thread.
    SnapshotPtr snapshot() const;

    // The DJ-library maps changed: publish a new snapshot with them. Any thread.
    void libraryChanged();
    // Reads one file again (after a tag repair). Main thread.
    void retag(const std::string& path);
    // Queues a full rescan. Main thread.
    void rescan();

private:
    mutable std::mutex snapshotMutex_;
    SnapshotPtr snapshot_ = IndexSnapshot::empty();
};

}  // namespace cratel
