#pragma once
// What a panel on a private desktop works with, as the program gives it: the one index status,
// learning, pins, tempo fixes and settings, the session's presses and the desktop's file manager.
// The test adds its index or engine and, where it loads decks, its loader.
#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/install/AppVersion.h"
#include "main/library/TempoFix.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "platform/desktop/DesktopWorkspace.h"

namespace cratel::testing {

inline SearchPanelController::Environment desktopEnvironment(x11::ButtonPresses& presses,
                                                             SearchPanelController::VersionSource& version) {
    SearchPanelController::Environment env;
    env.status = &IndexStatus::shared();
    env.learning = &Learning::shared();
    env.pins = &Pins::shared();
    env.tempoFix = &TempoFix::shared();
    env.prefs = &Prefs::shared();
    env.presses = &presses;
    env.availableVersion = &version;
    env.currentVersion = AppVersion::currentVersion;
    env.workspace = &desktop::DesktopWorkspace::shared();
    return env;
}

}  // namespace cratel::testing
