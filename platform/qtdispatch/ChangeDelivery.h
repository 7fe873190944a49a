#pragma once
// Delivers a value's changes to a Qt object for as long as it lives, on the object's thread:
// directly when the value is set there, queued otherwise. The subscription is held by a child
// of the receiver, so it ends with the receiver and no handler has to ask whether it is still there.
#include <QObject>
#include <utility>

#include "platform/observable/Signal.h"

namespace cratel {

class ChangeDelivery final : public QObject {
public:
    // `source` is anything with subscribeChanges(handler); `handler` receives the stored value.
    template <typename Source, typename Handler>
    static void connect(Source& source, QObject& receiver, Handler handler) {
        auto* delivery = new ChangeDelivery(receiver);
        delivery->subscription_ = source.subscribeChanges([delivery, handler](const auto& value) {
            QMetaObject::invokeMethod(delivery, [handler, value] { handler(value); }, Qt::AutoConnection);
        });
    }

private:
    explicit ChangeDelivery(QObject& receiver) : QObject(&receiver) {}
    Subscription subscription_;
};

}  // namespace cratel
