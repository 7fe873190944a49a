/*
 * Turns a query and the index's counts into strings, keeping nothing between calls. displayTokens
 * walks the query one code point at a time and cuts it into words. footer takes the first case
 * that fits, by whether there are results and whether the query is blank, and joins that case's
 * hints into one line.
 */
#include "main/panel/PanelText.h"

#include "main/core/HotKeyCombo.h"
#include "main/core/L.h"
#include "main/search/SearchEngine.h"
#include "platform/text/CharacterClass.h"
#include "platform/text/Codecs.h"
#include "platform/text/Trim.h"
#include "platform/text/Unicode.h"

namespace cratel::PanelText {

namespace {

constexpr uint32_t shift = HotKeyCombo::shift, control = HotKeyCombo::control;

// Marks count, so a letter followed by a combining accent stays in one word.
bool isWordCharacter(char32_t cp) { return text::isLetter(cp) || text::isMark(cp) || text::hasNumericType(cp); }

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += footerSeparator;
        out += part;
    }
    return out;
}

std::string indexedCount(const FooterFacts& f) {
    std::string text = L("%@ tracks indexed", f.trackCount);
    if (f.scanning) text += L(" · updating library…");
    return text;
}

}  // namespace

// "Daft-Punk 99 #edit" gives "Daft", "Punk" and "99".
std::vector<std::string> displayTokens(std::string_view query) {
    const std::string words = SearchEngine::splitHashtags(query).first;
    std::vector<std::string> tokens;
    std::string current;
    for (size_t at = 0; at < words.size();) {
        const size_t start = at;
        // nextUtf8 moves `at` past the character, the loop's only advance; the bytes from `start`
        // to `at` are then copied unchanged.
        const char32_t cp = text::nextUtf8(words, at);
        if (isWordCharacter(cp)) {
            current.append(words, start, at - start);
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            // A moved-from string has no promised content, so it is emptied before the next word.
            current.clear();
        }
    }
    // A word that runs to the end of the query has no character after it to close it.
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

// Only spaces and tabs count: a lone "#" or a line break is not blank.
bool isBlank(std::string_view text) {
    return text::trimScalars(text, [](char32_t cp) { return cp == ' ' || cp == '\t'; }).empty();
}

// The order matters: results under a blank query are announced as pins, so that case comes before
// the plain count of results.
std::string footer(const FooterFacts& f) {
    const auto n = static_cast<int64_t>(f.resultCount);
    const bool blank = isBlank(f.query);
    if (n > 0 && blank)
        return joined({L("📌 %d pinned – they stay here until you play them", n), L("right-click › Remove Pin"),
                       L("drag = copy")});
    if (n > 0)
        return joined({L("%d results", n), L("drag = copy"),
                       L("%@ %@ load to deck", HotKeyCombo::keys(shift, "←"), HotKeyCombo::keys(shift, "→")),
                       L("↩ / %@ show in the file manager", HotKeyCombo::keys(control, "R")),
                       L("%@ open", HotKeyCombo::keys(control, "↩"))});
    // Looks at the whole query, so "house #edit" gets the hint as well as "#edit".
    if (!blank && f.query.find('#') != std::string::npos)
        return joined({L("No tracks found"), L("# and words after it search the Comments column of Serato / Traktor")});
    if (!blank) return joined({L("No tracks found"), indexedCount(f)});
    // Reached only with no results and a blank query.
    std::vector<std::string> parts{indexedCount(f)};
    // A shortcut that does not work here is not offered.
    if (!f.hotKey.empty()) parts.push_back(L("%@ to open/close", f.hotKey));
    parts.push_back(L("drag to the screen edge to dock"));
    parts.push_back("Cratel " + f.version);
    return joined(parts);
}

}  // namespace cratel::PanelText
