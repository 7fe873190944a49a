// On a real X server: the signals other programs send on the session bus, whatever their
// argument, and the tray menu as it pops up in English and in Hebrew.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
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
    // One at a time: a signal that comes while another of its kind still waits replaces it.
    for (const QStringList& args : sent) {
        const size_t before = heard.size() + size_t(toggles);
        QProcess::execute("dbus-send", QStringList{"--session", "--type=signal"} + args);
        waitFor([&] { return heard.size() + size_t(toggles) > before; }, args[1].startsWith("org.") ? 300 : 5000);
    }
    ASSERT_TRUE(waitFor([&] { return heard.size() == 4 && toggles == 1; }));
    EXPECT_EQ(heard[0], QString("house"));
    EXPECT_EQ(heard[1], std::nullopt);
    EXPECT_EQ(heard[2], std::nullopt);
    EXPECT_EQ(heard[3], QString("דיפ האוס"));
}

class TrayMenuX11 : public testing::ShellTest {};

// With no tray on this desktop, a failure the user must learn of gets a window of its own.
TEST_F(TrayMenuX11, ANoticeWithoutATrayInEnglishAndHebrewLightAndDark) {
    launch();
    for (const char* language : {"en", "he"}) {
        for (const char* look : {"light", "dark"}) {
            prefs.language = language;
            prefs.appearance = look;
            settle();
            delegate->notify(L("Cratel couldn't save your settings. Is the disk full? It tries again with your next "
                               "change and when it quits."));
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "notice" && w->isVisible()) box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            settle();
            EXPECT_EQ(box->layoutDirection(), std::string(language) == "he" ? Qt::RightToLeft : Qt::LeftToRight);
            EXPECT_EQ(Theme::isDark(box->palette()), std::string(look) == "dark");
            testing::saveScreenshot(*box, QString("notice-%1-%2").arg(language, look));
            box->close();
            settle();
        }
    }
}

// The text a row shows, without the invisible marks that set its reading order.
std::string visible(QString text) {
    static const QRegularExpression marks(QStringLiteral("[\u200E\u200F\u202A-\u202E\u2066-\u2069]"));
    return text.remove(marks).toStdString();
}

TEST_F(TrayMenuX11, MenuInEnglishAndHebrew) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    launch();
    status.count.set(12345);
    const std::string keys = prefs.hotKey.get().display();
    const std::map<std::string, std::vector<std::string>> rows = {
        {"en",
         {"Open Search    " + keys, "Settings…", "Always on Top", "Rescan Library", "Check for Updates…",
          "How to Use Cratel", "", "12,345 tracks indexed", "Version 2.3", "", "Quit Cratel"}},
        {"he",
         {"פתח חיפוש    " + keys, "הגדרות…", "תמיד למעלה (Always on Top)", "סרוק מחדש את הספרייה",
          "בדוק אם יש עדכונים…", "איך משתמשים ב־Cratel", "", "12,345 שירים במנוע", "גרסה 2.3", "", "צא מ־Cratel"}},
    };
    for (const auto& [language, expected] : rows) {
        prefs.language = language;
        settle();
        QMenu& menu = *delegate->menu();
        menu.popup(QPoint(900, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QTest::qWait(100);
        std::vector<std::string> shown;
        for (const QAction* row : menu.actions()) shown.push_back(row->isSeparator() ? "" : visible(row->text()));
        EXPECT_EQ(shown, expected) << language;
        testing::saveScreenshot(QString("tray-menu-%1").arg(QString::fromStdString(language)));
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
        // A Hebrew title is a right-to-left isolate in the menu's left-to-right frame.
        const auto inReadingOrder = [&](const std::string& title) {
            return std::string(language) == "he" ? "\u2067" + title + "\u2069" : title;
        };
        QMenu& menu = *delegate->menu();
        menu.popup(QPoint(900, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        EXPECT_TRUE(Theme::isDark(menu.palette())) << language;
        for (int64_t count : {1200, 25'000, 250'014}) {
            status.count.set(count);
            settle();
            const std::string shown = QLocale().toString(qlonglong(count)).toStdString();
            EXPECT_EQ(menu.actions()[7]->text().toStdString(), inReadingOrder(L("Updating… (%@ tracks)", shown))) << language;
        }
        status.scanning.set(false);
        settle();
        QTest::qWait(100);
        EXPECT_TRUE(menu.isVisible()) << "the menu closed under the user's pointer (" << language << ")";
        EXPECT_EQ(menu.actions()[7]->text().toStdString(), inReadingOrder(L("%@ tracks indexed", std::string("250,014"))));
        testing::saveScreenshot(QString("tray-menu-night-%1").arg(language));
        menu.hide();
        // The window manager must have seen the popup go, with its grab, before the next opens.
        QTest::qWait(200);
    }
}

}  // namespace
}  // namespace cratel
