#pragma once
// What the user reads when the global shortcut or deck loading cannot work in this session:
// the cause on this desktop, and what still works.
#include <string>

#include "main/core/HotKeyCombo.h"
#include "platform/x11/Missing.h"

namespace cratel {

class HotKeyManager;

namespace InputProblems {

// Why the stored shortcut does not work; empty when it does.
std::string shortcut(const HotKeyManager& manager, const HotKeyCombo& stored);
// Why a deck cannot be loaded, with the way that still works: for the settings window.
std::string deckLoading(x11::Missing missing);
// The same in a few words, for the panel's footer.
std::string deckLoadingBrief(x11::Missing missing);

}  // namespace InputProblems
}  // namespace cratel
