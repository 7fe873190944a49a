// The Hebrew table: its key set, and the rules every value must follow so that a
// formatted or mixed-script text still renders and fills in correctly.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "main/core/Loc.h"
#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"

namespace {

namespace fs = std::filesystem;
using cratel::Loc::Table;

const std::string kRlm = "\u200f";
const std::string kLrm = "\u200e";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// tests/core/loc-keys.txt: one key per line; "\n" and "\\" stand for a newline and a backslash.
std::vector<std::string> expectedKeys() {
    std::istringstream lines(readFile(fs::path(CRATEL_SOURCE_DIR) / "tests/core/loc-keys.txt"));
    std::vector<std::string> keys;
    for (std::string line; std::getline(lines, line);) {
        std::string key;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                key += line[i + 1] == 'n' ? '\n' : line[i + 1];
                ++i;
            } else {
                key += line[i];
            }
        }
        keys.push_back(key);
    }
    return keys;
}

// The printf conversions of a format text in order ("%%" is a literal percent sign).
std::vector<std::string> placeholders(const std::string& format) {
    std::vector<std::string> found;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::string_view("-+ 0#").find(format[j]) != std::string_view::npos) ++j;
        while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.')) ++j;
        while (j < format.size() && std::string_view("hlqLzjt").find(format[j]) != std::string_view::npos) ++j;
        found.push_back(format.substr(i, j < format.size() ? j - i + 1 : j - i));
        i = j;
    }
    return found;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> cps;
    for (size_t pos = 0; pos < text.size();) cps.push_back(cratel::text::nextUtf8(text, pos));
    return cps;
}

bool isLatinLetter(char32_t cp) {
    UErrorCode err = U_ZERO_ERROR;
    return cratel::text::isLetter(cp) && uscript_getScript(static_cast<UChar32>(cp), &err) == USCRIPT_LATIN;
}

// A Hebrew letter written straight against a Latin one, looking through directional marks,
// which do not separate the words on screen.
std::string hebrewTouchingLatin(const std::string& text) {
    std::vector<char32_t> cps = codePoints(text);
    std::erase_if(cps, [](char32_t c) { return c == 0x200E || c == 0x200F; });
    for (size_t i = 1; i < cps.size(); ++i) {
        const char32_t a = cps[i - 1], b = cps[i];
        if ((cratel::text::isHebrewLetter(a) && isLatinLetter(b)) || (isLatinLetter(a) && cratel::text::isHebrewLetter(b))) {
            std::string pair;
            cratel::text::appendUtf8(pair, a);
            cratel::text::appendUtf8(pair, b);
            return pair;
        }
    }
    return {};
}

// The direction of the first character that has a strong one, placeholders skipped:
// 'L' for left to right (Latin), 'R' for right to left (Hebrew, U+200F), 0 for none.
char firstStrongDirection(const std::string& text) {
    const std::vector<char32_t> cps = codePoints(text);
    for (size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == U'%') {
            while (i + 1 < cps.size() && (cps[i + 1] == U'.' || cps[i + 1] == U'l' || (cps[i + 1] >= U'0' && cps[i + 1] <= U'9'))) ++i;
            ++i;  // the conversion letter
            continue;
        }
        const UCharDirection d = u_charDirection(static_cast<UChar32>(cps[i]));
        if (d == U_LEFT_TO_RIGHT) return 'L';
        if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return 'R';
    }
    return 0;
}

// `words` in `text` with no Hebrew letter joined right before or after them.
bool hasHebrewWords(const std::string& text, const std::string& words) {
    const std::vector<char32_t> t = codePoints(text), w = codePoints(words);
    for (size_t i = 0; i + w.size() <= t.size(); ++i) {
        if (!std::equal(w.begin(), w.end(), t.begin() + static_cast<std::ptrdiff_t>(i))) continue;
        const bool joinedBefore = i > 0 && cratel::text::isHebrewLetter(t[i - 1]);
        const bool joinedAfter = i + w.size() < t.size() && cratel::text::isHebrewLetter(t[i + w.size()]);
        if (!joinedBefore && !joinedAfter) return true;
    }
    return false;
}

bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

size_t skipSpace(const std::string& s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// Reads the string literal opening at s[i] (a '"'), appending its text; returns the index after it.
size_t readLiteral(const std::string& s, size_t i, std::string& out) {
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        if (e == 'n') out += '\n';
        else if (e == 't') out += '\t';
        else if (e == 'u' || e == 'U') {
            const size_t len = e == 'u' ? 4 : 8;
            cratel::text::appendUtf8(out, static_cast<char32_t>(std::stoul(s.substr(i + 1, len), nullptr, 16)));
            i += len;
        } else out += e;
    }
    return i + 1;
}

// The string-literal keys passed to L(...) in one source text (adjacent literals joined);
// comments and other literals are skipped so a mention there is not taken for a call.
std::vector<std::string> literalKeysIn(const std::string& s) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i != std::string::npos) i += 2;
        } else if (s[i] == '"') {
            std::string ignored;
            i = readLiteral(s, i, ignored);
        } else if (s[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
            i = s.find('\'', i + (s.compare(i, 2, "'\\") == 0 ? 3 : 2)) + 1;  // a character literal
        } else if (s[i] == 'L' && (i == 0 || !isIdentChar(s[i - 1])) && skipSpace(s, i + 1) < s.size() &&
                   s[skipSpace(s, i + 1)] == '(' && s[skipSpace(s, skipSpace(s, i + 1) + 1)] == '"') {
            std::string key;
            i = skipSpace(s, skipSpace(s, i + 1) + 1);
            while (i < s.size() && s[i] == '"') i = skipSpace(s, readLiteral(s, i, key));
            keys.push_back(key);
        } else {
            ++i;
        }
        if (i == std::string::npos || i == 0) break;
    }
    return keys;
}

const Table& he() { return cratel::Loc::he(); }

TEST(LocTable, HasExactlyTheInterfaceKeys) {
    const std::vector<std::string> keys = expectedKeys();
    const std::set<std::string> expected(keys.begin(), keys.end());
    ASSERT_EQ(keys.size(), 261u);
    ASSERT_EQ(expected.size(), keys.size()) << "duplicate line in loc-keys.txt";
    std::set<std::string> actual;
    for (const auto& [english, hebrew] : he()) actual.insert(english);
    for (const auto& key : expected) EXPECT_TRUE(actual.count(key)) << "no translation for: " << key;
    for (const auto& key : actual) EXPECT_TRUE(expected.count(key)) << "unknown key: " << key;
}

TEST(LocTable, OnlyHebrewHasATable) {
    const auto& tables = cratel::Loc::tables();
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_TRUE(tables.count("he"));
    EXPECT_EQ(tables.at("he"), &he());
}

TEST(LocTable, KeepsTheGivenValuesExactly) {
    const std::map<std::string, std::string> given = {
        {"Search your tracks…", "חפש שירים…"},
        {"%@ tracks indexed", "%@ שירים במנוע"},
        {"%d results", "%d תוצאות"},
        {"Quit Cratel", "צא מ־Cratel"},
        {"Always on Top", "תמיד למעלה (Always on Top)"},
        {"Learned: you drag this one often", "נלמד: אתה גורר את השיר הזה הרבה. קליק ימני › שכח כדי להסיר"},
        {"Windows Media", "Windows Media"},
        {"Cratel is running! 🎧", kRlm + "Cratel פועל! 🎧"},
        {"Cratel updated to version %@", kRlm + "Cratel עודכן לגרסה %@"},
        {"# and words after it search the Comments column of Serato / Traktor",
         kRlm + "# ואחריו מילים מחפש בעמודת Comments של Serato / Traktor"},
        {"Show the key (8A, Am…)", "להציג סולם (8A," + kRlm + " Am…)"},
        {"In rekordbox: File ▸ Export Collection in xml format.", "ב־rekordbox: " + kRlm + "File ▸ Export Collection in xml format."},
    };
    for (const auto& [english, hebrew] : given) {
        auto it = he().find(english);
        ASSERT_NE(it, he().end()) << english;
        EXPECT_EQ(it->second, hebrew) << english;
    }
}

