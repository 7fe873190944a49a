#include "platform/shortcuts/GnomeCustomShortcuts.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

// GLib last, and with the backend interface, to tell stored settings from the
// memory stand-in.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

namespace cratel::shortcuts {

namespace {

constexpr const char* listSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* entrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* listKey = "custom-keybindings";
constexpr const char* entryBase = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, Unref>;

bool schemaInstalled(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
    if (schema) g_settings_schema_unref(schema);
    return schema != nullptr;
}

// Without dconf GSettings keeps values in memory only: a shortcut "added" there
// is lost.
bool settingsAreStored() {
    GSettingsBackend* backend = g_settings_backend_get_default();
    if (!backend) return false;
    const char* type = G_OBJECT_TYPE_NAME(backend);
    const bool stored =
        std::strcmp(type, "GMemorySettingsBackend") != 0 && std::strcmp(type, "GNullSettingsBackend") != 0;
    g_object_unref(backend);
    return stored;
}

Settings listSettings() { return Settings(g_settings_new(listSchema)); }
Settings entrySettings(const std::string& path) {
    return Settings(g_settings_new_with_path(entrySchema, path.c_str()));
}

// GSettings refuses a malformed path with a warning and no settings object; the list is anyone's
// to write.
bool validPath(std::string_view path) {
    return path.size() >= 2 && path.front() == '/' && path.back() == '/' && path.find("//") == std::string_view::npos;
}

std::vector<std::string> entryPaths(GSettings* list) {
    std::vector<std::string> paths;
    gchar** values = g_settings_get_strv(list, listKey);
    for (gchar** v = values; v && *v; ++v) paths.emplace_back(*v);
    g_strfreev(values);
    return paths;
}

std::string text(GSettings* entry, const char* key) {
    gchar* value = g_settings_get_string(entry, key);
    std::string out = value ? value : "";
    g_free(value);
    return out;
}

CustomShortcuts::Entry read(const std::string& path) {
    Settings entry = entrySettings(path);
    return {text(entry.get(), "name"), text(entry.get(), "command"), text(entry.get(), "binding")};
}

// GNOME's own settings name new entries custom0/, custom1/, ...: the first such
// name not in use.
std::string freePath(const std::vector<std::string>& used) {
    const std::set<std::string> taken(used.begin(), used.end());
    for (int i = 0;; ++i) {
        const std::string path = std::string(entryBase) + "custom" + std::to_string(i) + "/";
        if (!taken.count(path)) return path;
    }
}

}  // namespace

bool GnomeCustomShortcuts::isGnomeDesktop() {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    std::stringstream list(desktops ? desktops : "");
    for (std::string name; std::getline(list, name, ':');)
        if (name == "GNOME") return true;
    return false;
}

bool GnomeCustomShortcuts::available() const {
    return isGnomeDesktop() && schemaInstalled(listSchema) && schemaInstalled(entrySchema) && settingsAreStored();
}

std::optional<CustomShortcuts::Entry> GnomeCustomShortcuts::find(const std::string& command) const {
    if (!available()) return std::nullopt;
    Settings list = listSettings();
    for (const std::string& path : entryPaths(list.get())) {
        if (!validPath(path)) continue;
        Entry entry = read(path);
        if (entry.command == command) return entry;
    }
    return std::nullopt;
}

bool GnomeCustomShortcuts::put(const Entry& wanted) {
    if (!available()) return false;
    Settings list = listSettings();
    std::vector<std::string> paths = entryPaths(list.get());
    std::string path;
    for (const std::string& p : paths)
        if (validPath(p) && read(p).command == wanted.command) path = p;
    const bool added = path.empty();
    if (added) path = freePath(paths);
    // The entry is complete before the list names it, so GNOME never reads half
    // of it.
    Settings entry = entrySettings(path);
    bool ok = g_settings_set_string(entry.get(), "name", wanted.name.c_str()) &&
              g_settings_set_string(entry.get(), "command", wanted.command.c_str()) &&
              g_settings_set_string(entry.get(), "binding", wanted.binding.c_str());
    if (ok && added) {
        paths.push_back(path);
        std::vector<const gchar*> values;
        for (const std::string& p : paths) values.push_back(p.c_str());
        values.push_back(nullptr);
        ok = g_settings_set_strv(list.get(), listKey, values.data());
    }
    g_settings_sync();
    // A write that dconf refused is dropped by then: only what reads back was
    // written.
    const auto stored = find(wanted.command);
    return ok && stored && stored->binding == wanted.binding && stored->name == wanted.name;
}

}  // namespace cratel::shortcuts
