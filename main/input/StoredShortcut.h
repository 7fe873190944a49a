#pragma once
// Keeps the global shortcut in step with the stored one: registers it now and again with every
// value written to the setting, which also ends a pause of the shortcut recorder.
#include "main/core/HotKeyCombo.h"
#include "main/core/Prefs.h"

namespace cratel {

class HotKeyManager;

Subscription followStoredShortcut(Setting<HotKeyCombo>& stored, HotKeyManager& manager);

}  // namespace cratel
