#pragma once
// Opening at login through the desktop's autostart folder: the entry
// $XDG_CONFIG_HOME/autostart/com.cratel.app.desktop runs this copy's program. The entry is
// repaired at every start when it was made for another copy or version. Main thread only.
#include <optional>
#include <string>

namespace cratel::LoginItem {

enum class State {
    on = 0,
    off = 1,
    needsApproval = 2,  // never on Linux: nothing asks the user to allow an autostart entry
    notInApplications = 3,
};

inline constexpr const char* wantedKey = "launchAtLoginWanted";
inline constexpr const char* madeForKey = "loginEntryMadeFor";
// Reads the same in every interface language.
inline constexpr const char* writeFailure = "Could not write the startup file.";

std::string entryPath();

// The user wants the program opened at login.
bool wanted();
void setWanted(bool on);
bool inApplications();
// The entry is there and the desktop has not switched it off.
bool entryInstalled();
// The entry runs exactly this copy's program.
bool entryPointsHere();
State state();

// Turns opening at login on or off; the error text to show, or nothing on success.
std::optional<std::string> set(bool on);
// The error of the last write of the entry this run (from the switch or at start), until one
// succeeds or opening at login is turned off.
std::optional<std::string> lastError();
// Once at start: a working entry counts as the wish; a wished-for entry made for another
// copy or version, or missing, is written again.
void repairAtLaunch();
// Desktops keep their own lists of startup programs; there is no one place to open.
void openSystemSettings();

}  // namespace cratel::LoginItem
