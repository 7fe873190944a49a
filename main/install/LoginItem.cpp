#include "main/install/LoginItem.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "main/core/L.h"
#include "main/install/AppBundle.h"
#include "main/install/AppVersion.h"
#include "platform/autostart/DesktopEntry.h"
#include "platform/defaults/Defaults.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/ReadWhole.h"
#include "platform/files/XdgPaths.h"

namespace cratel::LoginItem {

namespace {

constexpr size_t maxEntryBytes = 64 * 1024;

std::optional<autostart::ReadEntry> readEntryFile() {
    std::string text;
    if (files::readWhole(entryPath(), text, maxEntryBytes) != files::ReadStatus::read) return std::nullopt;
    return autostart::readEntry(text);
}

constexpr const char* env = "/usr/bin/env";

// GLib looks for an entry's program before it turns "%%" into "%", so it would not find a
// program whose path holds a percent sign and would skip the entry: env runs it instead.
std::vector<std::string> execFor(const std::string& program) {
    if (program.find('%') != std::string::npos) return {env, program};
    return {program};
}

bool pointsHere(const autostart::ReadEntry& entry) { return entry.exec == execFor(AppBundle::running().executable); }

void removeEntry() { ::unlink(entryPath().c_str()); }

std::string tag() { return AppBundle::running().executable + " " + AppVersion::currentVersion(); }

std::optional<std::string>& lastWriteError() {
    static std::optional<std::string> error;
    return error;
}

}  // namespace

std::string entryPath() { return files::configHome() + "/autostart/com.cratel.app.desktop"; }

bool wanted(const Defaults& store) { return store.boolValue(wantedKey); }
void setWanted(Defaults& store, bool on) { store.set(wantedKey, on); }

bool inApplications() { return AppBundle::running().inApplications(files::homeFolder()); }

bool entryInstalled() {
    const auto entry = readEntryFile();
    return entry && entry->enabled;
}

bool entryPointsHere() {
    const auto entry = readEntryFile();
    return entry && pointsHere(*entry);
}

State state() {
    const auto entry = readEntryFile();
    if (!entry || !entry->enabled || entry->exec.empty()) return State::off;
    // The program the entry starts, through env when it needed it; a bare name is looked up
    // by the desktop and cannot be judged here.
    const std::string& program = entry->exec.size() > 1 && entry->exec[0] == env ? entry->exec[1] : entry->exec[0];
    if (program.find('/') == std::string::npos) return State::on;
    return ::access(program.c_str(), X_OK) == 0 ? State::on : State::off;
}

std::optional<std::string> set(Defaults& store, bool on) {
    setWanted(store, on);
    lastWriteError().reset();
    if (!on) {
        removeEntry();
        return std::nullopt;
    }
    const auto text = autostart::entryText({.name = "Cratel",
                                            .comment = "Find a track in your music as you type",
                                            .icon = "com.cratel.app",
                                            .exec = execFor(AppBundle::running().executable)});
    // An entry cannot hold a program path that is not UTF-8 or holds control characters.
    const int error = !text ? EILSEQ : files::writeAtomically(entryPath(), *text) ? 0 : errno;
    if (error != 0)
        lastWriteError() =
            L("Could not write the autostart entry %@: %@", entryPath(), std::string(std::strerror(error)));
    return lastWriteError();
}

std::optional<std::string> lastError() { return lastWriteError(); }

void repairAtLaunch(Defaults& store) {
    const auto entry = readEntryFile();
    if (entry && !entry->enabled) {
        // Switched off in the desktop's own list of startup programs: that is the user's answer.
        setWanted(store, false);
        return;
    }
    if (entry) setWanted(store, true);
    if (!wanted(store) || !inApplications()) return;
    if (store.string(madeForKey) != tag()) {
        removeEntry();
        (void)set(store, true);
        store.set(madeForKey, tag());
        return;
    }
    if (!entry || !pointsHere(*entry)) (void)set(store, true);
}

}  // namespace cratel::LoginItem
