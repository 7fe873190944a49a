#pragma once
// A handle on scheduled work that can be cancelled before it runs.
#include <atomic>
#include <memory>

namespace cratel::dispatch {

class WorkItem {
public:
    WorkItem() = default;
    static WorkItem make() { return WorkItem(std::make_shared<std::atomic<bool>>(false)); }

    // Work not yet started will not run; work already running is not interrupted.
    void cancel() const {
        if (flag_) flag_->store(true);
    }
    bool isCancelled() const { return flag_ && flag_->load(); }
    bool isValid() const { return flag_ != nullptr; }

private:
    explicit WorkItem(std::shared_ptr<std::atomic<bool>> f) : flag_(std::move(f)) {}
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace cratel::dispatch
