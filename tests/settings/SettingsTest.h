#pragma once
// Tests of the settings window: settings on a temporary store inside a private home folder,
// texts in the language those settings hold, the look installed, services that record calls
// instead of reaching the indexer, the library reader or a modal dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/settings/SettingsServices.h"
#include "main/ui/Theme.h"
#include "platform/defaults/Defaults.h"
#include "platform/desktop/FakeColorScheme.h"
#include "support/TempDir.h"

namespace cratel::testing {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        current() = &prefs;
        setLanguageProvider([] { return current()->language.get(); });
        Theme::install(app(), &desktopScheme);
    }
    void TearDown() override {
        setLanguageProvider(nullptr);
        Theme::install(app(), nullptr);
        current() = nullptr;
    }
    static QApplication& app() { return *static_cast<QApplication*>(QCoreApplication::instance()); }
    static Prefs*& current() {
        static Prefs* p = nullptr;
        return p;
    }
    // Lets the main queue deliver what the settings announced (redraws, rebuilds).
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Services that record what the window asked for.
    SettingsServices services() {
        SettingsServices s;
        s.rescan = [this] { ++rescans; };
        s.rekordboxStatus = [this] { return libraryStatus; };
        s.refreshLibraries = [this] { ++libraryRefreshes; };
        s.librariesChanged = [this]() -> Signal<>& { return librariesChanged; };
        s.isRekordboxXML = [this](const std::string& path) { return path.ends_with("good.xml") && exportIsGood; };
        s.chooseFolders = [this](QWidget*) {
            ++folderChoosers;
            return chosenFolders;
        };
        s.chooseExport = [this](QWidget*) { return chosenExport; };
        s.decks = {.hasPermission = [this] { return deckPermission; },
                   .requestPermission = [this] { deckCalls.push_back("request"); },
                   .openAccessibilitySettings = [this] { deckCalls.push_back("open"); },
                   .forgetPositions = [this] { deckCalls.push_back("forget"); },
                   .startCalibration = [this] { deckCalls.push_back("calibrate"); }};
        return s;
    }

    IsolatedHome home;
    TempDir dir;
    Defaults defaults{dir.file("defaults.json")};
    Prefs prefs{defaults, {"en_US"}, home.home()};
    IndexStatus status;
    desktop::FakeColorScheme desktopScheme;

    int rescans = 0;
    int libraryRefreshes = 0;
    int folderChoosers = 0;
    LibraryNames::RekordboxStatus libraryStatus;
    Signal<> librariesChanged;
    bool exportIsGood = true;
    std::optional<std::vector<std::string>> chosenFolders;
    std::optional<std::string> chosenExport;
    bool deckPermission = false;
    std::vector<std::string> deckCalls;
};

inline QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace cratel::testing
