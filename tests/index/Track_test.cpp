/*
 * Checks how text is folded, what a Track derives from its path and tags, how IndexSnapshot lines
 * texts up with its tracks, and when IndexStatus announces a change. The literal cases for fold()
 * and Track::split() come first because later tests use both functions as the yardstick for a
 * track's keys; an error in either would shift those expectations as well. Tracks are made in
 * three ways here, from a path, through a carver, and from an older track plus a read result.
 */
#include <gtest/gtest.h>

#include "main/index/Fold.h"
#include "main/index/IndexSnapshot.h"
#include "main/index/IndexStatus.h"
#include "main/index/Track.h"
#include "support/TempDir.h"

using namespace cratel;

TEST(Fold, AsciiAndUnicodePaths) {
    // Apostrophe-like marks are removed, not replaced by a space, while double quotes, tabs and
    // other punctuation stay. The byte length can change either way: a full-width letter shrinks
    // from three bytes to one, and an invalid byte grows to three.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"ABC xyz-09_", "abc xyz-09_"},
        {"Don't Stop", "dont stop"},
        {"Rock`n Roll", "rockn roll"},
        {"''``", ""},
        {"DJ/MC - A.B.C.", "dj/mc - a.b.c."},
        {"Tab\there \"q\"", "tab\there \"q\""},
        {"L\u2019Amour", "lamour"},
        {"Déjà Vu", "deja vu"},
        {"Café LATTE", "cafe latte"},
        {"ＡＢＣ", "abc"},
        {"a\u02BCb\u00B4c\u02B9d \"q\"", "abcd \"q\""},
        {"צ\u05F3יפס", "ציפס"},
        {"STRASSE Ü", "strasse u"},
        {"ｶﾀｶﾅ", "カタカナ"},  // half-width forms become ordinary ones
        {"x\u00B4", "x"},      // the acute accent is an apostrophe here, not a space plus a mark
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(fold(in), out) << in;
    // Text that is not UTF-8 still folds, from a lossy copy.
    EXPECT_EQ(fold("AB\xFF"), "ab\xEF\xBF\xBD");
}

// Only the last extension is removed, and the parent is at most the two nearest folders:
// "/a/b/c/d.mp3" gives "d" and "b/c". A leading dot starts a name, not an extension.
TEST(Track, SplitNameAndParent) {
    struct Case {
        std::string path, name, parent;
    };
    const Case cases[] = {
        {"/Users/dj/Music/House/Artist - Title.mp3", "Artist - Title", "Music/House"},
        {"/A/x.mp3", "x", "A"},
        {"/x.mp3", "x", ""},
        {"/a/b/c/d.mp3", "d", "b/c"},
        {"/m/a.tar.gz", "a.tar", "m"},
        {"/m/song.", "song", "m"},
        {"/m/.hidden", ".hidden", "m"},
        {"x.mp3", "x.mp3", ""},  // no "/": the whole path is the name
    };
    for (const auto& c : cases) {
        const auto [name, parent] = Track::split(c.path);
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(parent, c.parent) << c.path;
    }
}

TEST(Track, KeysTagsAndComputedMembers) {
    // Case and accent tell the members apart: key() and ext() are lowered, while name() and dir()
    // keep the spelling on disk.
    const TrackPtr untagged = Track::make("/Music/Deep House/Ünder - Dark.MP3", 0, 5, 6);
    EXPECT_EQ(untagged->key(), "under - dark");
    EXPECT_EQ(untagged->dirKey(), "music/deep house");
    EXPECT_FALSE(untagged->tagged());
    EXPECT_EQ(untagged->tagKey(), "");
    EXPECT_EQ(untagged->ext(), "mp3");
    EXPECT_EQ(untagged->dir(), "/Music/Deep House");
    EXPECT_EQ(untagged->name(), "Ünder - Dark");

    // Empty tags differ from no tags: tagKey() is empty in both cases, so tagged() alone tells
    // them apart.
    const TrackPtr emptyTags = Track::make("/a/b.mp3", 0, 0, 0, std::string_view(""));
    EXPECT_TRUE(emptyTags->tagged());
    EXPECT_EQ(emptyTags->tagKey(), "");

    TagReader::Result read;
    read.tags = "Ärtist TITLE";
    read.quality = 320;
    read.bpm = 1285;
    read.key = "Am";
    // The new track takes path and size from the old one and the tag values from the result. The
    // size of 5 checked below can only come from the old track.
    const TrackPtr tagged = Track::make(*untagged, read);
    EXPECT_EQ(tagged->key(), untagged->key());
    EXPECT_EQ(tagged->dirKey(), untagged->dirKey());
    EXPECT_EQ(tagged->tagKey(), "artist title");
    EXPECT_TRUE(tagged->tagged());
    EXPECT_EQ(tagged->quality(), 320);
    EXPECT_EQ(tagged->bpm(), 1285);
    EXPECT_EQ(tagged->musicKey(), "Am");
    EXPECT_EQ(tagged->size(), 5);
    // A result without any text still marks the track as tagged, so a file with no tags is not
    // mistaken for one that was never read.
    EXPECT_TRUE(Track::make(*untagged, TagReader::Result{})->tagged());
}

