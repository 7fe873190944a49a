// On a real X server: the signals other programs send on the session bus, whatever their
// argument, and the tray menu as it pops up in English and in Hebrew.
#include <gtest/gtest.h>

#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include "main/core/L.h"
#include "main/ui/Theme.h"
#include "platform/dbus/SessionSignals.h"
#include "support/ui/UiTest.h"
#include "tests/app/ShellTest_ui.h"

namespace cratel {
namespace {

using testing::waitFor;

TEST(SessionSignals, AnySenderReachesTheHandlerWithAStringArgumentOrNone) {
    dbus::SessionSignals signals(QDBusConnection::sessionBus());
    ASSERT_TRUE(signals.available());
    std::vector<std::optional<QString>> heard;
    int toggles = 0;
    ASSERT_TRUE(signals.observe("search", [&](const std::optional<QString>& text) { heard.push_back(text); }));
    ASSERT_TRUE(signals.observe("toggle", [&](const std::optional<QString>&) { ++toggles; }));

    const std::vector<QStringList> sent = {
        {"/com/cratel", "com.cratel.search", "string:house"},
        {"/", "com.cratel.search"},
        {"/any/path", "com.cratel.search", "int32:7"},
        {"/com/cratel", "org.other.search", "string:not ours"},
        {"/com/cratel", "com.cratel.search", "string:דיפ האוס"},
        {"/com/cratel", "com.cratel.toggle"},
    };
    for (const QStringList& args : sent) QProcess::execute("dbus-send", QStringList{"--session", "--type=signal"} + args);
    ASSERT_TRUE(waitFor([&] { return heard.size() == 4 && toggles == 1; }));
    EXPECT_EQ(heard[0], QString("house"));
    EXPECT_EQ(heard[1], std::nullopt);
    EXPECT_EQ(heard[2], std::nullopt);
    EXPECT_EQ(heard[3], QString("דיפ האוס"));
}

class TrayMenuX11 : public testing::ShellTest {};

TEST_F(TrayMenuX11, MenuInEnglishAndHebrew) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    launch();
    status.count.set(12345);
    for (const char* language : {"en", "he"}) {
        prefs.language = language;
        settle();
        QMenu& menu = *delegate->menu();
        menu.popup(QPoint(900, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QTest::qWait(100);
        EXPECT_EQ(menu.actions().size(), 11);
        testing::saveScreenshot(QString("tray-menu-%1").arg(language));
        menu.hide();
    }
}

// An open menu takes a new count or scan state in place, and it wears the Night look when chosen.
TEST_F(TrayMenuX11, AnOpenMenuFollowsTheCountInTheChosenLook) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    prefs.appearance = "dark";
    launch();
    for (const char* language : {"en", "he"}) {
        prefs.language = language;
        status.count.set(0);
        status.scanning.set(true);
        settle();
        QMenu& menu = *delegate->menu();
        menu.popup(QPoint(900, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        EXPECT_TRUE(Theme::isDark(menu.palette())) << language;
        for (int64_t count : {1200, 25'000, 250'014}) {
            status.count.set(count);
            settle();
            const std::string shown = QLocale().toString(qlonglong(count)).toStdString();
            EXPECT_EQ(menu.actions()[7]->text().toStdString(), L("Updating… (%@ tracks)", shown)) << language;
        }
        status.scanning.set(false);
        settle();
        QTest::qWait(100);
        EXPECT_TRUE(menu.isVisible()) << "the menu closed under the user's pointer (" << language << ")";
        EXPECT_EQ(menu.actions()[7]->text().toStdString(), L("%@ tracks indexed", std::string("250,014")));
        testing::saveScreenshot(QString("tray-menu-night-%1").arg(language));
        menu.hide();
    }
}

}  // namespace
}  // namespace cratel
