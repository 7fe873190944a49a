#pragma once
// Which tab of the settings window is chosen: kept for the whole run (not stored), so the
// window reopens, and rebuilds after a language change, on the tab chosen last.
#include "platform/observable/Published.h"

namespace cratel {

class SettingsNav {
public:
    enum Tab { general = 0, fileTypes = 1, filters = 2, whereToSearch = 3, rekordbox = 4 };

    Published<int> tab{general};
};

}  // namespace cratel