TEST(LocTable, EveryValueIsNonEmptyValidUtf8) {
    for (const auto& [english, hebrew] : he()) {
        EXPECT_FALSE(hebrew.empty()) << english;
        EXPECT_TRUE(cratel::text::isValidUtf8(hebrew)) << english;
    }
}

TEST(LocTable, ValuesCarryTheKeysPlaceholdersInOrder) {
    for (const auto& [english, hebrew] : he()) {
        EXPECT_EQ(placeholders(hebrew), placeholders(english)) << english << "\n" << hebrew;
    }
}

TEST(LocTable, PlaceholderReaderSeesEveryConversion) {
    using V = std::vector<std::string>;
    EXPECT_EQ(placeholders("%@ tracks indexed · last full scan took %.1fs"), (V{"%@", "%.1f"}));
    EXPECT_EQ(placeholders("100%% of %ld files, %5.2f MB, %"), (V{"%ld", "%5.2f", "%"}));
    EXPECT_EQ(placeholders("no placeholders"), V{});
}

TEST(LocTable, ValuesKeepTheKeysSymbolsAndNames) {
    const std::vector<std::string> kept = {"↩", "←", "→", "↑", "↓", "▸", "›", "★", "☆", "📌", "🎧", "×", "÷", "·",
                                           "#", "Cratel", "Serato", "Traktor", "rekordbox", "Rekordbox", "DJ", "XML",
                                           "BPM", "Super", "Ctrl", "Alt", "Shift", "X11", "XInput 2.1", "XTest",
                                           "Wayland", "cratel --toggle", "com.cratel.toggle", "D-Bus"};
    for (const auto& [english, hebrew] : he()) {
        for (const auto& item : kept) {
            EXPECT_GE(occurrences(hebrew, item), occurrences(english, item)) << "'" << item << "' lost in: " << english;
        }
    }
}

TEST(LocTable, NoHebrewLetterTouchesALatinLetter) {
    for (const auto& [english, hebrew] : he()) {
        EXPECT_EQ(hebrewTouchingLatin(hebrew), "") << english << "\n" << hebrew;
    }
}

TEST(LocTable, AdjacencyCheckCatchesAMissingMaqaf) {
    EXPECT_EQ(hebrewTouchingLatin("צא מCratel"), "מC");
    EXPECT_EQ(hebrewTouchingLatin("ב" + kRlm + "rekordbox"), "בr");
    EXPECT_EQ(hebrewTouchingLatin("Macב"), "cב");
    EXPECT_EQ(hebrewTouchingLatin("צא מ־Cratel, 8A"), "");
}

// Directional marks appear only where the mixed-direction texts need them to render in order.
TEST(LocTable, DirectionalMarksStandOnlyWhereNeeded) {
    const std::string fromSerato =
        "From Mixxx, Serato, Traktor or rekordbox when they have it, else from the file's tags. Shown next to the file type.";
    const std::string notAnExport =
        "That file isn't a rekordbox collection export. In rekordbox use File ▸ Export Collection in xml format.";
    struct Marks {
        size_t rlm, lrm;
    };
    const std::map<std::string, Marks> withMarks = {
        {"Cratel is running! 🎧", {1, 0}},
        {"Cratel updated to version %@", {1, 0}},
        {"# and words after it search the Comments column of Serato / Traktor", {1, 0}},
        {"Show the key (8A, Am…)", {1, 0}},
        {"In rekordbox: File ▸ Export Collection in xml format.", {1, 0}},
        {fromSerato, {1, 0}},
        {notAnExport, {1, 0}},
        {"Type # and then words from your Comments column, like #house or #closing songs. You get the tracks whose "
         "Comments in Serato or Traktor have those words or some of them, the closest first. Words before the # "
         "search names as usual.",
         {0, 2}},
        {"Your rekordbox comments: type # and a word, like #wedding (after you connect the XML).", {0, 1}},
        {"↩ / %@ show in the file manager", {1, 0}},
        {"Cratel is running from outside the Applications folder. Cratel can move itself there and reopen.", {1, 0}},
    };
    for (const auto& [english, hebrew] : he()) {
        auto it = withMarks.find(english);
        Marks want = it == withMarks.end() ? Marks{0, 0} : it->second;
        // A value that would start with a Latin word leads with the mark.
        if (it == withMarks.end() && hebrew.starts_with(kRlm) && firstStrongDirection(hebrew.substr(kRlm.size())) == 'L') {
            want.rlm = 1;
        }
        EXPECT_EQ(occurrences(hebrew, kRlm), want.rlm) << english;
        EXPECT_EQ(occurrences(hebrew, kLrm), want.lrm) << english;
    }
    for (const auto& [english, marks] : withMarks) EXPECT_TRUE(he().count(english)) << english;

    EXPECT_NE(he().at(fromSerato).find("Serato," + kRlm), std::string::npos);
    EXPECT_NE(he().at(notAnExport).find(kRlm + "File ▸ Export Collection in xml format."), std::string::npos);
}

