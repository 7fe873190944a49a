/*
 * A byte scan lets printable ASCII through as a plain copy. Other text is decoded one character at
 * a time by nextUtf8, which moves the position on, and each character is appended again or written
 * as an escape.
 */
#include "platform/text/VisibleText.h"

#include <cstdio>

#include "platform/text/Codecs.h"

namespace cratel::text {

namespace {

void appendEscape(std::string& out, char32_t cp) {
    switch (cp) {
        case U'\t': out += "\\t"; return;
        case U'\n': out += "\\n"; return;
        case U'\r': out += "\\r"; return;
        default: break;
    }
    // The longest result is a backslash, "u", eight hex digits and the terminator: 11 bytes.
    char code[12];
    if (cp < 0x80) std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(cp));
    else std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(cp));
    out += code;
}

bool hasHiddenControlOrBadByte(std::string_view bytes) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A coarse test: "é" (C3 A9) also takes the slow path, which gives it back unchanged.
        if (b < 0x20 || b >= 0x7F) return true;  // a control, or anything past ASCII: look closer
    }
    return false;
}

}  // namespace

bool isHiddenControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0x2028 || cp == 0x2029;
}

std::string visibleText(std::string_view bytes) {
    if (!hasHiddenControlOrBadByte(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    size_t pos = 0;
    while (pos < bytes.size()) {
        const char32_t cp = nextUtf8(bytes, pos);
        if (isHiddenControl(cp)) appendEscape(out, cp);
        else appendUtf8(out, cp);
    }
    return out;
}

}  // namespace cratel::text
