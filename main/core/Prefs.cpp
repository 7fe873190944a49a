/*
 * Loads the settings from the store into observable members when constructed, pairing each
 * starting value with a function that writes under the same key. Values the store cannot supply
 * get a default. The panel and dock positions, launch marks and last version work differently:
 * their accessors go to the store at each call. The store is held by reference, in the write
 * functions as well, so it must outlive them.
 */
#include "main/core/Prefs.h"

#include <algorithm>
#include <cstdlib>

#include "main/core/Formats.h"

namespace cratel {

using nlohmann::json;

namespace {

// Keys that more than one function reads or writes.
constexpr const char* kFolders = "folders";
// These strings are the names inside saved settings; changing one leaves values stored under the
// old name unread.
constexpr const char* kSearchWholeMac = "searchWholeMac";
constexpr const char* kPanelTopLeft = "panelTopLeft";
constexpr const char* kDockEdge = "dockEdge";
constexpr const char* kDockX = "dockX";
constexpr const char* kDockY = "dockY";
constexpr const char* kHasLaunchedBefore = "hasLaunchedBefore";
constexpr const char* kNoTrayNoticeShown = "noTrayNoticeShown";
constexpr const char* kLastRunVersion = "lastRunVersion";

template <typename T>
std::function<void(const T&)> writer(Defaults& d, const char* key) {
    // The lambda keeps a reference to the store and the bare key pointer, so a key must live as
    // long as the setting. String literals do.
    return [&d, key](const T& v) { d.set(key, json(v)); };
}

// One function per way of reading a stored value; each takes the key once for both ways.
Stored<std::vector<std::string>> list(Defaults& d, const char* key) {
    return {d.stringList(key).value_or(std::vector<std::string>{}), writer<std::vector<std::string>>(d, key)};
}
Stored<std::string> text(Defaults& d, const char* key, std::string fallback) {
    return {d.string(key).value_or(std::move(fallback)), writer<std::string>(d, key)};
}
Stored<bool> boolean(Defaults& d, const char* key, bool fallback) {
    // The fallback goes only into memory. Nothing is stored until the write function runs, so a
    // changed default still reaches users who never set a value.
    return {d.asBool(key).value_or(fallback), writer<bool>(d, key)};
}
// The store's own Boolean accessor: false when absent.
Stored<bool> storeBoolean(Defaults& d, const char* key) { return {d.boolValue(key), writer<bool>(d, key)}; }
Stored<int64_t> integer(Defaults& d, const char* key, int64_t fallback) {
    return {d.asInt(key).value_or(fallback), writer<int64_t>(d, key)};
}
Stored<double> number(Defaults& d, const char* key, double fallback) {
    return {d.asDouble(key).value_or(fallback), writer<double>(d, key)};
}

Stored<std::set<std::string>> formatSet(Defaults& d, const char* key) {
    auto v = d.stringList(key);
    // No stored list means the default formats, but a stored empty list stays empty: every format
    // switched off is a valid choice.
    std::set<std::string> formats = v ? std::set<std::string>(v->begin(), v->end()) : Formats::defaultEnabled();
    return {std::move(formats),
            [&d, key](const std::set<std::string>& v) { d.set(key, json(std::vector<std::string>(v.begin(), v.end()))); }};
}

Stored<HotKeyCombo> hotKeyCombo(Defaults& d, const char* key) {
    HotKeyCombo combo = HotKeyCombo::defaultCombo();
    // Absent data and data that fails to decode both leave the default shortcut. The stored bytes
    // are not touched here.
    if (auto bytes = d.data(key)) {
        if (auto decoded = HotKeyCombo::fromJson(*bytes)) combo = *decoded;
    }
    return {combo, [&d, key](const HotKeyCombo& v) { d.setData(key, v.toJson()); }};
}

// Removes the disk root and the four home folders from an old folder list (once per store).
Stored<std::vector<std::string>> migratedFolders(Defaults& d, const std::string& home) {
    Stored<std::vector<std::string>> folders = list(d, kFolders);
    // The key's presence is the mark, not its value, so a user who later turns the setting off is
    // not migrated again.
    if (d.has(kSearchWholeMac)) return folders;
    const std::vector<std::string> migration = {home + "/Music", home + "/Downloads", home + "/Desktop",
                                                home + "/Documents"};
    std::erase_if(folders.initial, [&](const std::string& f) {
        // Paths are compared as whole strings: with home /home/u, "/home/u/Music" goes but
        // "/home/u/Music/Sets" stays.
        return f == "/" || std::find(migration.begin(), migration.end(), f) != migration.end();
    });
    // The cleaned list is written before the mark. If only this write takes effect, the next start
    // repeats the removal with the same result; the other order could leave a marked store with
    // the old list. A new store also passes through here and gets an empty list.
    d.set(kFolders, folders.initial);
    d.set(kSearchWholeMac, true);
    return folders;
}

std::string defaultLanguage(const std::vector<std::string>& preferred) {
    // Only the first preference counts, and only its beginning: "he_IL.UTF-8" gives Hebrew, while
    // "en_US" followed by "he_IL" gives English.
    if (!preferred.empty() && preferred.front().rfind("he", 0) == 0) return "he";
    return "en";
}

}  // namespace

std::vector<std::string> Prefs::systemPreferredLanguages() {
    std::vector<std::string> out;
    auto add = [&](const char* value) {
        if (!value || !*value) return;
        std::string s(value);
        size_t start = 0;
        while (start <= s.size()) {
            // For the last entry find() returns npos, which min() brings down to the size.
            // Otherwise colon + 1 would wrap to 0 and the loop would never end. "he:en" gives "he"
            // from 0, then "en" from 3, and stops at 6.
            const size_t colon = std::min(s.find(':', start), s.size());
            std::string entry = s.substr(start, colon - start);
            // "C" and "POSIX" name the neutral locale, not a language; empty entries come from
            // doubled or trailing colons.
            if (!entry.empty() && entry != "C" && entry != "POSIX") out.push_back(entry);
            start = colon + 1;
        }
    };
    // LANGUAGE is itself a priority list, so its entries go ahead of the locale's.
    add(std::getenv("LANGUAGE"));
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(var); v && *v) {
            add(v);
            // The first variable that is set hides the later ones, as in the locale rules.
            // LC_ALL=C therefore ends the search although it adds nothing.
            break;
        }
    }
    return out;
}