const std::string kLri = "\u2066";
const std::string kPdi = "\u2069";

// What each left-to-right isolate in a value holds, in order ("" for an isolate left open).
std::vector<std::string> isolatedParts(const std::string& text) {
    std::vector<std::string> parts;
    for (size_t at = text.find(kLri); at != std::string::npos; at = text.find(kLri, at + kLri.size())) {
        const size_t end = text.find(kPdi, at);
        parts.push_back(end == std::string::npos ? "" : text.substr(at + kLri.size(), end - at - kLri.size()));
    }
    return parts;
}

// A key name ("Ctrl+↩", "Shift+←"), a path, the system's words, a quoted command or a list of
// Latin examples put into Hebrew is one left-to-right unit: it stands in an isolate, so the
// neutral characters at its ends stay with it. These are the isolates, in order; no other value
// has one.
TEST(LocTable, KeyNamesPathsAndLatinExamplesAreIsolated) {
    using Parts = std::vector<std::string>;
    const Parts one = {"%@"}, two = {"%@", "%@"};
    const std::map<std::string, Parts> isolated = {
        {"%@ to open/close", one},
        {"↩ / %@ show in the file manager", one},
        {"%@ open", one},
        {"%@ copy file", one},
        {"%@ %@ load to deck", two},
        {"Settings (%@)", one},
        {"Reset to %@", one},
        {"Click the button, then press the keys you want (for example %@, %@ or %@), tap one modifier key twice "
         "quickly (%@ or %@), or press modifier keys together and let go (%@). Press the same shortcut again to close "
         "the search.",
         Parts(6, "%@")},
        {"%@ is already taken by the desktop or another program. Click the shortcut button and press another one.", one},
        {"This keyboard has no key for %@. Click the shortcut button and press another one.", one},
        {"The search bar stays open above all your apps and doesn't close by itself. Your shortcut or %@ still closes "
         "it. Also in the right-click menu of the search bar.",
         one},
        {"Choose a track with ↑ ↓ and press %@ to load it on the left deck or %@ for the right deck. Works with Mixxx, "
         "Serato, Traktor and rekordbox. The search bar closes and you're back in your DJ app, unless you keep it open below.",
         two},
        {"Dragging to Mixxx, Serato, Traktor or rekordbox, or loading with %@ / %@.", two},
        {"Done! %@ and %@ now load to the decks of %@.", two},
        {"Not found. Mixxx keeps its library in %@; Cratel reads it from there once it appears.", one},
        {"Mixxx's library is no longer in %@. Cratel keeps the %@ tracks it read last.", one},
        {"Found: %@ tracks · read %@", one},
        {"Load to a deck with %@ %@: show Cratel once where the decks are.", two},
        {"Could not write the autostart entry %@: %@", two},
        {"The update server could not be reached. Try again later. (%@)", one},
        {"The update feed could not be read. (%@)", one},
        {"Show the quality under the file type (320, 24-bit…)", {"320, 24-bit…"}},
        {"The desktop opens the search with %@, whichever window has the keyboard.", one},
        {"In GNOME's keyboard shortcuts, %@ now runs “cratel --toggle”, which opens and closes the search from "
         "anywhere.",
         {"%@", "“cratel --toggle”"}},
        {"To open the search from anywhere, add a keyboard shortcut in your desktop's settings that runs the command "
         "“cratel --toggle”.",
         {"“cratel --toggle”"}},
    };
    for (const auto& [english, hebrew] : he()) {
        auto it = isolated.find(english);
        EXPECT_EQ(isolatedParts(hebrew), it == isolated.end() ? Parts{} : it->second) << english;
        EXPECT_EQ(occurrences(hebrew, kPdi), occurrences(hebrew, kLri)) << english;
    }
    for (const auto& [english, parts] : isolated) EXPECT_TRUE(he().count(english)) << english;
}

