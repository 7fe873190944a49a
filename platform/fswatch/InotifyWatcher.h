#pragma once
// The recursive watcher on inotify: one watch per folder, placed by a thread of its own
// (first over the whole trees, which may take seconds on a large disk, then on every folder
// created or moved in, before that folder's event is handed on), events gathered for the
// latency and merged per path.
#include <atomic>
#include <memory>

#include "platform/fswatch/FsWatcher.h"

namespace cratel::fswatch {

class InotifyWatcher final : public FsWatcher {
public:
    InotifyWatcher();
    ~InotifyWatcher() override;

    void start(Options options) override;
    void stop() override;
    bool isPartial() const override;

    // Folders watched now; settles once the first pass over the trees is done.
    size_t watchCount() const;
    // True once the first pass over the trees has placed its watches.
    bool isReady() const;

private:
    class Session;
    std::unique_ptr<Session> session_;
};

}  // namespace cratel::fswatch
