#pragma once
// What every test panel works with from its test's home: the learning, pins and settings there,
// with the index status, tempo fixes, presses and update source the test keeps. The test adds
// its engine or index, its version, workspace and, where it loads decks, its loader.
#include "main/core/Prefs.h"
#include "main/index/IndexStatus.h"
#include "main/library/TempoFix.h"
#include "main/panel/SearchPanelController.h"
#include "main/search/Learning.h"
#include "main/search/Pins.h"
#include "support/TempDir.h"

namespace cratel::testing {

inline SearchPanelController::Environment homeEnvironment(IsolatedHome& home, IndexStatus& status,
                                                          TempoFix& tempoFix, x11::ButtonPresses& presses,
                                                          SearchPanelController::VersionSource& version) {
    SearchPanelController::Environment env;
    env.status = &status;
    env.learning = &home.learning();
    env.pins = &home.pins();
    env.tempoFix = &tempoFix;
    env.prefs = &home.prefs();
    env.presses = &presses;
    env.availableVersion = &version;
    return env;
}

}  // namespace cratel::testing
