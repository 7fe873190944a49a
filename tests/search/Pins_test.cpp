/*
 * Runs a pin list against a pins.json in a temporary directory and compares what it holds in
 * memory with what it wrote. The tests read the list through paths and contains, and the file
 * through a parse of their own. Where it matters whether a call saves, the file is deleted first,
 * so its return or absence gives the answer.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "main/search/Pins.h"
#include "support/TempDir.h"

namespace cratel {
namespace {

using Paths = std::vector<std::string>;
using nlohmann::json;

class PinsTest : public ::testing::Test {
protected:
    std::string file() const { return dir.file("pins.json"); }
    json stored() const { return json::parse(dir.read("pins.json")); }
    testing::TempDir dir;
};

TEST_F(PinsTest, PinAppendsNewPathsInOrderAndAlwaysSaves) {
    Pins pins(file());
    pins.pin({"/a.mp3", "/b.mp3", "/a.mp3"});
    EXPECT_EQ(pins.paths(), (Paths{"/a.mp3", "/b.mp3"}));
    // This pin changes nothing in the list, so only a save made regardless can bring the file
    // back, with both paths.
    std::filesystem::remove(file());
    pins.pin({"/b.mp3"});
    EXPECT_EQ(pins.paths(), (Paths{"/a.mp3", "/b.mp3"}));
    EXPECT_EQ(stored(), json(Paths{"/a.mp3", "/b.mp3"}));
}

TEST_F(PinsTest, UnpinKeepsTheOrderAndSavesOnlyWhenSomethingLeft) {
    Pins pins(file());
    pins.pin({"/a.mp3", "/b.mp3", "/c.mp3"});
    pins.unpin({"/b.mp3"});
    EXPECT_EQ(pins.paths(), (Paths{"/a.mp3", "/c.mp3"}));
    EXPECT_EQ(stored(), json(Paths{"/a.mp3", "/c.mp3"}));
    std::filesystem::remove(file());
    pins.unpin({"/not-pinned.mp3"});
    EXPECT_FALSE(std::filesystem::exists(file()));
    // A played track leaves the list just as an unpinned one does, and this time the file is
    // written again.
    pins.played({"/a.mp3"});
    EXPECT_EQ(stored(), json(Paths{"/c.mp3"}));
}

TEST_F(PinsTest, PathsCompareUnderCanonicalEquivalence) {
    Pins pins(file());
    const std::string composed = "/Caf\u00E9.mp3", decomposed = "/Cafe\u0301.mp3";
    pins.pin({decomposed, composed});
    // The two spellings differ in bytes, yet count as one path. The spelling pinned first is the
    // one kept.
    EXPECT_EQ(pins.paths(), (Paths{decomposed}));
    EXPECT_TRUE(pins.contains(composed));
    pins.unpin({composed});
    EXPECT_TRUE(pins.paths().empty());
}

TEST_F(PinsTest, LoadsOnceAndKeepsDuplicatesFromTheFile) {
    dir.write("pins.json", R"(["/a.mp3","/b.mp3","/a.mp3"])");
    Pins pins(file());
    EXPECT_EQ(pins.paths(), (Paths{"/a.mp3", "/b.mp3", "/a.mp3"}));
    // One unpin takes out both copies, not just the first.
    pins.unpin({"/a.mp3"});
    EXPECT_EQ(pins.paths(), (Paths{"/b.mp3"}));
}

TEST_F(PinsTest, AFileThatDoesNotDecodeIsIgnoredAndKeptAside) {
    // Valid JSON, but the 7 is not a string. One such element rejects the whole list, "/a.mp3"
    // included.
    const std::string bytes = R"(["/a.mp3", 7])";
    dir.write("pins.json", bytes);
    Pins pins(file());
    EXPECT_TRUE(pins.paths().empty());
    pins.pin({"/b.mp3"});
    EXPECT_EQ(stored(), json(Paths{"/b.mp3"}));
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        if (e.path().filename().string().starts_with("pins.json.corrupt-")) {
            ++aside;
            EXPECT_EQ(dir.read(e.path().filename()), bytes);
        }
    }
    EXPECT_EQ(aside, 1);
}

TEST_F(PinsTest, APathThatIsNotUtf8OrHoldsATabStaysPinnedButOutOfTheFile) {
    Pins pins(file());
    // 0xC3 opens a two-byte UTF-8 letter and 0x28 cannot continue it. The tab is valid UTF-8, but
    // is left out of the file as well.
    const std::string odd = "/\xC3\x28.mp3", withTab = "/a\tb.mp3";
    pins.pin({odd, withTab, "/fine.mp3"});
    EXPECT_TRUE(pins.contains(odd));
    EXPECT_EQ(pins.paths().size(), 3u);
    EXPECT_EQ(stored(), json(Paths{"/fine.mp3"}));
}

}  // namespace
}  // namespace cratel
