// The real program's settings window, used from outside as a person would: a folder added
// through the folder chooser is searched, a file type switched off and an excluded word leave
// the results, and a newly recorded shortcut opens the panel at once.
// The window lives in another process, so where its controls are is learned from a twin of it
// built here with the same settings and the same fonts, and clicked there with XTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "main/core/Formats.h"
#include "main/input/ShortcutRecorder.h"
#include "main/input/ShortcutRecorderButton.h"
#include "main/settings/FiltersTab.h"
#include "main/settings/FoldersTab.h"
#include "main/settings/FormatsTab.h"
#include "main/settings/GeneralTab.h"
#include "main/settings/SettingsView.h"
#include "main/settings/SettingsWindow.h"
#include "main/settings/ShortcutSection.h"
#include "main/ui/RowToggle.h"
#include "support/ui/UiTest.h"
#include "tests/app/RealProgram_ui.h"
#include "tests/settings/SettingsTest.h"
// Last: Xlib's macros break the Qt headers.
#include "support/ui/FakeInput.h"

namespace cratel {
namespace {

using testing::run;
using testing::sendSignal;
using testing::waitFor;

class SettingsProgram : public testing::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        for (const char* name : {"Deep House Groove.mp3", "House Of Strings.flac", "Techno Drive.mp3"})
            std::ofstream(music.file(name)) << std::string(4096, '\0');
        std::ofstream(extra.file("Sunset Boulevard Dub.mp3")) << std::string(4096, '\0');
        prefs.folders = {music.path()};
        prefs.searchWholeMac = false;
        prefs.includeExternalDrives = false;
        prefs.hideSmallFiles = false;
        testing::writeProfile(home.configHome(), {{"folders", {music.path()}}});
        ASSERT_TRUE(input.ok());
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        twin.reset();
        SettingsTest::TearDown();
    }

    qint64 pid() const { return program.processId(); }
    void startProgram() {
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(CRATEL_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return testing::readFile(home.cacheHome() + "/Cratel/index.txt").find("Techno Drive") !=
                                         std::string::npos; },
                            30'000))
            << "the first scan never ended";
    }

    // xdotool's search walks every window and comes back empty when one goes during the walk
    // (a tooltip, a menu): the window's id is looked up once, when it opens.
    QString findSettingsWindow() const {
        return run("xdotool", {"search", "--onlyvisible", "--name", "^Cratel Settings$"}).section('\n', 0, 0);
    }

