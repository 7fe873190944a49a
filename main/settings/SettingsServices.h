#pragma once
// What the settings window asks of the rest of the program: the indexer's rescan, the
// DJ-library reader's rekordbox status, the file choosers and the deck loader. standard()
// wires the real ones; tests replace any member, so no modal dialog opens in a test.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/library/LibraryNames.h"

namespace cratel {

// The deck-loading permission and positions (the deck loader and its calibration).
struct DeckControls {
    std::function<bool()> hasPermission;
    std::function<void()> requestPermission;
    std::function<void()> openAccessibilitySettings;
    std::function<void()> forgetPositions;
    std::function<void()> startCalibration;
};

struct SettingsServices {
    std::function<void()> rescan;
    std::function<LibraryNames::RekordboxStatus()> rekordboxStatus;
    std::function<void()> refreshLibraries;
    std::function<Signal<>&()> librariesChanged;
    std::function<bool(const std::string&)> isRekordboxXML;
    // Folder chooser: several folders, prompt "Choose"; nothing when the user cancels.
    std::function<std::optional<std::vector<std::string>>(QWidget* parent)> chooseFolders;
    // Export chooser: one XML file, opening in ~/Music, prompt "Choose"; nothing on cancel.
    std::function<std::optional<std::string>(QWidget* parent)> chooseExport;
    DeckControls decks;

    // The indexer, the DJ-library reader, the file dialogs, the deck loader and its calibration.
    static SettingsServices standard();
};

}  // namespace cratel