// Keys of ASCII names and folders are derived from the path, others kept folded; both
// must read exactly as fold() of the name and the parent, with and without tags.
TEST(Track, KeysEqualTheFoldsOfNameAndParent) {
    const char* const paths[] = {
        "/Music/House/Don't Stop (Rock`n Mix).mp3",  // ASCII with apostrophes
        "/Música/Ünder/Déjà Vu.flac",                // both kept
        "/Música/House/Plain Name.mp3",              // ASCII name, kept folder
        "/Music/House/L’Amour.mp3",                  // kept name, ASCII folder
        "/x.mp3",                                    // no folder
    };
    TagReader::Result read{"Ärtist – Title", 320, 1280, "8A"};
    for (const char* path : paths) {
        const auto [name, parent] = Track::split(path);
        // The same path is made without tags, with tag text and from a read result, since the name
        // and folder keys must not depend on what is stored about tags.
        for (const TrackPtr& t : {Track::make(path, 0, 1, 2), Track::make(path, 0, 1, 2, "Tag Text", 0, 0, "Am"),
                                  Track::make(*Track::make(path, 0, 1, 2), read)}) {
            EXPECT_EQ(t->key(), fold(name)) << path;
            EXPECT_EQ(t->dirKey(), fold(parent)) << path;
            // The size is that of the folded text: "Don't Stop (Rock`n Mix)" has 23 bytes but its
            // key has 21, as both apostrophes go. A caller that sized buffers by the name would be
            // wrong in both directions.
            EXPECT_EQ(t->keySize(), fold(name).size()) << path;
            EXPECT_EQ(t->dirKeySize(), fold(parent).size()) << path;
            EXPECT_EQ(t->keySizes(), std::pair(fold(name).size(), fold(parent).size())) << path;
            // Buffers of the exact size, filled with question marks, make a short copy visible.
            // The returned pointer must be the end of the folder key; it is compared as an
            // address, not as text. For "/x.mp3" the folder buffer is empty and its end is its
            // start.
            std::string key(fold(name).size(), '?'), dirKey(fold(parent).size(), '?');
            EXPECT_EQ(t->copyKeys(key.data(), dirKey.data()), dirKey.data() + dirKey.size()) << path;
            EXPECT_EQ(key, fold(name)) << path;
            EXPECT_EQ(dirKey, fold(parent)) << path;
            EXPECT_EQ(t->path(), path);
            // The byte just past the view must be zero, so that data() can go straight to system
            // calls that expect a C string.
            EXPECT_EQ(t->path().data()[t->path().size()], '\0') << path;
        }
        EXPECT_EQ(Track::make(path, 0, 1, 2, "Tag Text", 0, 0, "Am")->tagKey(), "tag text");
        EXPECT_EQ(Track::make(*Track::make(path, 0, 1, 2), read)->musicKey(), "8A");
    }
}

// Tag texts from the cache are folded already and kept as they are; any other is folded.
TEST(Track, TagTextsAreFolded) {
    struct Case {
        const char* tags;
        const char* key;
    };
    // Lower case alone does not make a text folded: "don't stop" still loses its apostrophe, and
    // the accented one has no capitals but changes too.
    for (const Case& c : {Case{"deep house", "deep house"}, Case{"Deep House", "deep house"},
                          Case{"don't stop", "dont stop"}, Case{"d\xC3\xA9j\xC3\xA0 vu", "deja vu"}, Case{"", ""}}) {
        EXPECT_EQ(Track::make("/m/a.mp3", 0, 1, 2, std::optional<std::string_view>(c.tags))->tagKey(), c.key) << c.tags;
        // The same text goes through the carver as well, because both ways of making a track must
        // give the same key.
        TrackBlock::Carver carver;
        EXPECT_EQ(Track::make(&carver, "/m/a.mp3", 0, 1, 2, std::optional<std::string_view>(c.tags))->tagKey(), c.key)
            << c.tags;
    }
}

