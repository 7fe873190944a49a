// What a result row shows, from the result, the display settings and the stores.
#include <gtest/gtest.h>

#include "main/panel/TrackCellContent.h"
#include "tests/panel/RowsTest.h"

namespace cratel {
namespace {

using testing::Made;
using testing::made;

class TrackCellContentTest : public testing::RowsTest {
protected:
    TrackCellContent cell(const Made& m, const std::vector<std::string>& tokens = {}) {
        return TrackCellContent::make(made(m), tokens, sources());
    }
};

// A quality with the 0x8000 bit set is read as a bit depth in its lower bits, so 0x8000 | 24 gives
// "24-bit" while a plain 320 gives "320". 0xFFFF has that bit too and must be told apart first, or
// it would read as 32767-bit. The badge rises just when there is text to put under it.
TEST_F(TrackCellContentTest, QualitySitsUnderARaisedBadge) {
    struct Case {
        uint16_t quality;
        bool shown;
        std::string text;
        int rise;
    };
    for (const Case& c : {Case{0, true, "", 0}, Case{320, true, "320", 6}, Case{0x8000 | 24, true, "24-bit", 6},
                          Case{0xFFFF, true, "ALAC", 6}, Case{320, false, "", 0}}) {
        prefs.showQuality = c.shown;
        const TrackCellContent got = cell({.path = "/m/a.mp3", .quality = c.quality});
        EXPECT_EQ(got.quality, c.text) << c.quality;
        EXPECT_EQ(got.badgeRise, c.rise) << c.quality;
    }
}

TEST_F(TrackCellContentTest, TempoAndKeyComeFromTheLibrariesThenTheFileWithTheCorrectionApplied) {
    const std::string path = "/m/a.mp3";
    // Tempos are in tenths: 1280 is 128 BPM, and this correction makes it 256. It holds while the
    // tempo it starts from is 1280, so a file tempo of 1250 stays 125, but a library tempo of 1280
    // for the same file is corrected.
    tempoFix.change(path, 1280, 1);  // a doubling, bound to the file's own tempo
    struct Case {
        const char* name;
        bool bpm, key;
        uint16_t fileBpm;
        std::string fileKey;
        std::optional<LibraryNames::Tempo> library;
        std::string tempo;
        // True whenever there is no tempo to show, even if there is no key either. With BPM hidden
        // the key moves into tempo and musicKey stays empty, so the key is not shown twice.
        bool tempoIsKey;
        std::string musicKey;
        // The width follows the settings and not the data: a track with nothing known still takes
        // 44, and 0 is for both settings off. The rise needs both a tempo and a key, hence 0 for
        // "library base".
        int width, rise;
        std::string tip;
    };
    // A library tempo and key replace the file's, but a library that answers 0 and an empty key
    // leaves the file's values in place. The tip gives the original tempo just where the
    // correction changed it.
    const std::vector<Case> cases = {
        {"corrected", true, true, 1280, "8A", {}, "256", false, "8A", 44, 6, "BPM 256 · Key 8A · Original BPM: 128"},
        {"other base", true, true, 1250, "8A", {}, "125", false, "8A", 44, 6, "BPM 125 · Key 8A"},
        {"library wins", true, true, 1250, "8A", {{1255, "11B"}}, "125.5", false, "11B", 44, 6, "BPM 125.5 · Key 11B"},
        {"library blanks", true, true, 1250, "8A", {{0, ""}}, "125", false, "8A", 44, 6, "BPM 125 · Key 8A"},
        {"library base", true, true, 1250, "", {{1280, ""}}, "256", false, "", 44, 0, "BPM 256 · Original BPM: 128"},
        {"tempo only", true, false, 1250, "8A", {}, "125", false, "", 44, 0, "BPM 125"},
        {"key only", false, true, 1250, "8A", {{1255, "11B"}}, "11B", true, "", 44, 0, "Key 11B"},
        {"neither", false, false, 1280, "8A", {{1255, "11B"}}, "", true, "", 0, 0, ""},
        {"nothing known", true, true, 0, "", {}, "", true, "", 44, 0, ""},
    };
    for (const Case& c : cases) {
        prefs.showBPM = c.bpm;
        prefs.showKey = c.key;
        library.clear();
        if (c.library) library[path] = *c.library;
        const TrackCellContent got = cell({.path = path, .bpm = c.fileBpm, .key = c.fileKey});
        EXPECT_EQ(got.tempo, c.tempo) << c.name;
        EXPECT_EQ(got.tempoIsKey, c.tempoIsKey) << c.name;
        EXPECT_EQ(got.musicKey, c.musicKey) << c.name;
        EXPECT_EQ(got.tempoWidth, c.width) << c.name;
        EXPECT_EQ(got.tempoRise, c.rise) << c.name;
        EXPECT_EQ(got.tempoToolTip, c.tip) << c.name;
    }
}

TEST_F(TrackCellContentTest, LibrariesAreNotAskedWhileTempoAndKeyAreHidden) {
    int asked = 0;
    // This copy is made before the settings change below, so both counts come out right only if
    // the sources refer to prefs and do not carry a snapshot of it.
    RowSources counting = sources();
    counting.libraryTempo = [&](const std::string&) {
        ++asked;
        return LibraryNames::Tempo{};
    };
    prefs.showBPM = false;
    prefs.showKey = false;
    TrackCellContent::make(made({.path = "/m/a.mp3"}), {}, counting);
    EXPECT_EQ(asked, 0);
    prefs.showKey = true;
    TrackCellContent::make(made({.path = "/m/a.mp3"}), {}, counting);
    EXPECT_EQ(asked, 1);
}

TEST_F(TrackCellContentTest, FolderShowsHomeAsTilde) {
    struct Case {
        std::string folder, home, shown;
    };
    // Home has to match whole path components: /home/dj2 begins with the text /home/dj but is
    // another folder. A trailing slash on home makes no difference, and a home of / or an empty
    // one abbreviates nothing.
    for (const Case& c : {Case{"/home/dj/Music", "/home/dj", "~/Music"}, Case{"/home/dj", "/home/dj", "~"},
                          Case{"/home/dj/Music", "/home/dj/", "~/Music"}, Case{"/home/dj2/Music", "/home/dj", "/home/dj2/Music"},
                          Case{"/media/usb", "/home/dj", "/media/usb"}, Case{"/Music", "/", "/Music"},
                          Case{"/Music", "", "/Music"}})
        EXPECT_EQ(TrackCellContent::abbreviateHome(c.folder, c.home), c.shown) << c.folder << " in " << c.home;

    const Made track{.path = "/home/dj/Music/House/a.mp3"};
    EXPECT_EQ(cell(track).folder, "~/Music/House");
    EXPECT_TRUE(cell(track).showsPath);
    prefs.showPaths = false;
    EXPECT_EQ(cell(track).folder, "");
    EXPECT_FALSE(cell(track).showsPath);
}

TEST_F(TrackCellContentTest, BadgeNamesTheFormatInItsColour) {
    struct Case {
        std::string file, badge;
        HexColor color;
    };
    // The badge is the extension in capitals. OGG has no colour of its own and gets the same grey
    // as a name without an extension, which has no badge text.
    for (const Case& c : {Case{"a.mp3", "MP3", {0.1, 0.85, 0.95}}, Case{"a.WAVE", "WAVE", {1.0, 0.75, 0.2}},
                          Case{"a.aifc", "AIFC", {0.55, 0.9, 0.35}}, Case{"a.flac", "FLAC", {0.95, 0.45, 0.75}},
                          Case{"a.alac", "ALAC", {0.65, 0.6, 1.0}}, Case{"a.m4v", "M4V", {1.0, 0.5, 0.35}},
                          Case{"a.ogg", "OGG", {0.8, 0.8, 0.8}}, Case{"noext", "", {0.8, 0.8, 0.8}}}) {
        const TrackCellContent got = cell({.path = "/m/" + c.file});
        EXPECT_EQ(got.badge, c.badge) << c.file;
        EXPECT_EQ(got.badgeColor, c.color) << c.file;
    }
}

TEST_F(TrackCellContentTest, StarAndPinShowFromTheResultOrTheStores) {
    // The stores know tracks by path. The starred and pinned tracks below leave their own flags
    // unset, so their marks can come from the stores alone.
    learning.star({"/m/starred.mp3"});
    pins.pin({"/m/pinned.mp3"});
    struct Case {
        Made track;
        bool star, pin;
    };
    for (const Case& c : {Case{{.path = "/m/plain.mp3"}, false, false},
                          Case{{.path = "/m/plain.mp3", .learned = true}, true, false},
                          Case{{.path = "/m/starred.mp3"}, true, false},
                          Case{{.path = "/m/plain.mp3", .pinned = true}, false, true},
                          Case{{.path = "/m/pinned.mp3"}, false, true}}) {
        const TrackCellContent got = cell(c.track);
        EXPECT_EQ(got.star, c.star) << c.track.path << c.track.learned;
        EXPECT_EQ(got.pin, c.pin) << c.track.path << c.track.pinned;
    }
}

TEST_F(TrackCellContentTest, RepairIsOfferedForMp3sWhoseHebrewTagsReadBackwards) {
    // Both hold the same two words in the same order, but in the first the letters of each word
    // are reversed, which puts the final forms ם and ך at the start.
    const std::string backwards = "םולש ךלמ", readable = "שלום מלך";
    struct Case {
        std::string path;
        std::optional<std::string> tags;
        bool fix;
    };
    for (const Case& c : {Case{"/m/a.mp3", backwards, true}, Case{"/m/a.MP3", backwards, true},
                          Case{"/m/a.flac", backwards, false}, Case{"/m/a.mp3", readable, false},
                          Case{"/m/a.mp3", std::nullopt, false}})
        EXPECT_EQ(cell({.path = c.path, .tags = c.tags}).fix, c.fix) << c.path << " " << c.tags.value_or("-");
}

TEST_F(TrackCellContentTest, TitleIsTheFileNameWithTheQueryMarked) {
    const TrackCellContent got = cell({.path = "/home/dj/Lighthouse House.mp3"}, {"house", "deep"});
    EXPECT_EQ(got.title, u"Lighthouse House");
    EXPECT_EQ(got.marks, (std::vector<TitleHighlight::Range>{{11, 5}}));
    EXPECT_EQ(got.toolTip, "/home/dj/Lighthouse House.mp3");

    // 0xE9 would open a longer UTF-8 sequence, but the dot after it does not continue one, so this
    // byte alone becomes U+FFFD and the extension is still found and dropped from the title.
    const TrackCellContent broken = cell({.path = "/m/Caf\xE9.mp3"});  // Latin-1 bytes, not UTF-8
    EXPECT_EQ(broken.title, u"Caf\uFFFD");
    EXPECT_EQ(broken.toolTip, "/m/Caf\uFFFD.mp3");
}

}  // namespace
}  // namespace cratel