// Members are read in the order of the stored-settings table; the migration runs before
// searchWholeMac is read so that it sees the value it just wrote.
Prefs::Prefs(Defaults& store, const std::vector<std::string>& preferredLanguages, const std::string& home)
    : enabledFormats(objectWillChange, formatSet(store, "enabledFormats")),
      folders(objectWillChange, migratedFolders(store, home)),
      excluded(objectWillChange, list(store, "excluded")),
      includeExternalDrives(objectWillChange, boolean(store, "includeExternalDrives", true)),
      maxResults(objectWillChange, integer(store, "maxResults", 50)),
      learnThreshold(objectWillChange, integer(store, "learnThreshold", 3)),
      learningEnabled(objectWillChange, boolean(store, "learningEnabled", true)),
      hideOnDeactivate(objectWillChange, boolean(store, "hideOnDeactivate", true)),
      alwaysOnTop(objectWillChange, storeBoolean(store, "alwaysOnTop")),
      afterLoad(objectWillChange, integer(store, "afterLoad", 0)),
      searchWholeMac(objectWillChange, boolean(store, kSearchWholeMac, true)),
      language(objectWillChange, text(store, "language", defaultLanguage(preferredLanguages))),
      appearance(objectWillChange, text(store, "appearance", "system")),
      panelColor(objectWillChange, text(store, "panelColor", "")),
      showPaths(objectWillChange, boolean(store, "showPaths", true)),
      showQuality(objectWillChange, boolean(store, "showQuality", true)),
      showBPM(objectWillChange, boolean(store, "showBPM", true)),
      showKey(objectWillChange, boolean(store, "showKey", true)),
      rekordboxXML(objectWillChange, text(store, "rekordboxXML", "")),
      preferQuality(objectWillChange, boolean(store, "preferQuality", true)),
      hideSmallFiles(objectWillChange, boolean(store, "hideSmallFiles", true)),
      minSizeMB(objectWillChange, number(store, "minSizeMB", 1.0)),
      excludedWords(objectWillChange, list(store, "excludedWords")),
      hotKey(objectWillChange, hotKeyCombo(store, "hotKey")),
      d_(store) {}

std::optional<std::pair<double, double>> Prefs::panelTopLeft() const {
    auto v = d_.object(kPanelTopLeft);
    // The array and size tests must come before the indexing. A value of any other shape reads as
    // no saved position.
    if (!v || !v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) return std::nullopt;
    return std::make_pair((*v)[0].get<double>(), (*v)[1].get<double>());
}

void Prefs::setPanelTopLeft(std::optional<std::pair<double, double>> point) {
    // Removing the key, not storing a null, makes "no position" the same as never having been set.
    if (!point) return d_.remove(kPanelTopLeft);
    d_.set(kPanelTopLeft, json::array({point->first, point->second}));
}

std::optional<std::string> Prefs::dockEdge() const {
    auto v = d_.object(kDockEdge);
    // The type test keeps get() from throwing on a value that is not text.
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

void Prefs::setDockEdge(std::optional<std::string> edge) {
    if (!edge) return d_.remove(kDockEdge);
    d_.set(kDockEdge, *edge);
}

// value_or() receives its argument already evaluated, so the screen function, when set, is called
// at each read, even if a position is stored. With no function the fallback is 0.
double Prefs::dockX() const { return d_.asDouble(kDockX).value_or(mainScreenCenterX ? mainScreenCenterX() : 0.0); }
void Prefs::setDockX(double x) { d_.set(kDockX, x); }
double Prefs::dockY() const { return d_.asDouble(kDockY).value_or(400.0); }
void Prefs::setDockY(double y) { d_.set(kDockY, y); }
bool Prefs::hasLaunchedBefore() const { return d_.boolValue(kHasLaunchedBefore); }
void Prefs::setHasLaunchedBefore(bool value) { d_.set(kHasLaunchedBefore, value); }
bool Prefs::noTrayNoticeShown() const { return d_.boolValue(kNoTrayNoticeShown); }
void Prefs::setNoTrayNoticeShown(bool value) { d_.set(kNoTrayNoticeShown, value); }

std::optional<std::string> Prefs::lastRunVersion() const {
    auto v = d_.object(kLastRunVersion);
    // Empty on a store that has never recorded a version, so callers must handle that case apart
    // from a version that differs.
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

void Prefs::setLastRunVersion(std::optional<std::string> version) {
    if (!version) return d_.remove(kLastRunVersion);
    d_.set(kLastRunVersion, *version);
}

}  // namespace cratel
