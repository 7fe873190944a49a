#include "main/core/Prefs.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "main/core/Formats.h"
#include "platform/files/XdgPaths.h"

namespace cratel {

using nlohmann::json;

namespace {

std::unique_ptr<Prefs>& sharedSlot() {
    static std::unique_ptr<Prefs> slot;
    return slot;
}

std::vector<std::string> readList(Defaults& d, const char* key, std::vector<std::string> fallback) {
    auto v = d.stringList(key);
    return v ? *v : std::move(fallback);
}

// Removes the disk root and the four home folders from an old folder list (once per store).
std::vector<std::string> migrateFolders(Defaults& d, std::vector<std::string> folders, const std::string& home) {
    if (d.has("searchWholeMac")) return folders;
    const std::vector<std::string> migration = {home + "/Music", home + "/Downloads", home + "/Desktop",
                                                home + "/Documents"};
    std::erase_if(folders, [&](const std::string& f) {
        return f == "/" || std::find(migration.begin(), migration.end(), f) != migration.end();
    });
    d.set("folders", folders);
    d.set("searchWholeMac", true);
    return folders;
}

std::string defaultLanguage(const std::vector<std::string>& preferred) {
    if (!preferred.empty() && preferred.front().rfind("he", 0) == 0) return "he";
    return "en";
}

HotKeyCombo readHotKey(Defaults& d) {
    if (auto bytes = d.data("hotKey")) {
        if (auto combo = HotKeyCombo::fromJson(*bytes)) return *combo;
    }
    return HotKeyCombo::defaultCombo();
}

template <typename T>
std::function<void(const T&)> writer(Defaults& d, const char* key) {
    return [&d, key](const T& v) { d.set(key, json(v)); };
}

std::function<void(const std::set<std::string>&)> setWriter(Defaults& d) {
    return [&d](const std::set<std::string>& v) { d.set("enabledFormats", json(std::vector<std::string>(v.begin(), v.end()))); };
}

std::function<void(const HotKeyCombo&)> hotKeyWriter(Defaults& d) {
    return [&d](const HotKeyCombo& v) { d.setData("hotKey", v.toJson()); };
}

std::set<std::string> readFormats(Defaults& d) {
    auto v = d.stringList("enabledFormats");
    if (!v) return Formats::defaultEnabled();
    return std::set<std::string>(v->begin(), v->end());
}

}  // namespace

Prefs& Prefs::shared() {
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_unique<Prefs>(Defaults::standard(), systemPreferredLanguages(), files::homeFolder());
    return *slot;
}

void Prefs::resetShared() { sharedSlot().reset(); }

std::vector<std::string> Prefs::systemPreferredLanguages() {
    std::vector<std::string> out;
    auto add = [&](const char* value) {
        if (!value || !*value) return;
        std::string s(value);
        size_t start = 0;
        while (start <= s.size()) {
            const size_t colon = std::min(s.find(':', start), s.size());
            std::string entry = s.substr(start, colon - start);
            if (!entry.empty() && entry != "C" && entry != "POSIX") out.push_back(entry);
            start = colon + 1;
        }
    };
    add(std::getenv("LANGUAGE"));
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(var); v && *v) {
            add(v);
            break;
        }
    }
    return out;
}