    // Opens the settings window from the panel's Ctrl+, and builds its twin. The panel is
    // opened again when the key came before it had the keyboard.
    void openSettings() {
        const bool opened = waitFor(
            [&] {
                // The panel may still be open from an earlier search: the bus signal can arrive
                // after the key, and the panel it opens would cover the settings window.
                sendSignal({"com.cratel.search", "string:"});
                if (!waitFor([&] { return testing::panelRows(pid(), Theme::rowHeight(prefs)) == 0; }, 5'000)) return false;
                input.press("Control_L");
                input.tap("comma");
                input.release("Control_L");
                return waitFor([&] { return !(settingsId = findSettingsWindow()).isEmpty(); }, 3'000);
            },
            30'000);
        ASSERT_TRUE(opened) << "the settings window did not open";
        twin = std::make_unique<SettingsWindow>(prefs, nav, status, services());
        twin->setAttribute(Qt::WA_DontShowOnScreen);
        twin->show();
        settle();
        const testing::ProgramWindow real = testing::windowInfo(settingsId);
        ASSERT_EQ(real.width, twin->width()) << "the twin is not the real window's size";
        ASSERT_EQ(real.height, twin->height());
    }

    // Clicks the real window where the twin has `widget`.
    void click(QWidget* widget, QPoint at = {-1, -1}) {
        ASSERT_TRUE(widget);
        if (at == QPoint(-1, -1)) at = widget->rect().center();
        const QPoint inWindow = widget->mapTo(twin.get(), at);
        ASSERT_TRUE(twin->rect().contains(inWindow)) << widget->metaObject()->className() << " is out of sight";
        const testing::ProgramWindow real = testing::windowInfo(settingsId);
        ASSERT_GT(real.width, 0) << "the settings window is gone";
        input.click(real.x + inWindow.x(), real.y + inWindow.y());
    }

    // Picks the tab that holds the page of type T in both windows; the twin's page.
    template <class T>
    T* showTab() {
        QTabWidget* tabs = twin->view()->tabs();
        T* page = nullptr;  // the tabs have no meta-object of their own, so no findChild
        for (QWidget* child : twin->findChildren<QWidget*>())
            if (!page) page = dynamic_cast<T*>(child);
        for (int i = 0; page && i < tabs->count(); ++i) {
            if (!tabs->widget(i)->isAncestorOf(page) && tabs->widget(i) != page) continue;
            click(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
            tabs->setCurrentIndex(i);
            settle();
            return page;
        }
        ADD_FAILURE() << "no tab holds the page";
        return nullptr;
    }

    // Searches from outside until the panel shows `rows` rows; the rows it last showed.
    int searchUntil(const QString& text, int rows, int timeoutMs = 30'000) {
        int shown = -1;
        waitFor(
            [&] {
                sendSignal({"com.cratel.search", "string:" + text});
                waitFor([&] { return (shown = testing::panelRows(pid(), Theme::rowHeight(prefs))) == rows; }, 2'000);
                return shown == rows;
            },
            timeoutMs);
        return shown;
    }

    testing::TempDir music, extra;
    testing::FakeInput input;
    QProcess program;
    QString settingsId;
    std::unique_ptr<SettingsWindow> twin;
};

size_t formatIndex(const std::string& id) {
    for (size_t i = 0; i < Formats::all().size(); ++i)
        if (Formats::all()[i].id == id) return i;
    ADD_FAILURE() << "no format " << id;
    return 0;
}

TEST_F(SettingsProgram, AFolderChosenInTheDialogIsSearched) {
    startProgram();
    ASSERT_EQ(searchUntil("boulevard", 0), 0);
    openSettings();
    testing::saveScreenshot("program-settings-general");
    auto* folders = showTab<FoldersTab>();
    ASSERT_TRUE(folders);
    testing::saveScreenshot("program-settings-folders");
    const QString settings = settingsId;
    click(folders->addFolderButton());
    const auto dialogOpen = [&] {
        const QString active = run("xdotool", {"getactivewindow"}).trimmed();
        return !active.isEmpty() && active != settings &&
               run("xdotool", {"search", "--pid", QString::number(pid())}).split('\n').contains(active);
    };
    ASSERT_TRUE(waitFor(dialogOpen, 10'000)) << "the folder chooser did not open";
    testing::saveScreenshot("program-settings-folder-chooser");

    // The name field has the keyboard; its completion list may take the first Return.
    run("xdotool", {"type", "--delay", "20", QString::fromStdString(extra.path())});
    EXPECT_TRUE(waitFor(
        [&] {
            input.tap("Return");
            return waitFor([&] { return !dialogOpen(); }, 1'500);
        },
        15'000))
        << "the folder chooser stayed open";
    EXPECT_EQ(searchUntil("boulevard", 1), 1) << "the added folder's track was not found";
}

TEST_F(SettingsProgram, AFormatSwitchedOffLeavesTheResults) {
    startProgram();
    ASSERT_EQ(searchUntil("house", 2), 2);
    openSettings();
    auto* formats = showTab<FormatsTab>();
    ASSERT_TRUE(formats);
    RowToggle* flac = formats->formatToggle(formatIndex("flac"));
    const auto flacOff = [&] {
        const auto stored = nlohmann::json::parse(testing::readFile(home.configHome() + "/Cratel/defaults.json"), nullptr, false);
        return stored.contains("enabledFormats") && stored["enabledFormats"].dump().find("\"flac\"") == std::string::npos;
    };
    click(flac, flac->boxGeometry().center());
    ASSERT_TRUE(waitFor(flacOff)) << "the click on FLAC was not taken";
    testing::saveScreenshot("program-settings-formats");
    EXPECT_EQ(searchUntil("house", 1), 1) << "the FLAC track stayed";
}

TEST_F(SettingsProgram, AnExcludedWordHidesItsTracks) {
    startProgram();
    ASSERT_EQ(searchUntil("house", 2), 2);
    openSettings();
    auto* filters = showTab<FiltersTab>();
    ASSERT_TRUE(filters);
    click(filters->wordField());
    run("xdotool", {"type", "--delay", "20", "groove"});
    input.tap("Return");
    testing::saveScreenshot("program-settings-filters");
    EXPECT_EQ(searchUntil("house", 1), 1) << "the excluded word's track stayed";
}

TEST_F(SettingsProgram, ARecordedShortcutOpensThePanelAtOnce) {
    startProgram();
    openSettings();
    auto* general = showTab<GeneralTab>();
    ASSERT_TRUE(general);
    ShortcutRecorderButton& recorder = general->shortcut()->recorder()->button();
    click(&recorder);
    ASSERT_TRUE(waitFor([&] { return testing::panelHeight(pid()) == 0; }, 10'000));
    const auto pressShortcut = [&] {
        input.press("Control_L");
        input.press("Shift_L");
        input.tap("j");
        input.release("Shift_L");
        input.release("Control_L");
    };
    pressShortcut();  // recorded
    testing::saveScreenshot("program-settings-shortcut");

    // Until the new grab is in place the keys reach the settings window and do nothing, so
    // pressing again is harmless.
    EXPECT_TRUE(waitFor(
        [&] {
            pressShortcut();
            return waitFor([&] { return testing::panelHeight(pid()) > 0; }, 2'000);
        },
        20'000))
        << "the new shortcut did nothing";
    pressShortcut();
    EXPECT_TRUE(waitFor([&] { return testing::panelHeight(pid()) == 0; }, 10'000)) << "pressed again it kept the panel";
}

}  // namespace
}  // namespace cratel
