#pragma once
// What the settings window asks of the rest of the program: the indexer's rescan, the
// DJ-library reader's rekordbox and Mixxx status, the file choosers and the deck loader. wiredTo()
// reaches the parts it is given; tests fill the members themselves, so no modal dialog opens.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/install/LoginItem.h"
#include "main/library/LibraryNames.h"
#include "platform/x11/Missing.h"

namespace cratel {

class ColorWheel;
class Defaults;
class DeckCalibration;
class DeckLoader;
class HotKeyManager;
class Indexer;
class Learning;
class Updater;
namespace shortcuts {
class CustomShortcuts;
}

// The deck-loading permission and positions (the deck loader and its calibration).
struct DeckControls {
    std::function<bool()> hasPermission;
    // What this session lacks for loading to a deck.
    std::function<x11::Missing()> missingInput;
    std::function<void()> forgetPositions;
    std::function<void()> startCalibration;
};

// How the shortcut reaches the program in a Wayland session, besides the grab.
struct DesktopShortcutControls {
    bool waylandSession = false;
    // The desktop's own list of keyboard shortcuts, where this program can write it; null: none.
    shortcuts::CustomShortcuts* custom = nullptr;
    // The command line such a shortcut runs (this program with --toggle); none when it cannot
    // be written as one.
    std::optional<std::string> toggleCommand;
};

// What the General tab drives besides the settings: the global shortcut, the updater,
// learning, opening at login and the move into Applications.
struct GeneralControls {
    HotKeyManager* hotkeys = nullptr;
    Updater* updater = nullptr;
    ColorWheel* colorWheel = nullptr;
    std::function<int64_t()> learnedCount;
    std::function<void()> forgetLearning;
    std::function<LoginItem::State()> loginState;
    // Turns opening at login on or off; the error text, or nothing on success.
    std::function<std::optional<std::string>(bool)> setLogin;
    // Why the entry could not be written this run (also at start), or nothing.
    std::function<std::optional<std::string>()> loginError;
    std::function<bool()> inApplications;
    std::function<void()> moveToApplications;
    DesktopShortcutControls desktopShortcuts;
};

struct SettingsServices {
    std::function<void()> rescan;
    std::function<LibraryNames::RekordboxStatus()> rekordboxStatus;
    std::function<LibraryNames::MixxxStatus()> mixxxStatus;
    std::function<void()> refreshLibraries;
    std::function<Signal<>&()> librariesChanged;
    std::function<bool(const std::string&)> isRekordboxXML;
    // Folder chooser: several folders, prompt "Choose"; nothing when the user cancels.
    std::function<std::optional<std::vector<std::string>>(QWidget* parent)> chooseFolders;
    // Export chooser: one XML file, opening in ~/Music, prompt "Choose"; nothing on cancel.
    std::function<std::optional<std::string>(QWidget* parent)> chooseExport;
    DeckControls decks;
    GeneralControls general;

    // What the real services reach; each must outlive every settings window.
    struct Parts {
        Indexer& indexer;
        LibraryNames& libraries;
        DeckLoader& deckLoader;
        DeckCalibration& calibration;
        Learning& learning;
        HotKeyManager& hotkeys;
        Updater& updater;
        ColorWheel& colorWheel;
        Defaults& store;  // the program's settings file
    };
    // The parts, the file dialogs, the login item and the mover.
    static SettingsServices wiredTo(const Parts& parts);
};

}  // namespace cratel
