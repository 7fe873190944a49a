#pragma once
// The engine's main queue on Qt's event loop: work posted from any thread runs on the GUI
// thread, delayed work on precise single-shot timers. Once the application is about to quit,
// new work is dropped so that nothing reaches objects that are being torn down.
#include <QObject>
#include <atomic>

#include "platform/dispatch/Queue.h"

class QCoreApplication;

namespace cratel::qtdispatch {

class QtMainQueue final : public QObject, public dispatch::Queue {
    Q_OBJECT
public:
    // Lives on the application's thread. Install it with dispatch::setMainQueue before any
    // engine object is touched; it uninstalls itself when destroyed.
    explicit QtMainQueue(QCoreApplication& app);
    ~QtMainQueue() override;

    void async(dispatch::Task task) override;
    dispatch::WorkItem asyncAfter(dispatch::Duration delay, dispatch::Task task) override;
    bool isCurrent() const override;
    const std::string& label() const override { return label_; }
    dispatch::Clock& clock() const override { return dispatch::Clock::system(); }

    bool stopped() const { return stopped_.load(); }

private:
    void runUnlessStopped(const dispatch::Task& task) const;

    std::string label_ = "main";
    std::atomic<bool> stopped_{false};
};

}  // namespace cratel::qtdispatch
