// The desktop's colour scheme read from a portal on this test's private session bus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>
#include <QWidget>
#include <atomic>

#include "main/ui/Theme.h"
#include "platform/desktop/ColorScheme.h"
#include "support/ui/UiTest.h"

namespace cratel {
namespace {

using desktop::ColorScheme;
using testing::waitFor;

// The path and interface are used for registering the object, for filtering calls and for sending
// the signal, so the three cannot drift apart.
const QString kPath = "/org/freedesktop/portal/desktop";
const QString kInterface = "org.freedesktop.portal.Settings";

// Answers Read as the real portal does: the value wrapped in two variants.
class FakePortal final : public QDBusVirtualObject {
public:
    // The portal has a bus connection of its own, apart from the one the reader uses. Each test
    // passes another connection name, because Qt hands back the existing connection for a name it
    // already knows. The object is registered before the service name, so whoever sees the name
    // also finds the object.
    explicit FakePortal(const QString& connectionName, bool knowsTheKey)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)), knowsTheKey_(knowsTheKey) {
        bus_.registerVirtualObject(kPath, this);
        bus_.registerService("org.freedesktop.portal.Desktop");
    }
    ~FakePortal() override { QDBusConnection::disconnectFromBus(bus_.name()); }

    QString introspect(const QString&) const override { return {}; }
    // Returning false tells Qt that the call was not handled here; true means that a reply, even
    // an error, has been sent.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kInterface || message.member() != "Read") return false;
        const QList<QVariant> args = message.arguments();
        // Counted before the key is looked at, so a refused request counts too; the test of the
        // portal without the setting waits for that.
        ++reads;
        // value() yields an invalid QVariant for a missing argument, so a call with too few
        // arguments gets the error reply as well.
        if (!knowsTheKey_ || args.value(0).toString() != "org.freedesktop.appearance" ||
            args.value(1).toString() != "color-scheme") {
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found"));
            return true;
        }
        const QDBusVariant inner(QVariant::fromValue(uint(value)));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        return true;
    }
    // The signal wraps the number in one variant, where the reply to Read has two.
    void announce(const QString& ns, const QString& key, uint scheme) {
        auto signal = QDBusMessage::createSignal(kPath, kInterface, "SettingChanged");
        signal << ns << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        bus_.send(signal);
    }

    // The tests read 1 as prefer dark, 2 as prefer light and 0 as no preference.
    std::atomic<uint> value{1};
    std::atomic<int> reads{0};

private:
    QDBusConnection bus_;
    bool knowsTheKey_;
};

class DesktopColorScheme : public ::testing::Test {
protected:
    // The application outlives each test, so a scheme installed by one is taken out again here.
    void TearDown() override { Theme::install(app(), nullptr); }
    static QApplication& app() { return *static_cast<QApplication*>(QCoreApplication::instance()); }
};

TEST_F(DesktopColorScheme, ReadAtStartThenFollowedAndWindowsGoAlong) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    FakePortal portal("portal-dark", true);
    desktop::PortalColorScheme scheme;
    int changes = 0;
    auto counted = scheme.changed.connect([&] { ++changes; });
    ASSERT_TRUE(waitFor([&] { return scheme.current() == ColorScheme::preferDark; }));
    EXPECT_EQ(changes, 1);

    Theme::install(app(), &scheme);
    QWidget window;
    Theme::apply(window, std::nullopt);
    EXPECT_TRUE(Theme::isDark(window.palette()));
    EXPECT_TRUE(Theme::isDark(QApplication::palette()));

    portal.announce("org.freedesktop.appearance", "accent-color", 2);  // another key: ignored
    portal.announce("org.gnome.desktop.interface", "color-scheme", 2);  // another namespace: ignored
    // D-Bus keeps the order of one sender's messages, so this signal arrives after the two above.
    // The first read and this signal make the 2 changes expected below.
    portal.announce("org.freedesktop.appearance", "color-scheme", 2);
    ASSERT_TRUE(waitFor([&] { return scheme.current() == ColorScheme::preferLight; }));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(waitFor([&] { return !Theme::isDark(QApplication::palette()); }));
}

TEST_F(DesktopColorScheme, APortalWithoutTheSettingLeavesItToThePalette) {
    FakePortal portal("portal-old", false);
    desktop::PortalColorScheme scheme;
    ASSERT_TRUE(waitFor([&] { return portal.reads == 1; }));
    QTest::qWait(100);  // the error reply arrives
    EXPECT_FALSE(scheme.current());
    // A refused read does not end the listening. No preference is an answer of its own, unlike the
    // empty value before it, which means nothing was learned.
    portal.announce("org.freedesktop.appearance", "color-scheme", 0);
    EXPECT_TRUE(waitFor([&] { return scheme.current() == ColorScheme::noPreference; }));
}

TEST_F(DesktopColorScheme, NoBusNoAnswer) {
    // Qt gives a disconnected connection for a name that was never opened, so this needs no bus to
    // be missing on the machine.
    desktop::PortalColorScheme scheme(QDBusConnection("never-connected"));
    QTest::qWait(50);
    EXPECT_FALSE(scheme.current());
}

}  // namespace
}  // namespace cratel
