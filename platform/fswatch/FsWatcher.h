#pragma once
// A recursive watch over folder trees that hands batches of changes to a queue.
#include <functional>
#include <string>
#include <vector>

#include "platform/dispatch/Queue.h"
#include "platform/fswatch/FsEvent.h"

namespace cratel::fswatch {

class FsWatcher {
public:
    struct Options {
        // Each root is watched with everything below it that `enterFolder` accepts. A root
        // that is a symbolic link is followed; links below a root are not.
        std::vector<std::string> roots;
        // Called on the watcher's own thread with a folder's full path.
        std::function<bool(const std::string& folder)> enterFolder;
        dispatch::Queue* deliverOn = nullptr;
        std::function<void(FsBatch)> onBatch;
        // Called once on `deliverOn` when every folder there at the start is watched (or found
        // unwatchable: see isPartial). A change made before then may go unreported.
        std::function<void()> onReady;
        // Events are gathered for this long after the first one of a batch.
        dispatch::Duration latency = dispatch::seconds(1.0);
    };

    virtual ~FsWatcher() = default;
    // Replaces any running watch; reports only what happens from now on.
    virtual void start(Options options) = 0;
    virtual void stop() = 0;
    // True when some wanted folders could not be watched (watch limit reached): changes
    // there go unseen until the next full scan.
    virtual bool isPartial() const = 0;
};

}  // namespace cratel::fswatch
