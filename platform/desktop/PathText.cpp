/*
 * Renders paths as text for pasting. A path of plain characters comes back unchanged; one with
 * broken or hidden characters is written in the shell's $'...' form with escapes. The test and the
 * rendering both step through the path with plainCharacter(), so they agree on where characters
 * begin and which are plain.
 */
#include "platform/desktop/PathText.h"

#include <cstdio>

#include "platform/text/Codecs.h"
#include "platform/text/VisibleText.h"

namespace cratel::desktop::PathText {

namespace {

// The bytes of one character at `pos` (advanced past it); empty when they are not UTF-8 or
// make a character that must not be pasted as it is.
std::string_view plainCharacter(std::string_view path, size_t& pos) {
    const size_t start = pos;
    const char32_t cp = text::nextUtf8(path, pos);
    const std::string_view bytes = path.substr(start, pos - start);
    // The bytes are compared because a name may really contain U+FFFD, which is valid UTF-8 and
    // not a decoding failure.
    const bool broken = cp == 0xFFFD && bytes != "\xEF\xBF\xBD";
    if (broken || text::isHiddenControl(cp)) return {};
    return bytes;
}

bool needsQuoting(std::string_view path) {
    for (size_t pos = 0; pos < path.size();)
        if (plainCharacter(path, pos).empty()) return true;
    return false;
}

void appendByteEscape(std::string& out, unsigned char b) {
    switch (b) {
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        default: break;
    }
    char code[8];
    // Fixed at two digits, the most bash reads after \x, so a letter such as "A" that follows is
    // not taken into the escape.
    std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(b));
    out += code;
}

}  // namespace

std::string pastable(std::string_view path) {
    if (!needsQuoting(path)) return std::string(path);
    std::string out = "$'";
    for (size_t pos = 0; pos < path.size();) {
        const size_t start = pos;
        const std::string_view plain = plainCharacter(path, pos);
        if (plain.empty()) {
            // A rejected character can span several bytes, and each gets its own escape: "a"
            // followed by the byte FF becomes $'a\xFF'.
            for (size_t i = start; i < pos; ++i) appendByteEscape(out, static_cast<unsigned char>(path[i]));
        } else if (plain == "\\" || plain == "'") {
            // Inside $'...' a bare quote would end the text and a bare backslash would start an
            // escape.
            out += '\\';
            out += plain;
        } else {
            out += plain;
        }
    }
    return out + "'";
}

std::string pastable(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& path : paths) {
        if (!out.empty()) out += '\n';
        out += pastable(path);
    }
    return out;
}

}  // namespace cratel::desktop::PathText
