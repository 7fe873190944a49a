// Signals on a private session bus: a flood of them from another connection reaches the
// handlers once per turn of the main loop, the last one waiting winning its lane.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QThread>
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

// Sends the signals from a connection of its own on another thread while the main thread is
// busy, as behind a slow handler: it waits for the sender, for the bus to answer a call (after
// what it queued for this connection before), and a moment more while the bus thread hands
// them on.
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
    QThread::msleep(500);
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
    EXPECT_LE(updateChecks, 10);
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
    auto has = [&](const std::string& call) { return std::count(calls.begin(), calls.end(), call) > 0; };
    ASSERT_TRUE(waitFor([&] { return has("search b") && has("check"); }, 10'000));
    waitFor([] { return false; }, 200);  // nothing more follows
    // The check keeps its own lane; "a" may run before "b" comes when the bus thread is slow.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "check"), 1);
    std::vector<std::string> searches;
    for (const std::string& c : calls)
        if (c.starts_with("search")) searches.push_back(c);
    EXPECT_EQ(searches.back(), "search b");
    EXPECT_LE(calls.size(), 3u);
}

}  // namespace
}  // namespace cratel::dbus
