/*
 * Drives the Learning store, which counts picks per path, promotes a path after enough of them and
 * saves its entries as JSON. Each test gets its own temporary home and a clock it sets by hand,
 * then compares what the open store answers with what is on disk. Stores opened in one test share
 * the same file, so a second one shows what survived the save. The expected numbers rest on a
 * promotion threshold of three unless a test changes it.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "main/core/AppPaths.h"
#include "main/core/Prefs.h"
#include "main/search/Learning.h"
#include "platform/files/FileApi.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

using nlohmann::json;
using testing::IsolatedHome;
constexpr int64_t most = std::numeric_limits<int64_t>::max();

class LearningTest : public ::testing::Test {
protected:
    std::string file() const { return home.dir().file("learning.json"); }
    std::unique_ptr<Learning> open() {
        auto l = std::make_unique<Learning>(file(), home.prefs());
        // The lambda reads the fixture's clock on each call, so a test can move time while the
        // store is open. It holds the fixture's pointer, so the store must not outlive the
        // fixture.
        l->now = [this] { return clock; };
        return l;
    }
    // The bytes must be on disk before the store is created. They replace whatever an earlier
    // store of the same test saved.
    std::unique_ptr<Learning> openWith(const std::string& bytes) {
        home.dir().write("learning.json", bytes);
        return open();
    }
    // json::parse throws on malformed text, so each use also checks that the store wrote valid
    // JSON.
    json stored() const { return json::parse(home.dir().read("learning.json")); }
    // Files moved aside next to the store.
    std::vector<std::string> keptAside() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(home.dir().path())) {
            // Only the fixed beginning of the name is compared; what follows it may differ from
            // file to file.
            if (e.path().filename().string().starts_with("learning.json.corrupt-")) out.push_back(e.path().string());
        }
        return out;
    }

    IsolatedHome home;
    // Stands still unless a test changes it, so saved times can be compared exactly.
    double clock = 1000;
};

TEST_F(LearningTest, EveryThresholdthPickPromotes) {
    auto l = open();
    struct Step {
        int64_t count, streak;
        std::optional<double> promoted;
    };
    // The third pick promotes: the clock starts at 1000 and gains one before each pick, so the
    // date is 1003 and the streak returns to 0. Picks four and five keep that date, and the sixth
    // moves it to 1006. The total count is never reset.
    const std::vector<Step> steps = {{1, 1, {}}, {2, 2, {}}, {3, 0, 1003}, {4, 1, 1003}, {5, 2, 1003}, {6, 0, 1006}};
    for (const Step& s : steps) {
        clock += 1;
        l->record({"/a.mp3"});
        const Learning::Entry* e = l->entry("/a.mp3");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->count, s.count);
        EXPECT_EQ(e->streak, s.streak);
        EXPECT_EQ(e->promoted, s.promoted);
        EXPECT_EQ(e->last, clock);
    }
}

TEST_F(LearningTest, AStoredEntryWithoutStreakCountsItsPicksUnlessPromoted) {
    // Without a stored streak, the unpromoted entry starts from its count of 5, so one more pick
    // passes the threshold and promotes it at once. The promoted one starts from 0, reaches 1 and
    // keeps its date of 7.
    auto l = openWith(R"({"/new.mp3":{"count":5,"last":10},"/old.mp3":{"count":5,"last":10,"promoted":7}})");
    l->record({"/new.mp3", "/old.mp3"});
    const auto* fresh = l->entry("/new.mp3");
    EXPECT_EQ(fresh->count, 6);
    EXPECT_EQ(fresh->streak, 0);
    EXPECT_EQ(fresh->promoted, clock);
    const auto* old = l->entry("/old.mp3");
    EXPECT_EQ(old->streak, 1);
    EXPECT_EQ(old->promoted, 7);
}

TEST_F(LearningTest, StarsRaiseTheCountToTheThresholdAndPromote) {
    auto l = openWith(R"({"/ten.mp3":{"count":10,"last":1},"/one.mp3":{"count":1,"last":1,"streak":1}})");
    l->star({"/ten.mp3", "/one.mp3", "/new.mp3"});
    // A star lifts the count to at least three but never lowers it: 10 stays, 1 becomes 3, and an
    // unknown path starts at 3.
    for (const auto& [path, count] : std::vector<std::pair<std::string, int64_t>>{{"/ten.mp3", 10}, {"/one.mp3", 3}, {"/new.mp3", 3}}) {
        const auto* e = l->entry(path);
        EXPECT_EQ(e->count, count) << path;
        EXPECT_EQ(e->last, clock);
        EXPECT_EQ(e->promoted, clock);
        EXPECT_EQ(e->streak, 0);
        EXPECT_EQ(e->pinned, true);
        EXPECT_TRUE(l->isStarred(path));
    }
}

TEST_F(LearningTest, WithLearningOffOnlyStarsCountForTheSearch) {
    auto l = openWith(R"({"/learned.mp3":{"count":4,"last":50},"/starred.mp3":{"count":3,"last":60,"promoted":55,"pinned":true}})");
    home.prefs().learningEnabled = false;
    EXPECT_FALSE(l->isStarred("/learned.mp3"));
    EXPECT_TRUE(l->isStarred("/starred.mp3"));
    // The value is the promotion time 55, not the later pick at 60.
    EXPECT_EQ(l->boosts(most), (std::unordered_map<std::string, double>{{"/starred.mp3", 55}}));
    EXPECT_EQ(l->learnedCount(), 2);
    // The store is already open, so the setting has to be looked up on each call for the answer to
    // change here.
    home.prefs().learningEnabled = true;
    EXPECT_TRUE(l->isStarred("/learned.mp3"));
    // No promotion yet: ranked by the latest pick.
    EXPECT_EQ(l->boosts(3), (std::unordered_map<std::string, double>{{"/starred.mp3", 55}, {"/learned.mp3", 50}}));
}

TEST_F(LearningTest, RaisingTheThresholdUnlearnsWithoutTouchingTheFile) {
    const std::string bytes = R"({"/a.mp3":{"count":4,"last":50}})";
    auto l = openWith(bytes);
    // Whether a track is learned is worked out from its count when asked: 4 was enough for a
    // threshold of three but not for 5. Nothing in the entry changes.
    home.prefs().learnThreshold = 5;
    EXPECT_FALSE(l->isStarred("/a.mp3"));
    EXPECT_EQ(l->learnedCount(), 0);
    EXPECT_TRUE(l->boosts(5).empty());
    // Comparing raw bytes rather than parsed JSON also catches a save that merely reformats the
    // file.
    EXPECT_EQ(home.dir().read("learning.json"), bytes);
}

TEST_F(LearningTest, EveryCallCountsAndSavesEvenWhenNothingChanged) {
    auto l = open();
    l->record({});
    EXPECT_EQ(l->version(), 1);
    EXPECT_EQ(stored(), json::object());
    // With the file gone, its existence after the next call proves that this call wrote it, even
    // though it changed no entry.
    std::filesystem::remove(file());
    l->forget({"/nothing.mp3"});
    EXPECT_EQ(l->version(), 2);
    EXPECT_TRUE(std::filesystem::exists(file()));
    std::filesystem::remove(file());
    l->reset();
    EXPECT_EQ(l->version(), 3);
    EXPECT_TRUE(std::filesystem::exists(file()));
}

TEST_F(LearningTest, ForgetRemovesEverythingAboutATrack) {
    auto l = open();
    l->star({"/a.mp3", "/b.mp3"});
    l->forget({"/a.mp3"});
    EXPECT_EQ(l->entry("/a.mp3"), nullptr);
    EXPECT_FALSE(stored().contains("/a.mp3"));
    EXPECT_TRUE(stored().contains("/b.mp3"));
    l->reset();
    EXPECT_EQ(l->learnedCount(), 0);
    EXPECT_EQ(stored(), json::object());
}

TEST_F(LearningTest, StoresOnlyTheKeysAnEntryHas) {
    auto l = open();
    // This fraction is exact in binary, so the time comes back from the JSON text unchanged.
    clock = 123.25;
    l->record({"/picked.mp3"});
    l->star({"/starred.mp3"});
    // The picked entry has no "promoted" or "pinned" key at all, rather than a null or false one.
    // The comparison ignores the order of keys.
    EXPECT_EQ(stored(), json::parse(R"({"/picked.mp3":{"count":1,"last":123.25,"streak":1},
        "/starred.mp3":{"count":3,"last":123.25,"streak":0,"promoted":123.25,"pinned":true}})"));
    // Read back once, by a new store.
    auto again = open();
    EXPECT_TRUE(again->isStarred("/starred.mp3"));
    EXPECT_EQ(again->entry("/picked.mp3")->streak, 1);
}

TEST_F(LearningTest, DatesCountSecondsSince2001) {
    // Built directly instead of through open(), which would replace the real clock under test.
    Learning l(file(), home.prefs());
    const double expected = static_cast<double>(std::time(nullptr)) - 978307200.0;
    // The two times are read at slightly different moments, hence the tolerance of five seconds.
    EXPECT_NEAR(l.now(), expected, 5.0);
}

TEST_F(LearningTest, AFileThatDoesNotDecodeIsIgnoredAndKeptAside) {
    // One bad entry discards the whole file: in the first case "/a.mp3" is well formed but is
    // still not loaded. The others have a wrong type, a fractional count, an array at the top
    // level and text that breaks off.
    const std::vector<std::string> broken = {
        R"({"/a.mp3":{"count":5,"last":1},"/b.mp3":{"count":5}})",  // one entry lacks "last"
        R"({"/a.mp3":{"count":"5","last":1}})",
        R"({"/a.mp3":{"count":5,"last":1,"pinned":1}})",
        R"({"/a.mp3":{"count":5.5,"last":1}})",
        R"([1,2])",
        "{\"/a.mp3\":",
    };
    for (const std::string& bytes : broken) {
        // Files left from the previous round would spoil the count of one below.
        for (const auto& f : keptAside()) std::filesystem::remove(f);
        auto l = openWith(bytes);
        EXPECT_EQ(l->entry("/a.mp3"), nullptr) << bytes;
        l->record({"/c.mp3"});
        const auto aside = keptAside();
        ASSERT_EQ(aside.size(), 1u) << bytes;
        EXPECT_EQ(home.dir().read(std::filesystem::path(aside[0]).filename()), bytes);
        EXPECT_TRUE(stored().contains("/c.mp3"));
        l->record({"/c.mp3"});  // kept aside once, not again
        EXPECT_EQ(keptAside().size(), 1u);
    }
}

TEST_F(LearningTest, UnknownKeysAreIgnored) {
    auto l = openWith(R"({"/a.mp3":{"count":5,"last":1,"color":"red"}})");
    ASSERT_NE(l->entry("/a.mp3"), nullptr);
    EXPECT_EQ(l->entry("/a.mp3")->count, 5);
}

TEST_F(LearningTest, PathsAreOneKeyUnderCanonicalEquivalence) {
    auto l = open();
    // Both spell the same name, once with a single accented letter and once with "e" plus a
    // combining accent. The bytes differ, so a plain string key would give two entries with one
    // pick each.
    const std::string composed = "/Music/Caf\u00E9.mp3", decomposed = "/Music/Cafe\u0301.mp3";
    l->record({composed});
    l->record({decomposed});
    EXPECT_EQ(l->entry(composed)->count, 2);
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(stored().contains(composed));  // kept as first given
}

TEST_F(LearningTest, APathThatIsNotUtf8OrHoldsALineBreakIsLeftOutOfTheFile) {
    auto l = open();
    // The bytes FF and FE never occur in UTF-8, so this path cannot be a JSON string. The path
    // with the line break is valid text but is left out too.
    const std::string odd = "/Music/\xFF\xFE.mp3", withNewline = "/Music/a\nb.mp3";
    l->star({odd, withNewline, "/fine.mp3"});
    EXPECT_TRUE(l->isStarred(odd));
    EXPECT_TRUE(l->isStarred(withNewline));
    // All three stay starred in memory while only "/fine.mp3" reaches the disk. Such paths must
    // not make the save fail, or "/later.mp3" would be lost as well.
    EXPECT_EQ(stored().size(), 1u);
    l->record({"/later.mp3"});
    EXPECT_TRUE(stored().contains("/later.mp3"));
}

TEST_F(LearningTest, CountsStopAtTheLargestValue) {
    // Both numbers are already the largest int64_t, so adding one would overflow, which is
    // undefined for signed integers. The count has to stay where it is.
    auto l = openWith(R"({"/a.mp3":{"count":9223372036854775807,"last":1,"streak":9223372036854775807}})");
    l->record({"/a.mp3"});
    EXPECT_EQ(l->entry("/a.mp3")->count, most);
    EXPECT_EQ(stored()["/a.mp3"]["count"], most);
    // One more than the largest int64_t does not fit, so the file counts as undecodable and no
    // entry is loaded.
    auto bad = openWith(R"({"/a.mp3":{"count":9223372036854775808,"last":1}})");
    EXPECT_EQ(bad->entry("/a.mp3"), nullptr);
}

// Makes each write-only open fail with an I/O error and passes other opens on, so the store can
// still read while its saves fail.
class FailingWrites : public files::FileApi {
public:
    int open(const char* path, int flags, mode_t mode) override {
        if (flags & O_WRONLY) {
            errno = EIO;
            return -1;
        }
        return files::FileApi::open(path, flags, mode);
    }
};

TEST_F(LearningTest, AFailedSaveKeepsTheStateAndTheNextChangeWritesIt) {
    auto l = open();
    l->record({"/a.mp3"});
    {
        // Declared before the scope object that uses it, so it is destroyed after it. The block
        // ends before the next pick, which can then write again.
        FailingWrites failing;
        files::ScopedFileApi scoped(failing);
        l->record({"/b.mp3"});
    }
    EXPECT_FALSE(stored().contains("/b.mp3"));
    EXPECT_EQ(l->entry("/b.mp3")->count, 1);
    // A save writes all entries, not just the changed one, so this pick also brings "/b.mp3" to
    // disk.
    l->record({"/c.mp3"});
    EXPECT_TRUE(stored().contains("/b.mp3"));
}

TEST_F(LearningTest, TheProgramsStoreLivesInTheSupportFolder) {
    Learning(AppPaths::supportFile("learning.json"), home.prefs()).record({"/a.mp3"});
    EXPECT_TRUE(std::filesystem::exists(home.dataHome() + "/Cratel/learning.json"));
    // The first store was a temporary and is gone, so this count can only have come from the file.
    EXPECT_EQ(Learning(AppPaths::supportFile("learning.json"), home.prefs()).entry("/a.mp3")->count, 1);
}

}  // namespace
}  // namespace cratel
