#pragma once
// Steps on the main queue that run only while their object still lives: a later turn, or a
// delay on the queue's clock (which tests move by hand).
#include <QObject>
#include <QPointer>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/WorkItem.h"

namespace cratel::queued {

template <typename T>
void later(T& object, std::type_identity_t<std::function<void(T&)>> step) {
    dispatch::mainQueue().async([self = QPointer<T>(&object), step = std::move(step)] {
        if (self) step(*self);
    });
}

template <typename T>
dispatch::WorkItem after(T& object, double seconds, std::type_identity_t<std::function<void(T&)>> step) {
    return dispatch::mainQueue().asyncAfter(dispatch::seconds(seconds),
                                            [self = QPointer<T>(&object), step = std::move(step)] {
                                                if (self) step(*self);
                                            });
}

inline dispatch::TimePoint now() { return dispatch::mainQueue().clock().now(); }

}  // namespace cratel::queued