TEST(Track, RawBytePathsStayUsable) {
    const std::string path = "/music/caf\xE9 - mix.mp3";  // Latin-1 byte, not UTF-8
    const TrackPtr t = Track::make(path, 0, 0, 0);
    // The path keeps the raw byte, since a replaced one would no longer name the file; only the
    // key gets the replacement character.
    EXPECT_EQ(t->path(), path);
    EXPECT_EQ(t->key(), "caf\xEF\xBF\xBD - mix");
}

// A missing file gives zero for both size and time, not an error.
TEST(Track, FileInfo) {
    cratel::testing::TempDir dir;
    const std::string file = dir.write("a.mp3", "12345");
    const auto [size, mtime] = Track::fileInfo(file);
    EXPECT_EQ(size, 5);
    EXPECT_GT(mtime, 0);
    EXPECT_EQ(Track::fileInfo(dir.file("missing.mp3")), std::make_pair(int64_t(0), int64_t(0)));
}

// Copies the keys into strings so that a whole list can be compared and printed at once.
std::vector<std::string> texts(const IndexSnapshot::Keys& keys) {
    std::vector<std::string> out;
    for (size_t i = 0; i < keys.size(); ++i) out.emplace_back(keys[i]);
    return out;
}

TEST(IndexSnapshot, FoldsLibraryTextsPerTrackAndCountsFormats) {
    std::vector<TrackPtr> tracks = {Track::make("/a/one.mp3", 0, 1, 1), Track::make("/a/two.flac", 3, 1, 1),
                                    Track::make("/a/three.mp3", 0, 1, 1)};
    // Texts are looked up by path and stored in track order. A track with no entry gets an empty
    // key, and an entry for an unknown path adds nothing.
    const IndexSnapshot::TextMap names = {{"/a/one.mp3", "Déjà Vu"}, {"/a/two.flac", ""}, {"/nowhere.mp3", "X"}};
    const IndexSnapshot::TextMap comments = {{"/a/three.mp3", "Closing SONG"}};
    const IndexSnapshot s(tracks, 7, names, comments);
    EXPECT_EQ(texts(s.libKeys()), (std::vector<std::string>{"deja vu", "", ""}));
    EXPECT_EQ(texts(s.commentKeys()), (std::vector<std::string>{"", "", "closing song"}));
    EXPECT_EQ(s.version(), 7);
    // The counts are indexed by the second argument given to Track::make(): two tracks were made
    // with 0 and one with 3.
    EXPECT_EQ(s.formatCounts()[0], 2);
    EXPECT_EQ(s.formatCounts()[3], 1);

    // Without any texts there is still one key per track, so indexing by track position stays
    // valid.
    const IndexSnapshot plain(tracks, 1);
    EXPECT_EQ(plain.libKeys().size(), 3u);
    const auto& empty = IndexSnapshot::empty();
    EXPECT_EQ(empty->version(), 0);
    EXPECT_TRUE(empty->libKeys().empty());
    for (auto c : empty->formatCounts()) EXPECT_EQ(c, 0);
}

TEST(IndexStatus, AnnouncesBeforeAssigning) {
    IndexStatus status;
    std::vector<std::string> log;
    // Reading the count inside the handler shows that the old value is still in place during the
    // announcement: it logs 0, not 12.
    auto will = status.objectWillChange.connect([&] { log.push_back("will " + std::to_string(status.count.get())); });
    // Subscribing does not report the current value; otherwise the log would begin with "new 0".
    auto changes = status.count.subscribeChanges([&](const int64_t& v) { log.push_back("new " + std::to_string(v)); });
    status.assign(status.count, 12);
    EXPECT_EQ(log, (std::vector<std::string>{"will 0", "new 12"}));
    EXPECT_FALSE(status.lastScanDate.get().has_value());
}
