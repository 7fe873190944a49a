#pragma once
// Tests of the settings window: settings on a temporary store inside a private home folder,
// texts in the language those settings hold, the look installed, services that record calls
// instead of reaching the indexer, the library reader or a modal dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/input/HotKeyManager.h"
#include "main/settings/ColorWheel.h"
#include "main/settings/SectionBox.h"
#include "main/settings/SettingsNav.h"
#include "main/settings/SettingsServices.h"
#include "main/ui/Theme.h"
#include "main/update/Updater.h"
#include "platform/defaults/Defaults.h"
#include "support/TempDir.h"
#include "support/desktop/FakeColorScheme.h"
#include "support/ui/Picture.h"
#include "support/update/FakeUpdateController.h"
#include "support/x11/FakeKeyboard.h"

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
        s.mixxxStatus = [this] { return mixxxStatus; };
        s.refreshLibraries = [this] { ++libraryRefreshes; };
        s.librariesChanged = [this]() -> Signal<>& { return librariesChanged; };
        s.isRekordboxXML = [this](const std::string& path) { return path.ends_with("good.xml") && exportIsGood; };
        s.chooseFolders = [this](QWidget*) {
            ++folderChoosers;
            return chosenFolders;
        };
        s.chooseExport = [this](QWidget*) { return chosenExport; };
        s.decks = {.hasPermission = [this] { return deckPermission; },
                   .missingInput = [this] { return deckMissing; },
                   .forgetPositions = [this] { deckCalls.push_back("forget"); },
                   .startCalibration = [this] { deckCalls.push_back("calibrate"); }};
        s.general = {.hotkeys = &hotkeys,
                     .updater = &updater,
                     .colorWheel = &colorWheel,
                     .learnedCount = [this] { return learnedCount(); },
                     .forgetLearning = [this] {
                         picks.clear();
                         generalCalls.push_back("forget");
                     },
                     .loginState = [this] { return loginState; },
                     .setLogin = [this](bool on) -> std::optional<std::string> {
                         generalCalls.push_back(on ? "login on" : "login off");
                         loginError = loginRefusal;
                         if (loginRefusal) return loginRefusal;
                         loginState = on ? LoginItem::State::on : LoginItem::State::off;
                         return std::nullopt;
                     },
                     .loginError = [this] { return loginError; },
                     .inApplications = [this] { return inApplications; },
                     .moveToApplications = [this] { generalCalls.push_back("move"); },
                     .desktopShortcuts = {}};
        return s;
    }

    IsolatedHome home;
    TempDir dir;
    Defaults defaults{dir.file("defaults.json")};
    Prefs prefs{defaults, {"en_US"}, home.home()};
    IndexStatus status;
    SettingsNav nav;
    desktop::FakeColorScheme desktopScheme;

    int rescans = 0;
    int libraryRefreshes = 0;
    int folderChoosers = 0;
    LibraryNames::RekordboxStatus libraryStatus;
    LibraryNames::MixxxStatus mixxxStatus;
    Signal<> librariesChanged;
    bool exportIsGood = true;
    std::optional<std::vector<std::string>> chosenFolders;
    std::optional<std::string> chosenExport;
    bool deckPermission = false;
    x11::Missing deckMissing = x11::Missing::xTest;
    std::vector<std::string> deckCalls;

    // The General tab's owners: the shortcut and the updater on fakes, learning as pick
    // counts judged against the stored threshold, the login item and the mover as answers.
    x11::FakeKeyGrabber grabber;
    x11::FakeRawKeyEvents rawKeys;
    HotKeyManager hotkeys{grabber, rawKeys};
    update::FakeUpdateController updateController;
    Updater updater{updateController, prefs, defaults};
    std::vector<int64_t> picks;
    int64_t learnedCount() const {
        return std::count_if(picks.begin(), picks.end(), [&](int64_t n) { return n >= prefs.learnThreshold.get(); });
    }
    LoginItem::State loginState = LoginItem::State::off;
    std::optional<std::string> loginRefusal;
    std::optional<std::string> loginError;  // of the last write, the one at start included
    bool inApplications = true;
    std::vector<std::string> generalCalls;
    ColorWheel colorWheel;
};

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// In a picture of settings: every section shown on `page` has its title on the side a line in
// the language starts from. Returns how many titles were seen.
inline int expectSectionTitlesAtTheStart(const Picture& picture, const QWidget& page, const std::string& language) {
    int seen = 0;
    for (const QWidget* child : page.findChildren<QWidget*>()) {
        // SectionBox has no Q_OBJECT: qobject_cast would take any widget for one.
        const auto* section = dynamic_cast<const SectionBox*>(child);
        if (!section) continue;
        const auto* title = section->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (!picture.shows(*title)) continue;
        EXPECT_EQ(picture.inkSide(*title), startOf(language)) << title->text().toStdString();
        ++seen;
    }
    return seen;
}

}  // namespace cratel::testing
