#pragma once
// What a panel on a private desktop works with, as the program gives it: the index status, the
// tempo fixes, the learning, pins and settings of the test's home, the session's presses and the
// desktop's file manager. The test adds its index or engine and, where it loads decks, its loader.
#include "main/install/AppVersion.h"
#include "panel/HomeEnvironment.h"
#include "platform/desktop/DesktopWorkspace.h"

namespace cratel::testing {

inline SearchPanelController::Environment desktopEnvironment(IsolatedHome& home, IndexStatus& status,
                                                             TempoFix& tempoFix, x11::ButtonPresses& presses,
                                                             SearchPanelController::VersionSource& version) {
    SearchPanelController::Environment env = homeEnvironment(home, status, tempoFix, presses, version);
    env.currentVersion = AppVersion::currentVersion;
    env.workspace = &desktop::DesktopWorkspace::shared();
    return env;
}

}  // namespace cratel::testing
