/*
 * Turns the state of the X connection into the sentence a user reads. The shortcut text asks the
 * manager for the cause, while the two deck texts depend only on the value passed in. An empty
 * string means there is nothing to report.
 */
#include "main/input/InputProblems.h"

#include "main/core/L.h"
#include "main/input/HotKeyManager.h"

namespace cratel::InputProblems {

using x11::Missing;

std::string shortcut(const HotKeyManager& manager, const HotKeyCombo& stored) {
    // Missing is consulted only for a shortcut that does not work, which is why Missing::nothing
    // below still leads to a message.
    if (manager.working()) return {};
    switch (manager.missing()) {
        case Missing::xServer:
            return L("No X server answers, so global shortcuts cannot work. Add a keyboard shortcut in your desktop's "
                     "settings that runs cratel --toggle.");
        case Missing::xInput21:
        case Missing::xTest:
            return L("A shortcut of modifier keys only needs XInput 2.1, which this X server does not have. Record a key "
                     "combination instead, or add a keyboard shortcut in your desktop's settings that runs cratel "
                     "--toggle.");
        case Missing::key:
            return L("This keyboard has no key for %@. Click the shortcut button and press another one.", stored.display());
        // Nothing is missing and yet the shortcut fails, so the text after the switch names the
        // remaining cause.
        case Missing::nothing:
            break;
    }
    return L("%@ is already taken by the desktop or another program. Click the shortcut button and press another one.",
             stored.display());
}

std::string deckLoading(Missing missing) {
    switch (missing) {
        case Missing::nothing:
            return {};
        case Missing::xServer:
            return L("Loading to a deck needs an X server, and none answers. Drag the track onto the deck instead.");
        // Covers all remaining values: a new enumerator of Missing would be worded as a lack of
        // XTest unless it gets its own case.
        default:
            return L("Loading to a deck needs the XTest extension, which this X server does not have. Drag the track "
                     "onto the deck instead.");
    }
}

std::string deckLoadingBrief(Missing missing) {
    switch (missing) {
        case Missing::nothing:
            return {};
        case Missing::xServer:
            return L("Loading to a deck needs an X server: drag the track instead");
        default:
            return L("Loading to a deck needs XTest, which this X server lacks: drag the track instead");
    }
}

}  // namespace cratel::InputProblems
