/*
 * Turns bus signals into handler calls on a later turn of the event loop. received() files a
 * matching message under its member's lane and queues one run() for that lane, which takes out
 * whatever message is there by then and calls the handler of that message's member. observe() has
 * to come first, because received() drops members it has no handler for. post() is the sending
 * side and needs no instance.
 */
#include "platform/dbus/SessionSignals.h"

#include <QDBusMessage>
#include <QVariant>

namespace cratel::dbus {

SessionSignals::SessionSignals(QDBusConnection bus) : bus_(std::move(bus)) {}

bool SessionSignals::available() const { return bus_.isConnected(); }

bool SessionSignals::observe(const QString& member, Handler handler, const QString& lane) {
    if (!available()) return false;
    // Observing a member again swaps its handler and lane but keeps the bus connection made the
    // first time.
    const bool fresh = !handlers_.contains(member);
    handlers_[member] = std::move(handler);
    lanes_[member] = lane.isEmpty() ? member : lane;
    if (!fresh) return true;
    return bus_.connect(QString(), QString(), signalInterface, member, this, SLOT(received(QDBusMessage)));
}

std::optional<QString> SessionSignals::textArgument(const QDBusMessage& message) {
    // A copy: the list is returned by value, a reference into it would dangle.
    const QList<QVariant> arguments = message.arguments();
    if (arguments.isEmpty() || arguments.first().metaType().id() != QMetaType::QString) return std::nullopt;
    return arguments.first().toString();
}

bool SessionSignals::post(QDBusConnection bus, const QString& member) {
    if (!bus.isConnected()) return false;
    if (!bus.send(QDBusMessage::createSignal("/com/cratel", signalInterface, member))) return false;
    // Messages leave in order: once a later call is answered, the signal is on the bus.
    const QDBusMessage ping = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                             "org.freedesktop.DBus.Peer", "Ping");
    return bus.call(ping).type() == QDBusMessage::ReplyMessage;
}

void SessionSignals::received(const QDBusMessage& message) {
    if (message.interface() != signalInterface || !handlers_.contains(message.member())) return;
    const QString lane = lanes_[message.member()];
    const bool waiting = pending_.contains(lane);
    // If two signals of one lane arrive before its turn, the first queues run() and the second
    // only overwrites this entry, so the handler sees the second.
    pending_[lane] = {message.member(), textArgument(message)};
    if (!waiting) QMetaObject::invokeMethod(this, [this, lane] { run(lane); }, Qt::QueuedConnection);
}

void SessionSignals::run(const QString& lane) {
    const auto it = pending_.find(lane);
    if (it == pending_.end()) return;
    const Pending signal = std::move(it->second);
    // The entry is gone before the handler runs, so a signal received during the handler finds the
    // lane free and queues a turn of its own.
    pending_.erase(it);
    const auto handler = handlers_.find(signal.member);
    if (handler != handlers_.end() && handler->second) handler->second(signal.text);
}

}  // namespace cratel::dbus
