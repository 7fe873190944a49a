/*
 * Turns raw tag values into search text, keeping no state between calls. In clean() each value is
 * repaired to UTF-8, blanked of invisible characters, trimmed and checked against the lower-cased
 * values before it, then joined to the result. legacy() handles 8-bit input and may return two
 * readings of the same bytes. Both case functions go through changeCase, which builds an ICU
 * string only when a non-ASCII byte is present.
 */
#include "main/index/TagReaderText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_set>

#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"
#include "platform/text/Trim.h"

namespace cratel::TagReader {

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

// `from` and `to` bound the ASCII letters to flip, and `change` does the same job on an ICU
// string, so the two must describe the same direction.
template <typename Change>
std::string changeCase(std::string_view utf8, char from, char to, Change change) {
    if (isAscii(utf8)) {
        std::string out(utf8);
        for (char& c : out) {
            // ASCII cases differ only in bit 0x20: 'A' (0x41) becomes 'a' (0x61). The range test
            // keeps digits and punctuation out of the flip.
            if (c >= from && c <= to) c = static_cast<char>(c ^ 0x20);
        }
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    change(u);
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool isControlOrFormat(char32_t c) {
    if (c < 0x80) return c < 0x20 || c == 0x7F;
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

// U+0000 and every control or format character becomes one space.
std::string blankInvisible(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t start = pos;
        const char32_t c = text::nextUtf8(utf8, pos);
        if (isControlOrFormat(c)) {
            out += ' ';
        } else {
            // The bytes nextUtf8 stepped over are copied as they stand, without encoding them
            // again.
            out.append(utf8, start, pos - start);
        }
    }
    return out;
}

}  // namespace

bool isSpaceLike(char32_t c, bool lineBreaks) {
    if (c == ' ' || c == '\t') return true;
    if (c < 0x80 && !lineBreaks) return false;
    if (lineBreaks && (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029)) {
        return true;
    }
    return c >= 0x80 && u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string_view trimSpaces(std::string_view s, bool lineBreaks) {
    return text::trimScalars(s, [lineBreaks](char32_t c) { return isSpaceLike(c, lineBreaks); });
}

std::string legacy(std::string_view bytes) {
    std::string latin = text::latin1ToUtf8(bytes);
    // In Latin-1 these bytes are accented letters, so neither reading can be ruled out: the single
    // byte 0xE0 yields "à א".
    const bool hebrewRange = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xE0 && b <= 0xFA;
    });
    if (!hebrewRange) return latin;
    const auto hebrew = text::windows1255ToUtf8(bytes);
    if (!hebrew || *hebrew == latin) return latin;
    return latin + " " + *hebrew;
}

std::string lowerCase(std::string_view utf8) {
    return changeCase(utf8, 'A', 'Z', [](icu::UnicodeString& u) { u.toLower(icu::Locale::getRoot()); });
}

std::string upperCase(std::string_view utf8) {
    return changeCase(utf8, 'a', 'z', [](icu::UnicodeString& u) { u.toUpper(icu::Locale::getRoot()); });
}

std::string clean(const Texts& texts) {
    std::string out;
    std::unordered_set<std::string> seen;
    for (const std::string& raw : texts) {
        // Blanking comes before trimming, so a control character at either end turns into a space
        // and is then trimmed off.
        const std::string blanked = blankInvisible(text::lossyUtf8(raw));
        const std::string_view value = trimSpaces(blanked);
        // The lower-cased form serves only to spot repeats; the first spelling is what goes out,
        // so "House" then "HOUSE" gives "House".
        if (value.empty() || !seen.insert(lowerCase(value)).second) continue;
        if (!out.empty()) out += ' ';
        out += value;
    }
    // A text of at most 400 bytes has at most 400 characters: skip the grapheme scan.
    if (out.size() <= maxTagCharacters) return out;
    return text::truncateGraphemes(out, maxTagCharacters);
}

}  // namespace cratel::TagReader
