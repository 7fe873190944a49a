// The small value helpers of the tag reader, shared with the DJ-library readers.
#include <cmath>

#include "main/index/TagReader.h"
#include "main/index/TagReaderText.h"
#include "platform/text/Codecs.h"
#include "platform/text/Numbers.h"
#include "platform/text/Unicode.h"

#include <unicode/uchar.h>

namespace cratel::TagReader {

namespace {

// `suffix` must be given in lower case, since only the letters of `s` are folded before the
// comparison.
bool endsWithCaseless(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
        if (c != suffix[i]) return false;
    }
    return true;
}

// White space, or holding a control or format character anywhere.
bool isInvisibleCluster(std::string_view cluster) {
    size_t pos = 0;
    bool first = true;
    while (pos < cluster.size()) {
        const auto c = static_cast<UChar32>(text::nextUtf8(cluster, pos));
        const int8_t type = u_charType(c);
        // White space counts only as the first code point of the cluster, while a control or
        // format character counts at every position.
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || (first && u_isUWhiteSpace(c))) return true;
        first = false;
    }
    return false;
}

}  // namespace

std::string qualityText(uint16_t quality) {
    if (quality == 0) return "";
    // alac has the bitDepthFlag bit set too, so it must be tested before the flag. With the flag,
    // 0x8000 | 24 gives "24-bit".
    if (quality == alac) return "ALAC";
    if (quality & bitDepthFlag) return text::formatInt(quality & 0x7FFF) + "-bit";
    return text::formatInt(quality);
}

std::string bpmText(uint16_t tenths) {
    if (tenths == 0) return "";
    // Whole tempos lose their decimal: 1280 gives "128", while 1285 gives "128.5".
    if (tenths % 10 == 0) return text::formatInt(tenths / 10);
    return text::formatFixed(tenths / 10.0, 1);
}

// Reads the number at the start of the text and ignores what follows: "128,5 BPM" becomes "128.5"
// and returns 1285. Zero means no usable tempo.
uint16_t bpmValue(std::string_view input) {
    const std::string valid = text::lossyUtf8(input);
    std::string s(trimSpaces(valid));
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
    // The negated form also turns away NaN. The upper bound keeps ten times the value, at most
    // 9990 after rounding, well inside uint16_t.
    if (!x || !(*x >= 20 && *x < 999)) return 0;
    return static_cast<uint16_t>(std::round(*x * 10));
}

// Shortens a key name to at most four user-perceived characters: "F# minor" loses its suffix, is
// trimmed to "F#" and gets an "m", giving "F#m". Major keys just lose the suffix.
std::string keyValue(std::string_view input) {
    const std::string valid = text::lossyUtf8(input);
    std::string_view t = trimSpaces(valid, true);
    // An early bound on the raw text; "Ab minor" counts 8. The limit of 4 is applied to the
    // finished key.
    if (t.empty() || text::graphemeCount(t) >= 13) return "";
    auto trimmed = [](std::string_view s) { return std::string(trimSpaces(s, true)); };
    std::string key;
    if (endsWithCaseless(t, "minor")) key = trimmed(t.substr(0, t.size() - 5)) + "m";
    else if (endsWithCaseless(t, "major")) key = trimmed(t.substr(0, t.size() - 5));
    else if (endsWithCaseless(t, "min")) key = trimmed(t.substr(0, t.size() - 3)) + "m";
    else if (endsWithCaseless(t, "maj")) key = trimmed(t.substr(0, t.size() - 3));
    else key = std::string(t);
    // Whole user-perceived characters go: a joiner or mark travels with the letter it joins.
    std::string out;
    for (std::string_view cluster : text::graphemeClusters(key)) {
        if (!isInvisibleCluster(cluster)) out += cluster;
    }
    // A key that is still too long is dropped whole instead of being cut: "A flat minor" ends as
    // "Aflatm", six characters, and returns "".
    return text::graphemeCount(out) <= 4 ? out : "";
}

}  // namespace cratel::TagReader