// Words and key symbols of another desktop, in English and as the Hebrew texts wrote them.
const std::vector<std::string> kForeignWords = {"⌘", "⌥", "⌃", "⇧", "Mac", "macOS", "Macintosh", "Finder",
                                                "menu bar", "Menu Bar", "System Settings", "Spotlight",
                                                "שורת התפריטים", "שורת תפריטים", "הגדרות המערכת", "מקינטוש"};

bool isAsciiLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The first foreign word in `text`; a Latin word counts only standing alone ("searchWholeMac"
// is a settings key, not a word of the interface).
std::string foreignWordIn(const std::string& text) {
    for (const std::string& word : kForeignWords) {
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            const bool latin = isAsciiLetter(word.front());
            const bool joinedBefore = latin && at > 0 && isAsciiLetter(text[at - 1]);
            const bool joinedAfter = latin && at + word.size() < text.size() && isAsciiLetter(text[at + word.size()]);
            if (!joinedBefore && !joinedAfter) return word;
        }
    }
    return {};
}

// Every string literal of a source text (comments and character literals skipped).
std::vector<std::string> literalsIn(const std::string& s) {
    std::vector<std::string> found;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i != std::string::npos) i += 2;
        } else if (s[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
            i = s.find('\'', i + (s.compare(i, 2, "'\\") == 0 ? 3 : 2)) + 1;
        } else if (s[i] == '"') {
            std::string literal;
            i = readLiteral(s, i, literal);
            found.push_back(literal);
        } else {
            ++i;
        }
        if (i == std::string::npos) break;
    }
    return found;
}

TEST(LocTable, ForeignWordCheckFindsWordsNotParts) {
    EXPECT_EQ(foreignWordIn("Show in Finder"), "Finder");
    EXPECT_EQ(foreignWordIn("↩ / ⌘R open"), "⌘");
    EXPECT_EQ(foreignWordIn("everything on your Mac."), "Mac");
    EXPECT_EQ(foreignWordIn("בשורת התפריטים"), "שורת התפריטים");
    EXPECT_EQ(foreignWordIn("searchWholeMac"), "");
    EXPECT_EQ(foreignWordIn("Machine, Macro"), "");
    EXPECT_EQ(literalsIn("a(\"one\"); // \"two\"\n/* \"three\" */ char c = '\"'; b(\"fo\\\"ur\");"),
              (std::vector<std::string>{"one", "fo\"ur"}));
}

// Every text the program shows names what a user presses and sees on this desktop: the
// translation table both ways, the what's-new notes, and every literal of the program's code
// (menu rows, tooltips, drawn key caps). The DJ-library readers are left out: they read what
// the DJ programs wrote, which names the Mac's disks.
TEST(LocTable, TextsSpeakOfThisDesktop) {
    for (const auto& [english, hebrew] : he()) {
        EXPECT_EQ(foreignWordIn(english), "") << english;
        EXPECT_EQ(foreignWordIn(hebrew), "") << hebrew;
    }
    for (const char* notes : {"resources/whatsnew.en.txt", "resources/whatsnew.he.txt"}) {
        const std::string text = readFile(fs::path(CRATEL_SOURCE_DIR) / notes);
        ASSERT_FALSE(text.empty()) << notes;
        EXPECT_EQ(foreignWordIn(text), "") << notes;
    }
    const std::set<std::string> sourceExts = {".cpp", ".h"};
    size_t files = 0;
    for (const char* folder : {"main", "platform"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(CRATEL_SOURCE_DIR) / folder)) {
            if (!entry.is_regular_file() || !sourceExts.count(entry.path().extension().string())) continue;
            if (entry.path().parent_path().filename() == "library") continue;
            ++files;
            for (const std::string& literal : literalsIn(readFile(entry.path())))
                EXPECT_EQ(foreignWordIn(literal), "") << entry.path() << ": \"" << literal << "\"";
        }
    }
    EXPECT_GT(files, 0u);
}

