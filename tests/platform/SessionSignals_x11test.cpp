// Signals on a private session bus: a flood of them from another connection reaches the
// handlers once per turn of the main loop, the last one waiting winning its lane.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>
#include <thread>

#include "platform/dbus/SessionSignals.h"
#include "support/ui/UiTest.h"

namespace cratel::dbus {
namespace {

using testing::waitFor;

QDBusMessage busId() {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
}

// Sends the signals from a connection of its own on another thread while the main thread waits,
// and returns once this process has read every one of them: the bus answers a call on a
// connection only after what it queued for it before.
void sendFromElsewhere(const std::vector<std::pair<QString, std::optional<QString>>>& signals) {
    std::thread sender([&] {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("flood"));
        for (const auto& [member, text] : signals) {
            QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/com/cratel"), signalInterface, member);
            if (text) m << *text;
            bus.send(m);
        }
        bus.call(busId());
    });
    sender.join();
    QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
    QDBusConnection::sessionBus().call(busId());
}

TEST(SessionSignals, AFloodCostsOneHandlerCallPerTurn) {
    SessionSignals observer(QDBusConnection::sessionBus());
    ASSERT_TRUE(observer.available());
    std::vector<std::string> panelCalls;
    int updateChecks = 0;
    bool marked = false;
    observer.observe("toggle", [&](const auto&) { panelCalls.push_back("toggle"); }, "panel");
    observer.observe("search", [&](const auto& text) { panelCalls.push_back(text ? text->toStdString() : "(none)"); }, "panel");
    observer.observe("checkForUpdates", [&](const auto&) { ++updateChecks; });
    observer.observe("marker", [&](const auto&) { marked = true; });

    constexpr int flood = 10'000;
    std::vector<std::pair<QString, std::optional<QString>>> signals;
    for (int i = 0; i < flood; ++i) {
        signals.emplace_back(QStringLiteral("toggle"), std::nullopt);
        if (i % 1000 == 0) signals.emplace_back(QStringLiteral("checkForUpdates"), std::nullopt);
    }
    signals.emplace_back(QStringLiteral("search"), QStringLiteral("house"));
    signals.emplace_back(QStringLiteral("marker"), std::nullopt);
    // The main thread is busy while they come in: they wait for it, as behind a slow handler.
    sendFromElsewhere(signals);
    ASSERT_TRUE(waitFor([&] { return marked; }, 30'000));
    QCoreApplication::processEvents();

    ASSERT_FALSE(panelCalls.empty());
    EXPECT_EQ(panelCalls.back(), "house") << "the last signal waiting is the one that acts";
    EXPECT_LT(panelCalls.size(), size_t(flood / 10)) << "one call per turn, not one per signal";
    EXPECT_GE(updateChecks, 1);
    EXPECT_LT(updateChecks, 10);
}

TEST(SessionSignals, EachLaneKeepsItsOwnSignal) {
    SessionSignals observer(QDBusConnection::sessionBus());
    std::vector<std::string> calls;
    observer.observe("search", [&](const auto& text) { calls.push_back("search " + text.value_or("?").toStdString()); }, "panel");
    observer.observe("checkForUpdates", [&](const auto&) { calls.push_back("check"); });
    sendFromElsewhere({{QStringLiteral("search"), QStringLiteral("a")},
                       {QStringLiteral("checkForUpdates"), std::nullopt},
                       {QStringLiteral("search"), QStringLiteral("b")},
                       {QStringLiteral("other"), QStringLiteral("ignored")}});
    ASSERT_TRUE(waitFor([&] { return calls.size() >= 2; }, 10'000));
    waitFor([] { return false; }, 200);  // nothing more follows
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"check", "search b"}));
}

}  // namespace
}  // namespace cratel::dbus
