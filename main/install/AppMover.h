#pragma once
// Keeps one copy of Cratel, in an Applications folder (~/Applications, or /opt when the user
// may write there). A copy unpacked elsewhere offers to move itself: it is copied next to
// its new place first, an older copy there goes to the Trash only once the copy is whole,
// the running copy goes to the Trash, and the new copy is started and waits for this one to
// end. A copy in Applications ends the copies that run from other places. Main thread only.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cratel {
class Defaults;
}

namespace cratel::dbus {
class RunningCopies;
}

namespace cratel::AppMover {

inline constexpr const char* declinedKey = "moveToApplicationsDeclined";
// Tells a relaunched copy which process to wait for.
inline constexpr const char* waitForEnv = "CRATEL_WAIT_FOR_PID";
inline constexpr double forceQuitSeconds = 2.0;

// What the move reaches outside itself; tests replace these.
struct Hooks {
    std::function<bool()> askToMove;                      // the offer: true for "Move to Applications"
    std::function<void(const std::string&)> showFailure;  // the alert when a move failed
    std::function<bool(const std::string& program, pid_t waitFor)> relaunch;
    std::function<void()> quit;
    std::string systemApplications = "/opt";
};
Hooks& hooks();

// Once at start: offers the move when this copy runs from elsewhere. True when the move
// succeeded and the program is about to quit. `store` keeps a declined offer.
bool offerIfNeeded(Defaults& store);
// Moves now; shows the failure. True on success.
bool moveNow();
// Once at start: when this copy runs from an Applications folder, asks the copies that run
// from other places to quit, and ends those that refuse at once, or that still run 2 s later.
// The bus names of the copies it ends.
std::vector<std::string> closeOtherCopies(dbus::RunningCopies& copies);

// Where the moved copy goes: /opt/Cratel when /opt is writable, else ~/Applications/Cratel.
std::string destination();
// The move itself; the error in the system's words, or nothing on success.
std::optional<std::string> move();

// First thing at start: a relaunched copy waits (at most 30 s) for the copy that started it.
void waitForPreviousCopy();

}  // namespace cratel::AppMover
