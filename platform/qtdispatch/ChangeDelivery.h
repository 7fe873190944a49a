#pragma once
// Delivers a value's changes to a Qt object for as long as it lives, on the object's thread:
// directly when the value is set there, queued otherwise. The subscription is held by a child
// of the receiver, so it ends with the receiver and no handler has to ask whether it is still there.
#include <QObject>
#include <QThread>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/observable/Signal.h"

namespace cratel {

class ChangeDelivery final : public QObject {
public:
    // `source` is anything with subscribeChanges(handler); `handler` receives the stored value.
    template <typename Source, typename Handler>
    static void connect(Source& source, QObject& receiver, Handler handler) {
        auto* delivery = new ChangeDelivery(receiver);
        delivery->subscription_ = source.subscribeChanges([target = delivery->target_, handler](const auto& value) {
            target->deliver([handler, value] { handler(value); });
        });
    }

    ~ChangeDelivery() override { target_->clear(); }

private:
    // What a handler running on another thread may still reach while the receiver is being
    // destroyed: the delivery, or nothing, decided under a lock the destructor also takes.
    class Target {
    public:
        explicit Target(ChangeDelivery* delivery) : delivery_(delivery) {}
        template <typename Call>
        void deliver(Call call) {
            std::unique_lock lock(mutex_);
            if (!delivery_) return;
            if (QThread::currentThread() != delivery_->thread()) {
                QMetaObject::invokeMethod(delivery_, std::move(call), Qt::QueuedConnection);
                return;
            }
            // On the receiver's own thread nothing else can destroy it meanwhile, and the call
            // itself may (so the lock is not held through it).
            lock.unlock();
            call();
        }
        void clear() {
            std::lock_guard lock(mutex_);
            delivery_ = nullptr;
        }

    private:
        std::mutex mutex_;
        ChangeDelivery* delivery_;
    };

    explicit ChangeDelivery(QObject& receiver) : QObject(&receiver) {}
    std::shared_ptr<Target> target_ = std::make_shared<Target>(this);
    Subscription subscription_;
};

}  // namespace cratel
