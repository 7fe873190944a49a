/*
 * Builds the text of a desktop entry and reads such text back. Writing quotes each argument and
 * then escapes the whole Exec value; reading undoes the two layers in the opposite order.
 * entryText() gives nothing if a field cannot be written, while readEntry() skips lines it does
 * not use.
 */
#include "platform/autostart/DesktopEntry.h"

#include <utility>

#include "platform/text/Codecs.h"

namespace cratel::autostart {

namespace {

// Bytes from 0x80 up pass the loop, since they belong to multi-byte characters that the UTF-8
// check has already accepted.
bool writable(std::string_view text) {
    if (!text::isValidUtf8(text)) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// Inside double quotes these four keep their meaning only behind a backslash.
constexpr std::string_view quotedEscapes = "\"`$\\";

// The argument 50%$ becomes "50%%\$", quotes included.
std::string quoteArgument(std::string_view arg) {
    std::string out = "\"";
    for (char c : arg) {
        if (quotedEscapes.find(c) != std::string_view::npos) out += '\\';
        out += c;
        if (c == '%') out += '%';  // a literal percent sign, not a field code
    }
    return out + "\"";
}

// Matches a whole argument only: %U is a field code, a%U is not.
bool isFieldCode(std::string_view arg) {
    return arg.size() == 2 && arg[0] == '%' && std::string_view("fFuUickdDnNvm").find(arg[1]) != std::string_view::npos;
}

std::string expandPercent(std::string_view arg) {
    std::string out;
    for (size_t i = 0; i < arg.size(); ++i) {
        out += arg[i];
        // Skips the second sign of a pair, so %% gives one percent sign; a lone one stays as it
        // is.
        if (arg[i] == '%' && i + 1 < arg.size() && arg[i + 1] == '%') ++i;
    }
    return out;
}

// A carriage return is cut from the end too, so lines ending in CR LF read like the others.
std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string escapeValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    // A plain leading space would be trimmed along with the blanks after the equals sign on
    // reading, so it is stored as \s.
    if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
    return out;
}

std::string unescapeValue(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // An unknown escape keeps its backslash, so that a quoting escape such as \$ still
                // reaches the argument parser.
                out += '\\', out += value[i];
        }
    }
    return out;
}

std::optional<std::string> execValue(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& arg : argv) {
        if (!writable(arg)) return std::nullopt;
        if (!line.empty()) line += ' ';
        line += quoteArgument(arg);
    }
    // The second layer doubles the backslashes of the first: a$b is quoted as "a\$b" and stored as
    // "a\\$b".
    return escapeValue(line);
}

std::optional<std::vector<std::string>> parseExec(std::string_view value) {
    const std::string s = unescapeValue(value);
    std::vector<std::string> args;
    std::string current;
    // Tracked apart from `current`, so that an empty quoted argument "" is still added to the
    // list.
    bool inArgument = false;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument) args.push_back(std::exchange(current, {}));
            inArgument = false;
            ++i;
        } else if (c == '"') {
            inArgument = true;
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                // Inside quotes a backslash is dropped only before one of the four special
                // characters; before another it is ordinary text.
                if (s[i] == '\\' && i + 1 < s.size() && quotedEscapes.find(s[i + 1]) != std::string_view::npos) ++i;
                current += s[i];
            }
            // The text ran out before the closing quote.
            if (i == s.size()) return std::nullopt;
            ++i;
        } else {
            inArgument = true;
            // Outside quotes a backslash makes the next character literal, a space included.
            if (c == '\\' && i + 1 < s.size()) ++i;
            current += s[i++];
        }
    }
    if (inArgument) args.push_back(current);
    std::vector<std::string> out;
    // Field codes are dropped before %% is reduced. The other way round, a literal %U, stored as
    // %%U, would be taken for a code and lost.
    for (const std::string& arg : args)
        if (!isFieldCode(arg)) out.push_back(expandPercent(arg));
    return out;
}

std::optional<std::string> entryText(const EntryFields& fields) {
    const auto exec = execValue(fields.exec);
    // An empty argument list yields an empty value rather than a failure, so it needs its own
    // test.
    if (!exec || fields.exec.empty()) return std::nullopt;
    // Line breaks are allowed in these fields, because escapeValue() writes them as \n and they
    // cannot start a new line in the file.
    for (const std::string* text : {&fields.name, &fields.comment, &fields.icon})
        if (!text::isValidUtf8(*text)) return std::nullopt;
    std::string out = "[Desktop Entry]\nType=Application\n";
    out += "Name=" + escapeValue(fields.name) + "\n";
    if (!fields.comment.empty()) out += "Comment=" + escapeValue(fields.comment) + "\n";
    out += "Exec=" + *exec + "\n";
    if (!fields.icon.empty()) out += "Icon=" + escapeValue(fields.icon) + "\n";
    out += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
    return out;
}

ReadEntry readEntry(std::string_view text) {
    ReadEntry entry;
    bool inMainGroup = false;
    while (!text.empty()) {
        // Without a final newline find() returns npos, and the minimum makes the rest of the text
        // the last line.
        const size_t eol = std::min(text.find('\n'), text.size());
        const std::string_view line = trimSpaces(text.substr(0, eol));
        text.remove_prefix(std::min(eol + 1, text.size()));
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header switches reading off, so the Exec of a further action group
            // does not replace the main one.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inMainGroup || eq == std::string_view::npos) continue;
        const std::string_view key = trimSpaces(line.substr(0, eq));
        const std::string_view value = trimSpaces(line.substr(eq + 1));
        // An Exec that cannot be parsed gives an empty list, and a later Exec line replaces an
        // earlier one. Either switch can turn the entry off, and no line turns it on again.
        if (key == "Exec") entry.exec = parseExec(value).value_or(std::vector<std::string>{});
        else if (key == "Hidden" && value == "true") entry.enabled = false;
        else if (key == "X-GNOME-Autostart-enabled" && value == "false") entry.enabled = false;
    }
    return entry;
}

}  // namespace cratel::autostart
