#pragma once
// Opening at login through the desktop's autostart folder: the entry
// $XDG_CONFIG_HOME/autostart/com.cratel.app.desktop runs this copy's program. The entry is
// repaired at every start when it was made for another copy or version. Main thread only.
#include <optional>
#include <string>

namespace cratel {
class Defaults;
}

namespace cratel::LoginItem {

// What the entry on disk does at the next login. The desktop asks no one to allow an
// autostart entry, and one runs from wherever its program lies: the states of needing
// approval or a move into Applications never occur.
enum class State {
    on = 0,
    off = 1,
    needsApproval = 2,
    notInApplications = 3,
};

inline constexpr const char* wantedKey = "launchAtLoginWanted";
inline constexpr const char* madeForKey = "loginEntryMadeFor";

std::string entryPath();

// The user wants the program opened at login, as `store` keeps it.
bool wanted(const Defaults& store);
void setWanted(Defaults& store, bool on);
bool inApplications();
// The entry is there and the desktop has not switched it off.
bool entryInstalled();
// The entry runs exactly this copy's program.
bool entryPointsHere();
// On when the entry is switched on and the program it runs is there to run.
State state();

// Turns opening at login on or off; the error text to show (the entry's path and the
// system's words), or nothing on success.
std::optional<std::string> set(Defaults& store, bool on);
// The error of the last write of the entry this run (from the switch or at start), until one
// succeeds or opening at login is turned off.
std::optional<std::string> lastError();
// Once at start: a working entry counts as the wish; a wished-for entry made for another
// copy or version, or missing, is written again.
void repairAtLaunch(Defaults& store);

}  // namespace cratel::LoginItem
