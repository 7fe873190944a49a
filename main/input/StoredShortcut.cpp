#include "main/input/StoredShortcut.h"

#include "main/input/HotKeyManager.h"

namespace cratel {

Subscription followStoredShortcut(Setting<HotKeyCombo>& stored, HotKeyManager& manager) {
    manager.registerCombo(stored.get());
    // The change is announced before it is stored: register the value it carries.
    return stored.subscribeChanges([&manager](const HotKeyCombo& combo) { manager.registerCombo(combo); });
}

}  // namespace cratel
