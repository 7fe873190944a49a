// L and AppLanguage: which language a text comes out in, and how arguments are filled in
// when the caller's arguments do not fit the format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "main/core/AppLanguage.h"
#include "main/core/L.h"
#include "main/core/Prefs.h"
#include "support/TempDir.h"

namespace {

using cratel::AppLanguage;
using cratel::L;
using cratel::LocArg;

// The provider below has no captures, so the language under test has to live outside the fixture.
// It keeps its value from one test to the next, so a test calls use() before it translates.
std::string language;

// Replaces the source of the language for the length of one test, so these tests need no settings
// object.
class Translation : public ::testing::Test {
protected:
    // The unary plus turns the lambda into a plain function pointer. It reads the variable at each
    // call, so use() takes effect without installing the provider again.
    void SetUp() override { cratel::setLanguageProvider(+[] { return language; }); }
    // Removes the override; otherwise the settings test at the end would still get its language
    // from here.
    void TearDown() override { cratel::setLanguageProvider(nullptr); }
    static void use(const std::string& id) { language = id; }
};

// Language ids match exactly too: "HE" and "he-IL" give English, as an unknown or empty id does. A
// text without a translation comes back unchanged.
TEST_F(Translation, PicksTheTextForTheLanguage) {
    struct Case {
        std::string lang, text, expected;
    };
    const std::vector<Case> cases = {
        {"en", "Search your tracks…", "Search your tracks…"},
        {"he", "Search your tracks…", "חפש שירים…"},
        {"he", "Quit Cratel", "צא מ־Cratel"},
        {"fr", "Search your tracks…", "Search your tracks…"},
        {"", "Search your tracks…", "Search your tracks…"},
        {"HE", "Search your tracks…", "Search your tracks…"},
        {"he-IL", "Search your tracks…", "Search your tracks…"},
        // Keys match whole and case-sensitively.
        {"he", "search your tracks…", "search your tracks…"},
        {"he", "Search your tracks", "Search your tracks"},
        {"he", "Search your tracks… ", "Search your tracks… "},
        {"he", "Not a text of the program", "Not a text of the program"},
        {"he", "", ""},
    };
    for (const auto& c : cases) {
        use(c.lang);
        EXPECT_EQ(L(c.text), c.expected) << "language '" << c.lang << "', text '" << c.text << "'";
    }
}

TEST_F(Translation, FillsArgumentsIntoTheTranslatedFormat) {
    use("en");
    EXPECT_EQ(L("%d results", 5), "5 results");
    EXPECT_EQ(L("%@ tracks indexed", std::string("12,345")), "12,345 tracks indexed");
    EXPECT_EQ(L("%@ tracks indexed · last full scan took %.1fs · new files appear automatically", "1,024", 12.34),
              "1,024 tracks indexed · last full scan took 12.3s · new files appear automatically");
    // A text missing from the table is still used as a format, and %% prints a single percent
    // sign.
    EXPECT_EQ(L("Not a key: %d%%", -7), "Not a key: -7%");
    EXPECT_EQ(L("Not a key: %.1f %.1f", std::numeric_limits<double>::infinity(), std::nan("")), "Not a key: inf nan");

    use("he");
    EXPECT_EQ(L("%d results", 5), "5 תוצאות");
    EXPECT_EQ(L("%@ tracks indexed", "12,345"), "12,345 שירים במנוע");
    EXPECT_EQ(L("%@ tracks indexed · last full scan took %.1fs · new files appear automatically", "1,024", 12.34),
              "1,024 שירים במנוע · הסריקה המלאה האחרונה ארכה 12.3 שניות · קבצים חדשים מופיעים אוטומטית");
    EXPECT_EQ(L("Connected: %@ tracks · exported %@", "80", "3.5.2024"), "מחובר: 80 שירים · יוצא ב־3.5.2024");
    // The expected text opens with a right-to-left mark, because a line starting with the Latin
    // name would otherwise be laid out left to right.
    EXPECT_EQ(L("Cratel updated to version %@", "2.1"), "\u200fCratel עודכן לגרסה 2.1");
    // An argument is inserted as it is, never read as a format itself.
    EXPECT_EQ(L("The update feed could not be read. (%@)", "100%d %@ done"),
              "לא ניתן לקרוא את פיד העדכונים. (\u2066100%d %@ done\u2069)");
}

// Arguments that do not fit give the English text, never a crash or a half-filled text.
TEST_F(Translation, ArgumentsThatDoNotFitGiveTheEnglishText) {
    struct Case {
        std::string text;
        std::vector<LocArg> args;
        std::string expected;
    };
    // The rows cover a wrong argument type, too few arguments and too many. Even a text without
    // placeholders rejects a surplus argument.
    const std::vector<Case> cases = {
        {"%d results", {std::string("five")}, "%d results"},
        {"%d results", {2.5}, "%d results"},
        {"%d results", {}, "%d results"},
        {"%d results", {int64_t{5}, int64_t{6}}, "%d results"},
        {"%@ tracks indexed", {1.5}, "%@ tracks indexed"},
        {"Connected: %@ tracks · exported %@", {std::string("80")}, "Connected: %@ tracks · exported %@"},
        {"Search your tracks…", {std::string("extra")}, "Search your tracks…"},
    };
    // Under "he" the expected result is still the English key, not the Hebrew format, although
    // these keys have translations.
    for (const char* lang : {"en", "he"}) {
        use(lang);
        for (const auto& c : cases) EXPECT_EQ(L(c.text, c.args), c.expected) << lang << ": " << c.text;
    }
}

// The conversion goes one way: 42 may fill %@, while the cases above show that a string does not
// fill %d and a floating-point number does not fill %@.
TEST_F(Translation, AnIntegerFillsATextPlaceholder) {
    use("he");
    EXPECT_EQ(L("%d learned tracks", 3), "3 שירים נלמדו");
    EXPECT_EQ(L("%@ tracks indexed", 42), "42 שירים במנוע");
}

TEST(FormatLoc, MalformedFormatsAreRejectedWhole) {
    struct Case {
        std::string format;
        std::vector<LocArg> args;
    };
    const std::vector<Case> cases = {
        {"ends in %", {}},
        {"ends in %", {int64_t{1}}},
        {"unknown %s conversion", {std::string("x")}},
        {"width %5d", {int64_t{1}}},
        {"huge precision %.99999999999f", {1.0}},
        {"%.", {1.0}},
        {"%l", {int64_t{1}}},
    };
    for (const auto& c : cases) {
        // Starts as true so that the check below proves formatLoc cleared it.
        bool ok = true;
        EXPECT_EQ(cratel::formatLoc(c.format, c.args, ok), c.format);
        EXPECT_FALSE(ok) << c.format;
    }
}

TEST(FormatLoc, ExtremeNumbersStayBounded) {
    bool ok = false;
    // The smallest 64-bit integer has no positive counterpart in its type, so code that negated it
    // before printing would overflow.
    EXPECT_EQ(cratel::formatLoc("%ld", {std::numeric_limits<int64_t>::min()}, ok), "-9223372036854775808");
    EXPECT_TRUE(ok);
    const std::string big = cratel::formatLoc("%.19f", {std::numeric_limits<double>::max()}, ok);
    EXPECT_TRUE(ok);
    // The largest double, about 1.8e308, has 309 digits before the point; with the point and 19
    // decimals that makes 329 characters, so a small fixed buffer would cut it short.
    EXPECT_EQ(big.size(), 309u + 1 + 19);
    cratel::formatLoc("%.1f", {std::nan("")}, ok);
    EXPECT_TRUE(ok);
}

// An unsupported or empty id resolves to the English entry, so the reported id is "en" rather than
// the one requested.
TEST_F(Translation, CurrentLanguage) {
    struct Case {
        std::string lang, id;
        bool rtl;
    };
    for (const auto& c : std::vector<Case>{{"he", "he", true}, {"en", "en", false}, {"fr", "en", false}, {"", "en", false}}) {
        use(c.lang);
        EXPECT_EQ(AppLanguage::current().id, c.id) << c.lang;
        EXPECT_EQ(AppLanguage::current().rtl, c.rtl) << c.lang;
    }
    // The order of the list matters here: English is at index 0 and Hebrew at index 1.
    ASSERT_EQ(AppLanguage::all().size(), 2u);
    EXPECT_EQ(AppLanguage::all()[1].name, "עברית");
    EXPECT_EQ(AppLanguage::all()[1].flag, "\U0001F1EE\U0001F1F1");
    EXPECT_EQ(AppLanguage::all()[0].flag, "\U0001F1FA\U0001F1F8");
}

// Without an override, both follow the language setting at every call; following none is English.
TEST(TranslationFromSettings, FollowsTheLanguageSettingAtEveryCall) {
    cratel::testing::IsolatedHome home;
    auto& prefs = home.prefs();
    prefs.language = "he";
    // With nothing to follow, the result is English even though these settings already say "he".
    cratel::followLanguageOf(nullptr);
    EXPECT_EQ(L("%d results", 5), "5 results");
    cratel::followLanguageOf(&prefs);
    EXPECT_EQ(L("%d results", 5), "5 תוצאות");
    EXPECT_TRUE(AppLanguage::current().rtl);
    // Only the setting changes here; followLanguageOf is not called again, so the next lookup must
    // read the live value and not one stored earlier.
    prefs.language = "en";
    EXPECT_EQ(L("%d results", 5), "5 results");
    EXPECT_EQ(AppLanguage::current().id, "en");
    prefs.language = "ru";
    EXPECT_EQ(L("Search your tracks…"), "Search your tracks…");
    EXPECT_EQ(AppLanguage::current().id, "en");
    // Detaches before home leaves scope, so that later translations do not read settings obtained
    // from it.
    cratel::followLanguageOf(nullptr);
}

}  // namespace
