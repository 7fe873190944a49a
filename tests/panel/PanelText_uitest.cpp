// The footer's texts and the highlighted words, as tables of queries and index states.
#include <gtest/gtest.h>

#include "main/core/Prefs.h"
#include "main/panel/PanelText.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

using PanelText::FooterFacts;
using Strings = std::vector<std::string>;

// The text from the # on is dropped, then everything that is no letter, number or accent separates
// words, the underscore included. Case and order stay, and a query without words gives an empty
// list: "drum&bass" gives two words, "#live" none.
TEST(PanelText, DisplayTokensAreTheWordsBeforeTheHash) {
    const std::pair<const char*, Strings> cases[] = {
        {"house #closing", {"house"}},
        {"drum&bass", {"drum", "bass"}},
        {"  Deep   House ", {"Deep", "House"}},
        {"#live", {}},
        {"   ", {}},
        {"a-ha 99 luft_ballons", {"a", "ha", "99", "luft", "ballons"}},
        {"Café del Mar", {"Café", "del", "Mar"}},
        {"cafe\u0301", {"cafe\u0301"}},          // a combining accent stays with its letter
        {"שיר-אהבה", {"שיר", "אהבה"}},
        {"ｈｏｕｓｅ", {"ｈｏｕｓｅ"}},          // wide letters are letters
        {"½ time", {"½", "time"}},               // numbers of any kind
        {"🔥fire🔥", {"fire"}},
    };
    for (const auto& [query, expected] : cases) EXPECT_EQ(PanelText::displayTokens(query), expected) << query;
}

// A no-break space or a line break counts as text, so a general whitespace test would be too wide
// here.
TEST(PanelText, OnlySpacesAndTabsAreBlank) {
    EXPECT_TRUE(PanelText::isBlank(""));
    EXPECT_TRUE(PanelText::isBlank(" \t  "));
    EXPECT_FALSE(PanelText::isBlank(" x "));
    EXPECT_FALSE(PanelText::isBlank("\u00a0"));
    EXPECT_FALSE(PanelText::isBlank("\n"));
}

// The footer gets no language among its facts: it follows the preferences of the home, so each
// test sets the language there before it asks for a line.
class FooterTest : public ::testing::Test {
protected:
    testing::IsolatedHome home;
};

TEST_F(FooterTest, FirstMatchingCaseDecidesTheLine) {
    home.prefs().language = "en";
    struct Case {
        size_t results;
        const char* query;
        bool scanning;
        const char* expected;
    };
    // The order of the cases matters. Results under a blank query are pins, so two of them never
    // read "2 results". Then come the results, the hint for a query with # and the plain "No
    // tracks found", and last the idle line. The scan is mentioned only in the lines that give the
    // number of indexed tracks, so it changes nothing for pins or for the hint.
    const Case cases[] = {
        {2, "", false, "📌 2 pinned – they stay here until you play them   ·   right-click › Remove Pin   ·   drag = copy"},
        {2, " \t ", true, "📌 2 pinned – they stay here until you play them   ·   right-click › Remove Pin   ·   drag = copy"},
        {12, "house", false,
         "12 results   ·   drag = copy   ·   Shift+← Shift+→ load to deck   ·   ↩ / Ctrl+R show in the file manager   ·   "
         "Ctrl+↩ open"},
        {1, "#live", false,
         "1 result   ·   drag = copy   ·   Shift+← Shift+→ load to deck   ·   ↩ / Ctrl+R show in the file manager   ·   "
         "Ctrl+↩ open"},
        {0, "xyz #live", true,
         "No tracks found   ·   # and words after it search the Comments column of Serato / Traktor"},
        {0, "xyz", false, "No tracks found   ·   12,345 tracks indexed"},
        {0, "xyz", true, "No tracks found   ·   12,345 tracks indexed · updating library…"},
        {0, "", false,
         "12,345 tracks indexed   ·   Alt+Space to open/close   ·   drag to the screen edge to dock   ·   Cratel 2.1"},
        {0, "  ", true,
         "12,345 tracks indexed · updating library…   ·   Alt+Space to open/close   ·   drag to the screen edge to dock"
         "   ·   Cratel 2.1"},
    };
    for (const auto& c : cases) {
        // The facts are the number of results, the query, the indexed count, whether a scan runs,
        // the shortcut and the version. The count comes as finished text, so its thousands
        // separator is the caller's work.
        const FooterFacts facts{c.results, c.query, "12,345", c.scanning, "Alt+Space", "2.1"};
        EXPECT_EQ(PanelText::footer(facts), c.expected) << c.results << " \"" << c.query << "\" " << c.scanning;
    }
    // A shortcut that does not work here is not offered.
    EXPECT_EQ(PanelText::footer({0, "", "12,345", false, "", "2.1"}),
              "12,345 tracks indexed   ·   drag to the screen edge to dock   ·   Cratel 2.1");
}

// Hebrew counts one with its own words ("one result"), not with the digit before a plural.
TEST_F(FooterTest, OneResultAndOnePinAreSingular) {
    // A blank query turns the one result into one pin, so both singulars are checked in both
    // languages.
    const struct {
        const char* language;
        const char* query;
        const char* expected;
    } cases[] = {
        {"en", "house", "1 result"},
        {"he", "house", "תוצאה אחת"},
        {"en", "", "📌 1 pinned – it stays here until you play it"},
        {"he", "", "📌 שיר מוצמד אחד – הוא נשאר כאן עד שתנגן אותו"},
    };
    for (const auto& c : cases) {
        home.prefs().language = c.language;
        const FooterFacts facts{1, c.query, "10", false, "Alt+Space", "2.1"};
        const std::string line = PanelText::footer(facts);
        // Only the part before the first separator is compared. In a line without a separator find
        // gives npos, and substr then takes the whole line.
        EXPECT_EQ(line.substr(0, line.find(PanelText::footerSeparator)), c.expected) << c.language << " " << c.query;
    }
}

TEST_F(FooterTest, TextsFollowTheInterfaceLanguage) {
    // The count keeps its form in Hebrew, and the note about the scan is translated along with the
    // rest of the line.
    home.prefs().language = "he";
    const FooterFacts facts{0, "xyz", "1,000", true, "Alt+Space", "2.1"};
    EXPECT_EQ(PanelText::footer(facts), "לא נמצאו שירים   ·   1,000 שירים במנוע · מעדכן את הספרייה…");
}

}  // namespace
}  // namespace cratel
