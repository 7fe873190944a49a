/*
 * Checks the walk over a Serato database, a chain of items made of a four-byte tag, a big-endian
 * length and a value, where a track is an item that holds further items. LibraryNames::serato
 * reads files and SeratoReader::parse takes bytes built with the helpers of ReaderFixtures.h. Both
 * take the root that is put before relative paths. Much of the rest is about lengths that do not
 * match the data, where entries read earlier have to survive.
 */
#include <gtest/gtest.h>

#include "main/library/SeratoReader.h"
#include "support/TempDir.h"
#include "tests/library/ReaderFixtures.h"

using cratel::LibraryNames;
using namespace cratel::testing;
namespace SeratoReader = cratel::SeratoReader;

TEST(SeratoReader, ReadsTheRealDatabase) {
    const auto entries = LibraryNames::serato(realLibraries + "serato-database-v2.bin");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].path, "/Users/bvand/Music/DJ Tracks/Zeds Dead - In The Beginning.mp3");
    EXPECT_EQ(entries[0].name, "In The Beginning Zeds Dead");
    EXPECT_EQ(entries[0].comment, std::nullopt);
    EXPECT_EQ(entries[0].bpm, 700);
    EXPECT_EQ(entries[0].key, "4A");
    EXPECT_EQ(entries[1].name, "Enlighten Tripp St.");
    EXPECT_EQ(entries[1].bpm, 860);
    EXPECT_EQ(entries[1].key, "2A");
    EXPECT_EQ(entries[2].path, "/Users/bvand/Music/DJ Tracks/SiR - D'Evils.mp3");
    // 131.98 is rounded to the nearest tenth and gives 1320; cutting it off would give 1319.
    EXPECT_EQ(entries[2].bpm, 1320);  // 131.98
    EXPECT_EQ(entries[3].name, "Visceral Planet Slaycub");
    EXPECT_EQ(entries[3].bpm, 0);  // "0.00"
    EXPECT_EQ(entries[3].key, "5A");

    // Stored paths have no leading slash. Without a second argument they start at the root, and
    // with one at the given volume.
    const auto onGig = LibraryNames::serato(realLibraries + "serato-database-v2.bin", "/Volumes/Gig/");
    ASSERT_EQ(onGig.size(), 4u);
    EXPECT_EQ(onGig[0].path, "/Volumes/Gig/Users/bvand/Music/DJ Tracks/Zeds Dead - In The Beginning.mp3");
}

TEST(SeratoReader, BuildsEntriesFromTheSixFieldsItKnows) {
    // The fields sbav and bhrt are unknown and stepped over by their length. The track inside
    // "oent" must stay hidden, because only track records at the top level are read.
    const std::string data =
        seratoVersion() +
        seratoTrack(seratoText("pfil", "/abs/a.mp3") + seratoItem("sbav", std::string(2, '\0')) +
                    seratoItem("bhrt", "\x01") + seratoText("tbpm", "128")) +
        seratoItem("oent", seratoTrack(seratoText("pfil", "hidden.mp3") + seratoText("tsng", "Hidden"))) +
        seratoTrack(seratoText("pfil", "Users/x/b.mp3") + seratoText("tsng", "Old") + seratoText("tsng", "  New ") +
                    seratoText("tart", "") + seratoText("tcom", "Hot\n") + seratoText("tkey", "C# Major")) +
        seratoTrack(seratoText("tsng", "No path")) +
        seratoTrack(seratoText("pfil", "Users/x/silent.mp3") + seratoText("tbpm", "0.00"));
    const auto entries = SeratoReader::parse(data, "/Volumes/Gig/");
    // Of the four top-level tracks, one has no path and one has a path but nothing else, as "0.00"
    // is no tempo. The first stays because its tempo alone is enough.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "/abs/a.mp3");  // absolute paths are used unchanged
    EXPECT_EQ(entries[0].name, std::nullopt);
    EXPECT_EQ(entries[0].bpm, 1280);
    EXPECT_EQ(entries[1].path, "/Volumes/Gig/Users/x/b.mp3");
    // The later of two titles wins and is trimmed, and the empty artist adds nothing.
    EXPECT_EQ(entries[1].name, "New");
    EXPECT_EQ(entries[1].comment, "Hot");
    EXPECT_EQ(entries[1].key, "C#");
}

TEST(SeratoReader, LengthsThatRunPastTheDataEndTheWalk) {
    // An item needs eight bytes before its value, four of tag and four of length, so seven cannot
    // even give a length.
    EXPECT_TRUE(SeratoReader::parse(std::string("otrk\0\0\0", 7), "/").empty());
    EXPECT_TRUE(SeratoReader::parse("", "/").empty());

    for (const char* name : {"serato-overflow.bin", "serato-truncated.bin"}) {
        const auto entries = LibraryNames::serato(libraryFixtures + name);
        // The sound first track is kept, although the walk ends at the item after it.
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0].path, "/Users/dj/Music/one.mp3") << name;
        EXPECT_EQ(entries[0].name, "One First") << name;
        EXPECT_EQ(entries[0].bpm, 1200) << name;
        EXPECT_EQ(entries[0].key, "8A") << name;
    }

    // An odd-length text loses its last byte, a lone surrogate becomes U+FFFD, and a field
    // running past its record ends that record only.
    const auto bad = LibraryNames::serato(libraryFixtures + "serato-bad-fields.bin");
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_EQ(bad[0].path, "/Users/dj/Music/bad.mp3");
    // The escape takes exactly four hex digits, so the A after it is a letter of the title.
    EXPECT_EQ(bad[0].name, "Odd \uFFFDA");
    EXPECT_EQ(bad[0].comment, std::nullopt);
    EXPECT_EQ(bad[0].bpm, 1280);
    // The broken field in the first record did not end the outer walk, which goes on at the next
    // record by the length of the first.
    EXPECT_EQ(bad[1].path, "/Users/dj/Music/two.mp3");

    // Every possible cut of a valid file reads without fault and never gains entries.
    const std::string whole = seratoVersion() + seratoTrack(seratoText("pfil", "a.mp3") + seratoText("tsng", "A")) +
                              seratoTrack(seratoText("pfil", "b.mp3") + seratoText("tsng", "B"));
    // Only the upper bound holds for all cuts: short ones give no entry and later ones one or two.
    for (size_t n = 0; n <= whole.size(); ++n) EXPECT_LE(SeratoReader::parse(whole.substr(0, n), "/").size(), 2u);
    EXPECT_EQ(SeratoReader::parse(whole, "/").size(), 2u);
}

TEST(SeratoReader, FilesThatCannotBeReadGiveNothing) {
    TempDir dir;
    EXPECT_TRUE(LibraryNames::serato(dir.file("missing")).empty());
    // A folder can exist and still not be readable as a file, so it has to end like the missing
    // one.
    EXPECT_TRUE(LibraryNames::serato(dir.path()).empty());
    EXPECT_TRUE(LibraryNames::serato(dir.write("seven", std::string("otrk\0\0\0", 7))).empty());
}
