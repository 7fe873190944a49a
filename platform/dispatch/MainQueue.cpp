/*
 * Resolves the main queue on each call from an atomic, non-owning pointer, creating the fallback
 * and its thread only when that is null.
 */
#include <atomic>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/SerialQueue.h"

namespace cratel::dispatch {

namespace {
std::atomic<Queue*> installed{nullptr};

Queue& fallbackMain() {
    static SerialQueue queue("main");
    return queue;
}
}  // namespace

Queue& mainQueue() {
    Queue* q = installed.load();
    return q ? *q : fallbackMain();
}

void setMainQueue(Queue* queue) { installed.store(queue); }

}  // namespace cratel::dispatch