// A paragraph takes its direction from its first strong character: a Hebrew value that
// began with "Cratel" or "macOS" would lay out left to right.
TEST(LocTable, HebrewValuesReadRightToLeft) {
    for (const auto& [english, hebrew] : he()) {
        if (std::ranges::none_of(codePoints(hebrew), cratel::text::isHebrewLetter)) continue;
        EXPECT_EQ(firstStrongDirection(hebrew), 'R') << english << "\n" << hebrew;
    }
    EXPECT_EQ(firstStrongDirection("%d תוצאות"), 'R');
    EXPECT_EQ(firstStrongDirection("%@ שירים"), 'R');
    EXPECT_EQ(firstStrongDirection("⌘C העתק"), 'L');
    EXPECT_EQ(firstStrongDirection(kRlm + "Cratel פועל"), 'R');
}

// "בדק" reads first as "checked", and "לחץ על הדק" as "pull the trigger": DJs should read
// "deck" at a glance.
TEST(LocTable, DeckTextsReadAsDecks) {
    for (const auto& [english, hebrew] : he()) {
        EXPECT_FALSE(hasHebrewWords(hebrew, "בדק")) << english << "\n" << hebrew;
        EXPECT_FALSE(hasHebrewWords(hebrew, "על הדק")) << english << "\n" << hebrew;
    }
    EXPECT_TRUE(hasHebrewWords("לחץ על שם השיר בדק.", "בדק"));
    EXPECT_FALSE(hasHebrewWords("בדקה אחת", "בדק"));
}

// Each Hebrew example hashtag is led by a left-to-right mark; the bare "#" of the instructions is not.
TEST(LocTable, HebrewHashtagsAreLedByALeftToRightMark) {
    for (const auto& [english, hebrew] : he()) {
        const std::vector<char32_t> cps = codePoints(hebrew);
        for (size_t i = 0; i + 1 < cps.size(); ++i) {
            if (cps[i] != U'#') continue;
            const bool hebrewTag = cratel::text::isHebrewLetter(cps[i + 1]);
            const bool led = i > 0 && cps[i - 1] == 0x200E;
            EXPECT_EQ(led, hebrewTag) << english << "\n" << hebrew;
        }
    }
}

TEST(LocSourceKeys, ScannerFindsLiteralCallsOnly) {
    const std::string source = R"src(
        label.setText(L("Search your tracks…"));
        status = cratel::L( "%d results", n) + L("A" "B\"c\u2026");
        // L("in a comment")
        /* L("in a block comment") */
        auto s = "L(\"in a literal\")"; char q = '"'; int big = 1'000;
        XL("not L"); L(english); L ("Quit Cratel",
            x);
    )src";
    EXPECT_EQ(literalKeysIn(source),
              (std::vector<std::string>{"Search your tracks…", "%d results", "AB\"c…", "Quit Cratel"}));
}

// Every text the program hands to L as a literal has a translation.
TEST(LocSourceKeys, EveryLiteralKeyInTheProgramIsTranslated) {
    const fs::path root = fs::path(CRATEL_SOURCE_DIR) / "main";
    ASSERT_TRUE(fs::is_directory(root));
    const std::set<std::string> sourceExts = {".cpp", ".h", ".hpp", ".cc", ".mm"};
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !sourceExts.count(entry.path().extension().string())) continue;
        ++files;
        for (const auto& key : literalKeysIn(readFile(entry.path()))) {
            EXPECT_TRUE(he().count(key)) << entry.path() << ": L(\"" << key << "\") has no translation";
        }
    }
    EXPECT_GT(files, 0u);
}

}  // namespace