// Members are read in the order of the stored-settings table; the migration runs before
// searchWholeMac is read so that it sees the value it just wrote.
Prefs::Prefs(Defaults& store, const std::vector<std::string>& preferredLanguages, const std::string& home)
    : enabledFormats(objectWillChange, readFormats(store), setWriter(store)),
      folders(objectWillChange, migrateFolders(store, readList(store, "folders", {}), home),
              writer<std::vector<std::string>>(store, "folders")),
      excluded(objectWillChange, readList(store, "excluded", {}), writer<std::vector<std::string>>(store, "excluded")),
      includeExternalDrives(objectWillChange, store.asBool("includeExternalDrives").value_or(true),
                            writer<bool>(store, "includeExternalDrives")),
      maxResults(objectWillChange, store.asInt("maxResults").value_or(50), writer<int64_t>(store, "maxResults")),
      learnThreshold(objectWillChange, store.asInt("learnThreshold").value_or(3), writer<int64_t>(store, "learnThreshold")),
      learningEnabled(objectWillChange, store.asBool("learningEnabled").value_or(true), writer<bool>(store, "learningEnabled")),
      hideOnDeactivate(objectWillChange, store.asBool("hideOnDeactivate").value_or(true), writer<bool>(store, "hideOnDeactivate")),
      alwaysOnTop(objectWillChange, store.boolValue("alwaysOnTop"), writer<bool>(store, "alwaysOnTop")),
      afterLoad(objectWillChange, store.asInt("afterLoad").value_or(0), writer<int64_t>(store, "afterLoad")),
      searchWholeMac(objectWillChange, store.asBool("searchWholeMac").value_or(true), writer<bool>(store, "searchWholeMac")),
      language(objectWillChange, store.string("language").value_or(defaultLanguage(preferredLanguages)),
               writer<std::string>(store, "language")),
      appearance(objectWillChange, store.string("appearance").value_or("system"), writer<std::string>(store, "appearance")),
      panelColor(objectWillChange, store.string("panelColor").value_or(""), writer<std::string>(store, "panelColor")),
      showPaths(objectWillChange, store.asBool("showPaths").value_or(true), writer<bool>(store, "showPaths")),
      showQuality(objectWillChange, store.asBool("showQuality").value_or(true), writer<bool>(store, "showQuality")),
      showBPM(objectWillChange, store.asBool("showBPM").value_or(true), writer<bool>(store, "showBPM")),
      showKey(objectWillChange, store.asBool("showKey").value_or(true), writer<bool>(store, "showKey")),
      rekordboxXML(objectWillChange, store.string("rekordboxXML").value_or(""), writer<std::string>(store, "rekordboxXML")),
      preferQuality(objectWillChange, store.asBool("preferQuality").value_or(true), writer<bool>(store, "preferQuality")),
      hideSmallFiles(objectWillChange, store.asBool("hideSmallFiles").value_or(true), writer<bool>(store, "hideSmallFiles")),
      minSizeMB(objectWillChange, store.asDouble("minSizeMB").value_or(1.0), writer<double>(store, "minSizeMB")),
      excludedWords(objectWillChange, readList(store, "excludedWords", {}),
                    writer<std::vector<std::string>>(store, "excludedWords")),
      hotKey(objectWillChange, readHotKey(store), hotKeyWriter(store)),
      d_(store) {}

std::optional<std::pair<double, double>> Prefs::panelTopLeft() const {
    auto v = d_.object("panelTopLeft");
    if (!v || !v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) return std::nullopt;
    return std::make_pair((*v)[0].get<double>(), (*v)[1].get<double>());
}

void Prefs::setPanelTopLeft(std::optional<std::pair<double, double>> point) {
    if (!point) return d_.remove("panelTopLeft");
    d_.set("panelTopLeft", json::array({point->first, point->second}));
}

std::optional<std::string> Prefs::dockEdge() const {
    auto v = d_.object("dockEdge");
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

void Prefs::setDockEdge(std::optional<std::string> edge) {
    if (!edge) return d_.remove("dockEdge");
    d_.set("dockEdge", *edge);
}

double Prefs::dockX() const { return d_.asDouble("dockX").value_or(mainScreenCenterX ? mainScreenCenterX() : 0.0); }
void Prefs::setDockX(double x) { d_.set("dockX", x); }
double Prefs::dockY() const { return d_.asDouble("dockY").value_or(400.0); }
void Prefs::setDockY(double y) { d_.set("dockY", y); }
bool Prefs::hasLaunchedBefore() const { return d_.boolValue("hasLaunchedBefore"); }
void Prefs::setHasLaunchedBefore(bool value) { d_.set("hasLaunchedBefore", value); }

std::optional<std::string> Prefs::lastRunVersion() const {
    auto v = d_.object("lastRunVersion");
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

void Prefs::setLastRunVersion(std::optional<std::string> version) {
    if (!version) return d_.remove("lastRunVersion");
    d_.set("lastRunVersion", *version);
}

}  // namespace cratel
