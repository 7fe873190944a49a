/*
 * Runs the settings object against a real JSON file in a temporary folder. A case puts a file in
 * place, or none, then builds a Defaults on it and a Prefs on that, and compares what the settings
 * read with what the file holds afterwards. Loading can itself write, as a one-time migration runs
 * on a store that lacks its marker key, so cases that are not about it store that key first. The
 * hot key's JSON form and display text are checked apart from the store, and the last case goes
 * through the shared standard store instead of a private one.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "main/core/Formats.h"
#include "main/core/Prefs.h"
#include "support/TempDir.h"

using namespace cratel;
using nlohmann::json;

namespace {

// A store file written before the settings are read, as another run would have left it.
class PrefsTest : public ::testing::Test {
protected:
    cratel::testing::TempDir dir;
    std::string path = dir.file("defaults.json");
    // Need not exist on disk: the migration compares folder paths with it as text.
    std::string home = "/home/dj";

    // Replaces the whole file behind the back of a Defaults already built, so it has to come
    // before the load() that should see the values.
    void store(const json& values) { dir.write("defaults.json", values.dump()); }
    json stored() { return json::parse(dir.read("defaults.json")); }
    // Owned by the fixture because Prefs gets a reference to it and later assignments reach the
    // file through it. Each load() replaces it, so a test reads nothing from an earlier Prefs once
    // it has loaded again.
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<Prefs> load(std::vector<std::string> languages = {"en_US"}) {
        defaults = std::make_unique<Defaults>(path);
        return std::make_unique<Prefs>(*defaults, languages, home);
    }
};

// Defaults are worked out when a setting is read and are not saved. The exact comparison of the
// file at the end proves it: an extra key, such as maxResults with 50, would fail.
TEST_F(PrefsTest, FreshStoreGivesDefaultsAndWritesOnlyTheMigration) {
    auto p = load();
    EXPECT_EQ(p->enabledFormats.get(), Formats::defaultEnabled());
    EXPECT_TRUE(p->folders.get().empty());
    EXPECT_TRUE(p->includeExternalDrives.get());
    EXPECT_EQ(p->maxResults.get(), 50);
    EXPECT_EQ(p->learnThreshold.get(), 3);
    EXPECT_FALSE(p->alwaysOnTop.get());
    EXPECT_TRUE(p->hideOnDeactivate.get());
    EXPECT_EQ(p->afterLoad.get(), 0);
    EXPECT_TRUE(p->searchWholeMac.get());
    EXPECT_EQ(p->language.get(), "en");
    EXPECT_EQ(p->appearance.get(), "system");
    EXPECT_EQ(p->panelColor.get(), "");
    EXPECT_DOUBLE_EQ(p->minSizeMB.get(), 1.0);
    EXPECT_EQ(p->hotKey.get(), HotKeyCombo::defaultCombo());
    EXPECT_EQ(stored(), (json{{"folders", json::array()}, {"searchWholeMac", true}}));
}

TEST_F(PrefsTest, MigrationDropsDiskRootAndHomeFoldersOnlyOnce) {
    // Of these five, "/" and "/home/dj/Music" go. The match is exact, so the same folder with a
    // trailing slash stays, and so does "music" in lower case.
    const json folders = {"/", "/home/dj/Music", "/media/dj/USB/Sets", "/home/dj/Music/", "/home/dj/music"};
    store({{"folders", folders}});
    auto p = load();
    const std::vector<std::string> kept = {"/media/dj/USB/Sets", "/home/dj/Music/", "/home/dj/music"};
    EXPECT_EQ(p->folders.get(), kept);
    EXPECT_TRUE(p->searchWholeMac.get());
    EXPECT_EQ(stored()["folders"], json(kept));

    // The presence of searchWholeMac marks the migration as done, not its value: with false
    // stored, the same five folders all stay and the false is kept.
    store({{"folders", folders}, {"searchWholeMac", false}});
    auto q = load();
    EXPECT_EQ(q->folders.get().size(), 5u);
    EXPECT_FALSE(q->searchWholeMac.get());
}

// Each stored value and what the setting reads.
TEST_F(PrefsTest, ReadRulesPerType) {
    // The marker key keeps the migration out of the way. The other values mostly have a type that
    // differs from their setting's, to show which conversions are accepted.
    store({{"searchWholeMac", true},
           {"enabledFormats", json::array()},
           {"maxResults", "20"},
           {"learnThreshold", 7},
           {"minSizeMB", 2},
           {"excluded", json::array({"/a", 3})},
           {"alwaysOnTop", "yes"},
           {"showPaths", "no"},
           {"showKey", false},
           {"language", 5},
           {"afterLoad", 2.0}});
    auto p = load();
    EXPECT_TRUE(p->enabledFormats.get().empty());  // a stored empty list is a value
    EXPECT_EQ(p->maxResults.get(), 50);             // text is not an integer
    EXPECT_EQ(p->learnThreshold.get(), 7);
    // Numbers convert where nothing is lost: the integer 2 reads as 2.0 here, and 2.0 reads as the
    // integer 2 for afterLoad below. Text is stricter, as "20" above did not become 20.
    EXPECT_DOUBLE_EQ(p->minSizeMB.get(), 2.0);
    EXPECT_TRUE(p->excluded.get().empty());         // a list holding a number is absent
    EXPECT_TRUE(p->alwaysOnTop.get());
    EXPECT_TRUE(p->showPaths.get());                // text does not convert: default
    EXPECT_FALSE(p->showKey.get());
    // A number read as text becomes its digits, so this is "5" and not the default "en".
    EXPECT_EQ(p->language.get(), "5");
    EXPECT_EQ(p->afterLoad.get(), 2);

    // A single text is not taken as a list of one: the setting falls back to its default, unlike
    // the stored empty list above.
    store({{"searchWholeMac", true}, {"enabledFormats", "mp3"}});
    EXPECT_EQ(load()->enabledFormats.get(), Formats::defaultEnabled());

    // Past the signed 64-bit range a number is not a signed integer: the default, never a wrap.
    dir.write("defaults.json", R"({"searchWholeMac":true,"maxResults":18446744073709551615,)"
                               R"("learnThreshold":9223372036854775808,"afterLoad":18446744073709551614})");
    auto q = load();
    // Wrapped into 64 signed bits, the three numbers would read as -1, the lowest integer and -2.
    EXPECT_EQ(q->maxResults.get(), 50);
    EXPECT_EQ(q->learnThreshold.get(), 3);
    EXPECT_EQ(q->afterLoad.get(), 0);
}

TEST_F(PrefsTest, LanguageFollowsPreferredLanguagesUntilChosen) {
    // The first entry alone decides, by its language part: region and encoding are cut off, so
    // "en_IL" gives "en" even with Hebrew next in the list.
    EXPECT_EQ(load({"he_IL.UTF-8", "en_US"})->language.get(), "he");
    EXPECT_EQ(load({"en_IL", "he_IL"})->language.get(), "en");
    EXPECT_EQ(load({})->language.get(), "en");
    // The derived language is not saved, so a later run with other preferred languages gets
    // another result until the user picks one.
    EXPECT_FALSE(stored().contains("language"));
}

// A listener reads the setting inside its notification and finds the value it was given.
TEST_F(PrefsTest, AssignmentAnnouncesStoresDeliversAndWritesEveryTime) {
    auto p = load();
    std::vector<std::string> events;
    // Runs before the new value is in place, so reading the setting here yields the old one.
    auto will = p->objectWillChange.connect([&] { events.push_back("will:" + p->language.get()); });
    auto sub = p->language.subscribeChanges(
        [&](const std::string& v) { events.push_back("new:" + v + " reads " + p->language.get()); });
    // Each assignment adds two events, and repeating "he" is announced like any other. The first
    // pair is "will:en", then "new:he reads he". No event precedes it, so subscribing does not
    // deliver the current value.
    p->language = "he";
    p->language = "he";
    p->language = "en";
    EXPECT_EQ(events, (std::vector<std::string>{"will:en", "new:he reads he", "will:he", "new:he reads he", "will:he",
                                                "new:en reads en"}));
    p->language = "he";
    // The file is read directly, so the value must be on disk by the time the assignment returns.
    EXPECT_EQ(stored()["language"], "he");

    p->enabledFormats = {"flac", "mp3"};
    p->hotKey = HotKeyCombo(3, HotKeyCombo::command | HotKeyCombo::shift, "F", false, false);
    p->minSizeMB = 2.5;
    const json s = stored();
    EXPECT_EQ(s["enabledFormats"], json({"flac", "mp3"}));
    EXPECT_EQ(s["minSizeMB"], 2.5);
    // A new Defaults and Prefs read the hot key back from the file, which shows that the stored
    // form decodes again.
    EXPECT_EQ(load()->hotKey.get().display(), "Super+Shift+F");
}

TEST_F(PrefsTest, HotKeyJsonDecoding) {
    struct Case {
        std::string json;
        bool decodes;
    };
    // One bad field refuses the whole combo instead of being replaced by a default. The optional
    // flags may be absent, doubleTap may also be null, and unknown keys are ignored. A key code
    // must be a whole number that fits 32 unsigned bits: 4294967295 decodes, 4294967296 does not.
    const Case cases[] = {
        {R"({"keyCode":49,"carbonModifiers":2048,"keyName":"Space"})", true},
        {R"({"keyCode":49,"carbonModifiers":2048,"keyName":"Space","doubleTap":null,"extra":1})", true},
        {R"({"keyCode":49,"carbonModifiers":2048,"keyName":"Space","doubleTap":"yes"})", false},
        {R"({"keyCode":4294967296,"carbonModifiers":0,"keyName":"X"})", false},
        {R"({"keyCode":-1,"carbonModifiers":0,"keyName":"X"})", false},
        {R"({"keyCode":1.5,"carbonModifiers":0,"keyName":"X"})", false},
        {R"({"keyCode":4294967295,"carbonModifiers":0,"keyName":"X","modifiersOnly":true})", true},
        {R"({"carbonModifiers":0,"keyName":"X"})", false},
        {R"([1,2])", false},
        {"not json", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HotKeyCombo::fromJson(c.json).has_value(), c.decodes) << c.json;

    const auto combo = HotKeyCombo::fromJson(cases[0].json);
    EXPECT_FALSE(combo->doubleTap);
    EXPECT_FALSE(combo->modifiersOnly);
    const auto roundTrip = HotKeyCombo::fromJson(HotKeyCombo::defaultCombo().toJson());
    EXPECT_EQ(roundTrip, HotKeyCombo::defaultCombo());
    // All five fields are written, even flags that are false. Comparing parsed JSON keeps the
    // order of the keys out of it.
    EXPECT_EQ(json::parse(HotKeyCombo::defaultCombo().toJson()),
              (json{{"keyCode", 49}, {"carbonModifiers", 2048}, {"keyName", "Space"}, {"doubleTap", false}, {"modifiersOnly", false}}));
}

TEST_F(PrefsTest, UndecodableHotKeyGivesDefaultAndStaysStored) {
    store({{"searchWholeMac", true}, {"hotKey", {{"$data", "bm90IGpzb24="}}}});
    auto p = load();
    // Falling back on read must not write the default over the stored data, which the next line
    // checks.
    EXPECT_EQ(p->hotKey.get(), HotKeyCombo::defaultCombo());
    EXPECT_EQ(stored()["hotKey"]["$data"], "bm90IGpzb24=");
}

// Keys as Linux desktops write them: Super, Ctrl, Alt, Shift in that order, joined by "+".
TEST(HotKeyCombo, DisplayAndFlags) {
    struct Case {
        uint32_t modifiers;
        bool doubleTap, modifiersOnly;
        std::string name, display;
    };
    // The bits are 0x100 Super, 0x200 Shift, 0x800 Alt and 0x1000 Ctrl, so 0x1900 is Super, Ctrl
    // and Alt; an unknown bit such as 0x4000 is ignored. A double tap shows the modifiers twice
    // and wins over modifiersOnly, and either flag leaves the key name out, so without modifiers
    // the text is empty. Some key symbols become words, while others, such as the arrows, stay.
    const Case cases[] = {
        {0x1900, false, false, "Space", "Super+Ctrl+Alt+Space"},
        {0x1900, true, false, "Space", "Super+Ctrl+Alt, Super+Ctrl+Alt"},
        {0x800, true, true, "Space", "Alt, Alt"},
        {0x0A00, false, true, "Space", "Alt+Shift"},
        {0, false, true, "Space", ""},
        {0, true, false, "Space", ""},
        {0, false, false, "F13", "F13"},
        {0x300 | 0x4000, false, false, "F", "Super+Shift+F"},
        {0x1000, false, false, "⌫", "Ctrl+Backspace"},
        {0x100, false, false, "⎋", "Super+Esc"},
        {0x800, false, false, "⇟", "Alt+Page Down"},
        {0x1000, false, false, "↩", "Ctrl+↩"},
        {0x200, false, false, "←", "Shift+←"},
    };
    for (const auto& c : cases) {
        // The key code is 49 throughout, so the text can depend on the name but not on the code.
        EXPECT_EQ(HotKeyCombo(49, c.modifiers, c.name, c.doubleTap, c.modifiersOnly).display(), c.display);
    }
    EXPECT_EQ(HotKeyCombo::keys(HotKeyCombo::control, "R"), "Ctrl+R");
    EXPECT_EQ(HotKeyCombo::keys(HotKeyCombo::control | HotKeyCombo::shift, ""), "Ctrl+Shift");
    // The three modifiers 0x1000, 0x800 and 0x200 come out in another layout, as the bits 0x80000,
    // 0x40000 and 0x20000, which add up to 0xE0000.
    EXPECT_EQ(HotKeyCombo(0, 0x1A00, "", false, false).modifierFlags(), 0xE0000u);
    EXPECT_TRUE(HotKeyCombo(0, 0x800, "", true, false).usesModifierTap());
    EXPECT_FALSE(HotKeyCombo::defaultCombo().usesModifierTap());
}

TEST_F(PrefsTest, ComputedPropertiesGoStraightToTheStore) {
    store({{"searchWholeMac", true}, {"panelTopLeft", {1, 2, 3}}});
    auto p = load();
    // A position needs exactly two numbers; the stored list of three reads as no position at all.
    EXPECT_FALSE(p->panelTopLeft().has_value());
    p->setPanelTopLeft(std::make_pair(10.5, 20.0));
    EXPECT_EQ(p->panelTopLeft(), std::make_pair(10.5, 20.0));
    // Setting nothing removes the key instead of storing null.
    p->setPanelTopLeft(std::nullopt);
    EXPECT_FALSE(stored().contains("panelTopLeft"));
    EXPECT_DOUBLE_EQ(p->dockY(), 400);
    // With no position stored, dockX asks this callback for the centre of the screen, while dockY
    // has the fixed default 400.
    p->mainScreenCenterX = [] { return 720.0; };
    EXPECT_DOUBLE_EQ(p->dockX(), 720);
    EXPECT_FALSE(p->hasLaunchedBefore());
    p->setLastRunVersion("1.0");
    EXPECT_EQ(p->lastRunVersion(), "1.0");
    p->setLastRunVersion(std::nullopt);
    EXPECT_FALSE(p->lastRunVersion().has_value());
}

// The only test in this program that makes the standard store, so it lies in this test's home.
TEST(PrefsShared, ReadsTheStandardStoreUnderXdgConfigHome) {
    // Has to exist before the first call of Defaults::standard(), which would otherwise settle on
    // the real user's configuration folder.
    cratel::testing::IsolatedHome isolated;
    Prefs(Defaults::standard(), {}, isolated.home()).maxResults = 20;
    Defaults::standard().flush();
    // A second, independent Defaults on the expected path proves that the flushed value reached
    // the disk and lies under the configuration home.
    Defaults reread(isolated.configHome() + "/Cratel/defaults.json");
    EXPECT_EQ(Prefs(reread, {}, isolated.home()).maxResults.get(), 20);
}

}  // namespace
