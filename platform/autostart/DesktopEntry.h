#pragma once
// Desktop entry files (the freedesktop format of .desktop files): writing an entry that runs
// one program, reading back what it runs and whether it is switched on, and the two layers
// of escaping an Exec line needs: quoting of each argument, then escaping of the value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cratel::autostart {

// The Exec value for `argv`, each argument quoted; nothing when one cannot be written into a
// desktop file (not UTF-8, or holding control characters).
std::optional<std::string> execValue(const std::vector<std::string>& argv);
// The arguments of an Exec value (as stored, value escapes included); field codes such as
// %U are dropped and %% becomes %. Nothing for an unterminated quote.
std::optional<std::vector<std::string>> parseExec(std::string_view value);

// The escapes of a string value: \s \n \t \r and \\.
std::string escapeValue(std::string_view text);
std::string unescapeValue(std::string_view value);

struct EntryFields {
    std::string name;
    std::string comment;
    std::string icon;
    std::vector<std::string> exec;
};

// The whole file text of an application entry; nothing when a field cannot be written.
std::optional<std::string> entryText(const EntryFields& fields);

struct ReadEntry {
    std::vector<std::string> exec;  // empty when there is no readable Exec line
    // False when the desktop switched the entry off: Hidden=true or
    // X-GNOME-Autostart-enabled=false.
    bool enabled = true;
};

// The [Desktop Entry] group of a file's text.
ReadEntry readEntry(std::string_view text);

}  // namespace cratel::autostart
