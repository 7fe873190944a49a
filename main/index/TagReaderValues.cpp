// The small value helpers of the tag reader, shared with the DJ-library readers.
#include <cmath>

#include "main/index/TagReader.h"
#include "platform/text/Codecs.h"
#include "platform/text/Numbers.h"
#include "platform/text/Unicode.h"

#include <unicode/uchar.h>

namespace cratel::TagReader {

namespace {

bool isSpaceLike(char32_t c, bool lineBreaksToo) {
    if (c == ' ' || c == '\t') return true;
    if (lineBreaksToo && (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029)) return true;
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Trims from both ends the characters `drop` accepts.
template <typename Pred>
std::string_view trim(std::string_view s, Pred drop) {
    size_t start = 0;
    while (start < s.size()) {
        size_t p = start;
        if (!drop(text::nextUtf8(s, p))) break;
        start = p;
    }
    size_t end = s.size();
    while (end > start) {
        size_t back = end - 1;
        while (back > start && (static_cast<unsigned char>(s[back]) & 0xC0) == 0x80) --back;
        size_t p = back;
        if (!drop(text::nextUtf8(s, p))) break;
        end = back;
    }
    return s.substr(start, end - start);
}

bool endsWithCaseless(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
        if (c != suffix[i]) return false;
    }
    return true;
}

bool isInvisible(char32_t c) {
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || u_isUWhiteSpace(static_cast<UChar32>(c));
}

}  // namespace

std::string qualityText(uint16_t quality) {
    if (quality == 0) return "";
    if (quality == alac) return "ALAC";
    if (quality & bitDepthFlag) return text::formatInt(quality & 0x7FFF) + "-bit";
    return text::formatInt(quality);
}

std::string bpmText(uint16_t tenths) {
    if (tenths == 0) return "";
    if (tenths % 10 == 0) return text::formatInt(tenths / 10);
    return text::formatFixed(tenths / 10.0, 1);
}

uint16_t bpmValue(std::string_view input) {
    const std::string valid = text::lossyUtf8(input);
    std::string s(trim(valid, [](char32_t c) { return isSpaceLike(c, false); }));
    for (char& c : s) {
        if (c == ',') c = '.';
    }
    size_t n = 0;
    while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.')) ++n;
    std::string prefix = s.substr(0, n);
    // from_chars rejects "120." and ".5", which are numbers here.
    if (!prefix.empty() && prefix.back() == '.') prefix += '0';
    if (!prefix.empty() && prefix.front() == '.') prefix.insert(prefix.begin(), '0');
    const auto x = text::parseDouble(prefix);
    if (!x || !(*x >= 20 && *x < 999)) return 0;
    return static_cast<uint16_t>(std::round(*x * 10));
}

std::string keyValue(std::string_view input) {
    const std::string valid = text::lossyUtf8(input);
    std::string_view t = trim(valid, [](char32_t c) { return isSpaceLike(c, true); });
    if (t.empty() || text::graphemeCount(t) >= 13) return "";
    auto trimmed = [](std::string_view s) { return std::string(trim(s, [](char32_t c) { return isSpaceLike(c, true); })); };
    std::string key;
    if (endsWithCaseless(t, "minor")) key = trimmed(t.substr(0, t.size() - 5)) + "m";
    else if (endsWithCaseless(t, "major")) key = trimmed(t.substr(0, t.size() - 5));
    else if (endsWithCaseless(t, "min")) key = trimmed(t.substr(0, t.size() - 3)) + "m";
    else if (endsWithCaseless(t, "maj")) key = trimmed(t.substr(0, t.size() - 3));
    else key = std::string(t);
    std::string out;
    size_t pos = 0;
    while (pos < key.size()) {
        const size_t start = pos;
        const char32_t c = text::nextUtf8(key, pos);
        if (!isInvisible(c)) out.append(key, start, pos - start);
    }
    return text::graphemeCount(out) <= 4 ? out : "";
}

}  // namespace cratel::TagReader
