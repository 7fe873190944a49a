/*
 * Checks a store that halves or doubles the tempo shown for a track. An entry holds the tempo it
 * was made for, in tenths of a BPM, and a signed number of steps: 1 doubles, -1 halves, and any
 * other base leaves the tempo alone. The fixture hands each TempoFix the path of a JSON file in a
 * temporary folder, so a test plants contents with store before it creates the object and looks at
 * what change and reset wrote with stored. Each call of make gives an object with no memory of
 * earlier ones, which is how reading back from disk is tested.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "main/core/AppPaths.h"
#include "main/library/TempoFix.h"
#include "support/TempDir.h"

using cratel::TempoFix;
using namespace cratel::testing;

namespace {

struct TempoFixTest : ::testing::Test {
    TempDir dir;
    std::string file = dir.file("support/tempo-fixes.json");
    TempoFix make() const {
        // The callback owns a copy of the path, so it does not depend on the fixture object.
        return TempoFix([f = file] { return f; });
    }
    void store(const std::string& json) const { dir.write("support/tempo-fixes.json", json); }
    nlohmann::json stored() const { return nlohmann::json::parse(dir.read("support/tempo-fixes.json")); }
};

}  // namespace

// Halves are rounded up: 1275 becomes 637.5 and then 638, and 3 becomes 2. The result is held
// between 1 and 9990, so 5 halved four times gives 1 and 1200 doubled ten times gives 9990, and
// the extreme step counts end at the same limits. A tempo of 0 stays 0, and an entry with zero
// steps does not count as a fix.
TEST_F(TempoFixTest, ApplyFollowsTheStoredStepsOnlyForTheirBase) {
    store(R"({"/a.mp3":{"base":1200,"steps":1},"/b.mp3":{"base":1275,"steps":-1},"/c.mp3":{"base":1201,"steps":-1},
              "/d.mp3":{"base":3,"steps":-1},"/e.mp3":{"base":1200,"steps":10},"/f.mp3":{"base":5,"steps":-4},
              "/g.mp3":{"base":1200,"steps":-9223372036854775808},"/h.mp3":{"base":1200,"steps":9223372036854775807},
              "/z.mp3":{"base":1200,"steps":0}})");
    const TempoFix fix = make();
    const struct {
        const char* path;
        uint16_t bpm, shown;
    } cases[] = {
        {"/a.mp3", 1200, 2400}, {"/a.mp3", 1250, 1250}, {"/a.mp3", 0, 0},     {"/b.mp3", 1275, 638},
        {"/c.mp3", 1201, 601},  {"/d.mp3", 3, 2},       {"/e.mp3", 1200, 9990}, {"/f.mp3", 5, 1},
        {"/g.mp3", 1200, 1},    {"/h.mp3", 1200, 9990}, {"/z.mp3", 1200, 1200}, {"/none.mp3", 1200, 1200},
    };
    for (const auto& c : cases) EXPECT_EQ(fix.apply(c.bpm, c.path), c.shown) << c.path << " " << c.bpm;
    EXPECT_TRUE(fix.isFixed("/a.mp3", 1200));
    EXPECT_FALSE(fix.isFixed("/a.mp3", 1250));
    EXPECT_FALSE(fix.isFixed("/z.mp3", 1200));
    EXPECT_FALSE(fix.isFixed("/none.mp3", 1200));
}

// The second argument is the track's original tempo, not the one shown, and the steps add up on
// it. A step is taken only if the result lies between 400 and 4000 tenths: 2000 doubled and 800
// halved land exactly on the ends. A refused step keeps the entry if it has the same base.
TEST_F(TempoFixTest, ChangeStaysWithinFortyToFourHundredBpm) {
    TempoFix fix = make();
    using E = TempoFix::Entry;
    fix.change("/p", 1200, 1);
    EXPECT_EQ(fix.entry("/p"), (E{1200, 1}));
    fix.change("/p", 1200, 1);  // 480.0 BPM would be too fast
    EXPECT_EQ(fix.entry("/p"), (E{1200, 1}));
    fix.change("/p", 1200, -1);  // back to the original: no entry
    EXPECT_EQ(fix.entry("/p"), std::nullopt);
    fix.change("/p", 1200, -1);
    EXPECT_EQ(fix.entry("/p"), (E{1200, -1}));
    fix.change("/p", 1200, -1);  // 30.0 BPM would be too slow
    EXPECT_EQ(fix.entry("/p"), (E{1200, -1}));

    fix.change("/q", 1200, 1);
    fix.change("/q", 1000, 1);  // made for another base: replaced
    EXPECT_EQ(fix.entry("/q"), (E{1000, 1}));
    fix.change("/q", 150, -1);  // 7.5 BPM: refused, and the stale entry goes
    EXPECT_EQ(fix.entry("/q"), std::nullopt);

    // Both ends of the range are allowed.
    fix.change("/r", 2000, 1);
    EXPECT_EQ(fix.entry("/r"), (E{2000, 1}));
    fix.change("/s", 800, -1);
    EXPECT_EQ(fix.entry("/s"), (E{800, -1}));

    EXPECT_EQ(stored(), nlohmann::json::parse(R"({"/p":{"base":1200,"steps":-1},"/r":{"base":2000,"steps":1},
                                                  "/s":{"base":800,"steps":-1}})"));
}

// Adding 1 to the largest count would overflow, so the step is refused and the entry stays.
// Largest plus smallest is exactly -1, which fits and gives a tempo within the range.
TEST_F(TempoFixTest, AnEditedStepCountAtTheLimitsDoesNotOverflow) {
    store(R"({"/p":{"base":1200,"steps":9223372036854775807}})");
    TempoFix fix = make();
    fix.change("/p", 1200, 1);
    EXPECT_EQ(fix.entry("/p"), (TempoFix::Entry{1200, std::numeric_limits<int64_t>::max()}));
    fix.change("/p", 1200, std::numeric_limits<int64_t>::min());  // the sum is -1: 60.0 BPM
    EXPECT_EQ(fix.entry("/p"), (TempoFix::Entry{1200, -1}));
}

TEST_F(TempoFixTest, EveryChangeWithABaseAndEveryResetWritesTheFile) {
    TempoFix fix = make();
    fix.change("/p", 0, 1);
    EXPECT_EQ(dir.read("support/tempo-fixes.json"), "");  // not written
    fix.change("/p", 1200, 1);
    fix.change("/p", 1200, 1);
    EXPECT_EQ(stored(), nlohmann::json::parse(R"({"/p":{"base":1200,"steps":1}})"));
    // Emptying the file behind the object's back makes a new write visible, and shows that the
    // entries in memory replace the file instead of being merged with it.
    store("{}");
    fix.change("/p", 1200, 1);  // nothing changed in memory, still written
    EXPECT_EQ(stored(), nlohmann::json::parse(R"({"/p":{"base":1200,"steps":1}})"));
    store("{}");
    fix.reset({"/elsewhere"});
    EXPECT_EQ(stored(), nlohmann::json::parse(R"({"/p":{"base":1200,"steps":1}})"));
    fix.reset({"/p"});
    EXPECT_EQ(stored(), nlohmann::json::object());

    // What was written reads back in a new store.
    fix.change("/Música/é.mp3", 1300, -1);
    // A new object knows the entry only from the file: 1300 halved is 650.
    EXPECT_EQ(make().apply(1300, "/Música/é.mp3"), 650);
}

TEST_F(TempoFixTest, CanonicallyEquivalentPathsAreOneTrack) {
    TempoFix fix = make();
    // The same name spelled two ways: one code point for each accented letter, or the plain letter
    // followed by the combining accent U+0301. The bytes differ, so comparing paths as they are
    // would miss the entry.
    const std::string nfc = "/M\u00FAsica/\u00E9.mp3", nfd = "/Mu\u0301sica/e\u0301.mp3";
    fix.change(nfd, 1200, 1);
    EXPECT_EQ(fix.apply(1200, nfc), 2400);
    EXPECT_TRUE(fix.isFixed(nfc, 1200));
    fix.reset({nfc});
    EXPECT_FALSE(fix.isFixed(nfd, 1200));
}

TEST_F(TempoFixTest, PathsThatAreNotUtf8StayInMemoryOnly) {
    TempoFix fix = make();
    fix.change("/bad\xFF.mp3", 1200, 1);
    // A tab is valid UTF-8, yet this path stays out of the file as well. Neither path keeps the
    // good one from being written.
    fix.change("/tab\there.mp3", 1200, 1);
    fix.change("/good.mp3", 1200, 1);
    EXPECT_EQ(fix.apply(1200, "/bad\xFF.mp3"), 2400);
    EXPECT_EQ(stored(), nlohmann::json::parse(R"({"/good.mp3":{"base":1200,"steps":1}})"));
}

// Loading is all or nothing: "/a" is sound in most of these, but one bad entry next to it discards
// the lot. 65536 is one more than a 16-bit base can hold, and 9223372036854775808 one more than a
// signed 64-bit step count.
TEST_F(TempoFixTest, AFileThatDoesNotDecodeCountsAsAbsent) {
    const char* broken[] = {
        "",
        "not json",
        "[]",
        R"({"/a":{"base":1200,"steps":1},)",
        R"({"/a":{"base":1200,"steps":1},"/b":{"base":1200}})",
        R"({"/a":{"base":1200,"steps":1},"/b":{"steps":1}})",
        R"({"/a":{"base":1200,"steps":1},"/b":{"base":65536,"steps":1}})",
        R"({"/a":{"base":1200,"steps":1},"/b":{"base":-1,"steps":1}})",
        R"({"/a":{"base":1200,"steps":1},"/b":{"base":"1200","steps":1}})",
        R"({"/a":{"base":1200,"steps":1},"/b":{"base":1200,"steps":1.5}})",
        R"({"/a":{"base":1200,"steps":1},"/b":{"base":1200,"steps":9223372036854775808}})",
        R"({"/a":{"base":1200,"steps":1},"/b":7})",
    };
    for (const char* text : broken) {
        store(text);
        EXPECT_FALSE(make().isFixed("/a", 1200)) << text;
    }
    store(R"({"/a":{"base":65535,"steps":-2,"note":"other keys are ignored"}})");
    EXPECT_TRUE(make().isFixed("/a", 65535));
}

// The first change after loading writes the file anew, which would destroy entries that might
// still be rescued by hand. The damaged bytes must survive unchanged under another name, exactly
// once.
TEST_F(TempoFixTest, ADamagedFileIsKeptAsideNotOverwritten) {
    const std::string damaged = R"({"/a":{"base":1200,"steps":1},"/b":{"base":1200)";
    store(damaged);
    TempoFix fix = make();
    fix.change("/c", 1200, 1);
    EXPECT_EQ(stored(), nlohmann::json::parse(R"({"/c":{"base":1200,"steps":1}})"));
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("support"))) {
        // Only the start of the name is fixed, so the copy is found by its prefix; rfind from
        // position 0 matches nowhere else.
        if (e.path().filename().string().rfind("tempo-fixes.json.corrupt-", 0) == 0) {
            ++aside;
            EXPECT_EQ(dir.read("support/" + e.path().filename().string()), damaged);
        }
    }
    EXPECT_EQ(aside, 1);
}

TEST(TempoFixShared, LivesInTheSupportFolder) {
    IsolatedHome home;
    TempoFix fix([] { return cratel::AppPaths::supportFile("tempo-fixes.json"); });
    fix.change("/p", 1200, 1);
    // Compares the raw text, so it also pins the compact form without spaces or a final line
    // break.
    EXPECT_EQ(home.dir().read("data/Cratel/tempo-fixes.json"), R"({"/p":{"base":1200,"steps":1}})");
}
