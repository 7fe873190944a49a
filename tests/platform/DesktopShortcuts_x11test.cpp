// The desktop's shortcut services on this desktop's private session bus: the GlobalShortcuts
// portal client against a stand-in portal, and GNOME's custom keyboard shortcuts written through
// GSettings (dconf) and read back with the gsettings tool, as GNOME itself reads them.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QTest>
#include <cstdlib>

#include "platform/shortcuts/GnomeCustomShortcuts.h"
#include "platform/shortcuts/PortalGlobalShortcuts.h"
#include "support/ui/FakePortal.h"
#include "support/ui/UiTest.h"
#include "support/ui/X11Session.h"

#include <gio/gio.h>

namespace cratel {
namespace {

using shortcuts::GlobalShortcuts;
using testing::waitFor;

TEST(PortalGlobalShortcuts, BindsWhatTheDesktopGrantsRunsItsPressesAndAsksAgainInANewSession) {
    testing::FakeGlobalShortcutsPortal portal;
    ASSERT_TRUE(portal.ok());
    shortcuts::PortalGlobalShortcuts desktop(QDBusConnection::sessionBus());
    int presses = 0;
    desktop.onActivated = [&] { ++presses; };
    // Asked before the desktop has said it offers the portal.
    desktop.bind("ALT+space", "Open the Cratel search");
    ASSERT_TRUE(waitFor([&] { return desktop.granted.get() == "Alt+Space"; }))
        << "granted: \"" << desktop.granted.get() << "\"";
    EXPECT_EQ(desktop.availability.get(), GlobalShortcuts::Availability::available);
    ASSERT_EQ(portal.bound.size(), 1u);
    EXPECT_EQ(portal.bound[0].id, "toggle-search");
    EXPECT_EQ(portal.bound[0].preferredTrigger, "ALT+space");
    EXPECT_EQ(portal.bound[0].description, "Open the Cratel search");

    portal.activate();
    EXPECT_TRUE(waitFor([&] { return presses == 1; }));

    portal.grant = "Ctrl+K";
    desktop.bind("CTRL+k", "Open the Cratel search");
    ASSERT_TRUE(waitFor([&] { return desktop.granted.get() == "Ctrl+K"; }));
    ASSERT_EQ(portal.bound.size(), 2u);
    EXPECT_NE(portal.bound[1].session, portal.bound[0].session);
    EXPECT_TRUE(waitFor([&] { return portal.closedSessions.contains(portal.bound[0].session); }));

    // The user chose no keys: nothing is granted, and the settings say so.
    portal.grant.clear();
    desktop.bind("SHIFT+F13", "Open the Cratel search");
    ASSERT_TRUE(waitFor([&] { return portal.bound.size() == 3u; }));
    EXPECT_TRUE(waitFor([&] { return desktop.granted.get().empty(); }));

    desktop.unbind();
    EXPECT_TRUE(waitFor([&] { return portal.closedSessions.contains(portal.bound[2].session); }));
    portal.activate();
    QTest::qWait(200);
    EXPECT_EQ(presses, 1) << "a press after the shortcut was given back";
}

TEST(PortalGlobalShortcuts, ADesktopWithoutThePortalIsSaidToHaveNone) {
    shortcuts::PortalGlobalShortcuts desktop(QDBusConnection::sessionBus());
    desktop.bind("ALT+space", "Open the Cratel search");
    EXPECT_TRUE(waitFor([&] { return desktop.availability.get() == GlobalShortcuts::Availability::unavailable; },
                        30'000));
    EXPECT_EQ(desktop.granted.get(), "");
}

QString gsettings(const QStringList& args) {
    QProcess p;
    p.start("gsettings", args);
    p.waitForFinished(20'000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

const QString list = "org.gnome.settings-daemon.plugins.media-keys";
const QString entry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:";
const QString base = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

class GnomeShortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        // Read where the bus's dconf writes: this desktop's own settings folder.
        ::setenv("XDG_CONFIG_HOME", testing::desktop()->configHome().c_str(), 1);
        ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    }
    void TearDown() override {
        // GLib's bus connection ends the process when its bus goes, and this desktop's bus goes
        // before the test process ends.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
    }
};

TEST_F(GnomeShortcuts, AddsAnEntryGnomeReadsBesideTheUsersOwnAndChangesItInPlace) {
    // The user's own shortcut, made as GNOME's settings make one, and a path GSettings refuses,
    // which stays where it is.
    gsettings({"set", list, "custom-keybindings", "['" + base + "custom0/', 'not/a//path']"});
    gsettings({"set", entry + base + "custom0/", "name", "Terminal"});
    gsettings({"set", entry + base + "custom0/", "command", "gnome-terminal"});
    gsettings({"set", entry + base + "custom0/", "binding", "<Primary><Alt>t"});

    shortcuts::GnomeCustomShortcuts gnome;
    ASSERT_TRUE(gnome.available());
    const std::string command = "'/opt/Cratel/bin/cratel' '--toggle'";
    ASSERT_TRUE(gnome.put({"Open the Cratel search", command, "<Alt>space"}));
    const QString both = "['" + base + "custom0/', 'not/a//path', '" + base + "custom1/']";
    EXPECT_EQ(gsettings({"get", list, "custom-keybindings"}), both);
    EXPECT_EQ(gsettings({"get", entry + base + "custom1/", "name"}), "'Open the Cratel search'");
    EXPECT_EQ(gsettings({"get", entry + base + "custom1/", "command"}), "\"" + QString::fromStdString(command) + "\"");
    EXPECT_EQ(gsettings({"get", entry + base + "custom1/", "binding"}), "'<Alt>space'");

    // Pressed again after the shortcut changed: the same entry, new keys.
    ASSERT_TRUE(gnome.put({"Open the Cratel search", command, "<Shift><Super>k"}));
    EXPECT_EQ(gsettings({"get", list, "custom-keybindings"}), both);
    EXPECT_EQ(gsettings({"get", entry + base + "custom1/", "binding"}), "'<Shift><Super>k'");
    EXPECT_EQ(gsettings({"get", entry + base + "custom0/", "binding"}), "'<Primary><Alt>t'");
    const auto found = gnome.find(command);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->binding, "<Shift><Super>k");
}

TEST_F(GnomeShortcuts, OnlyOnAGnomeDesktop) {
    ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    const QString before = gsettings({"get", list, "custom-keybindings"});
    shortcuts::GnomeCustomShortcuts other;
    EXPECT_FALSE(other.available());
    EXPECT_FALSE(other.put({"x", "'x'", "<Alt>space"}));
    EXPECT_EQ(gsettings({"get", list, "custom-keybindings"}), before);
}

}  // namespace
}  // namespace cratel
