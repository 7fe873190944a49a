/*
 * Feeds Traktor collections to the NML parser and checks the entries that come out. Real and
 * broken fixture files go through LibraryNames::traktor, while small snippets go through the read
 * helper, which wraps them in a collection and calls NMLReader::readBytes. Both ways take the
 * volume names, because a track's folder depends on which volume counts as the start-up one.
 */
#include <gtest/gtest.h>

#include "main/library/NMLReader.h"
#include "tests/library/ReaderFixtures.h"

using cratel::LibraryNames;
using cratel::NMLReader;
using namespace cratel::testing;

namespace {

// Paths on the first name start at the root, and other volumes are placed below the last folder,
// whether or not they are listed as mounted.
const LibraryNames::VolumeNames volumes{"Macintosh HD", {"/Volumes/Gig"}, "/Volumes"};

// Takes only the ENTRY elements; the XML head and the collection around them come from
// traktorCollection.
std::vector<LibraryNames::Entry> read(const std::string& entries) {
    return NMLReader::readBytes(traktorCollection(entries), volumes);
}

}  // namespace

TEST(NMLReader, ReadsTheRealCollection) {
    const auto entries = LibraryNames::traktor(realLibraries + "traktor-pro4-collection.nml", volumes);
    ASSERT_EQ(entries.size(), 2u);  // the playlists' entries after the collection are never read
    // Its volume "C:" is not the start-up volume and not mounted here.
    EXPECT_EQ(entries[0].path,
              "/Volumes/C:/Users/myname/Music/David Guetta/Beautiful People - Single/"
              "David_Guetta,_Sia_-_Beautiful_People_(Extended).mp3");
    EXPECT_EQ(entries[0].name, "Beautiful People (Extended) David Guetta, Sia");
    EXPECT_EQ(entries[0].comment, std::nullopt);
    // Tempo is rounded to the nearest tenth, not cut off: 126.999878 gives 1270, and 122.429131
    // gives 1224.
    EXPECT_EQ(entries[0].bpm, 1270);  // 126.999878
    EXPECT_EQ(entries[0].key, "1m");
    EXPECT_EQ(entries[1].name, "You Used To Salsa Richie Rich's Salsa House");
    EXPECT_EQ(entries[1].bpm, 1224);  // 122.429131
    EXPECT_EQ(entries[1].key, "F#");

    // With "C:" as the start-up volume the "/Volumes/C:" prefix seen above falls away.
    const auto onC = LibraryNames::traktor(realLibraries + "traktor-pro4-collection.nml", {"C:", {}, "/Volumes"});
    ASSERT_EQ(onC.size(), 2u);
    EXPECT_EQ(onC[1].path, "/Users/myname/Music/Richie Rich's Salsa House/Richie_Rich's_Salsa_House-You_Used_To_Salsa.flac");
}

TEST(NMLReader, VolumeNamesBecomeFolders) {
    const struct {
        const char* volume;
        const char* path;
    } cases[] = {
        {"Macintosh HD", "/Users/x/Music/a.mp3"},
        {"", "/Users/x/Music/a.mp3"},
        {"Gig", "/Volumes/Gig/Users/x/Music/a.mp3"},
        {"Away", "/Volumes/Away/Users/x/Music/a.mp3"},  // not mounted now
    };
    for (const auto& c : cases) {
        // Each "/:" in DIR stands for one slash, so "/:Users/:x/:Music/:" becomes
        // "/Users/x/Music/" before FILE is added.
        const auto entries = read(std::string("<ENTRY TITLE=\"T\"><LOCATION DIR=\"/:Users/:x/:Music/:\" FILE=\"a.mp3\" VOLUME=\"") +
                                  c.volume + "\"/></ENTRY>");
        ASSERT_EQ(entries.size(), 1u) << c.volume;
        EXPECT_EQ(entries[0].path, c.path) << c.volume;
    }
    // No VOLUME attribute at all, and no DIR: the parts are joined as they are.
    const auto bare = read("<ENTRY TITLE=\"T\"><LOCATION FILE=\"a.mp3\"/></ENTRY>");
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].path, "a.mp3");
}

TEST(NMLReader, AnEntryNeedsALocationAndSomethingToSay) {
    const std::string location = "<LOCATION DIR=\"/:m/:\" FILE=\"a.mp3\"/>";
    // A location alone says nothing about a track, and blank attributes count as absent. The other
    // way round, a title without FILE or without LOCATION gives no entry either.
    EXPECT_TRUE(read("<ENTRY>" + location + "</ENTRY>").empty());
    EXPECT_TRUE(read("<ENTRY TITLE=\" \" ARTIST=\"\">" + location + "<INFO COMMENT=\"  \"/></ENTRY>").empty());
    EXPECT_TRUE(read("<ENTRY TITLE=\"T\"><LOCATION DIR=\"/:m/:\"/></ENTRY>").empty());
    EXPECT_TRUE(read("<ENTRY TITLE=\"T\"></ENTRY>").empty());

    // One useful value is enough: a key without title, artist or comment keeps the entry.
    const auto keyOnly = read("<ENTRY>" + location + "<INFO KEY=\"10B\"/></ENTRY>");
    ASSERT_EQ(keyOnly.size(), 1u);
    EXPECT_EQ(keyOnly[0].key, "10B");
    EXPECT_EQ(keyOnly[0].name, std::nullopt);

    // A later INFO replaces comment and key, also with missing attributes; the state of one
    // entry does not leak into the next.
    const auto entries = read("<ENTRY TITLE=\"A\">" + location + "<INFO COMMENT=\"first\" KEY=\"Am\"/><INFO/>" +
                              "<TEMPO BPM=\"128\"/></ENTRY><ENTRY TITLE=\"B\"><LOCATION DIR=\"/:m/:\" FILE=\"b.mp3\"/></ENTRY>");
    ASSERT_EQ(entries.size(), 2u);
    // The empty second INFO has wiped "first" and "Am", while the tempo comes from its own element
    // and stays.
    EXPECT_EQ(entries[0].comment, std::nullopt);
    EXPECT_EQ(entries[0].key, "");
    EXPECT_EQ(entries[0].bpm, 1280);
    EXPECT_EQ(entries[1].path, "/m/b.mp3");
    // The second entry has no TEMPO, so a value other than 0 would be the 128 of the entry before
    // it.
    EXPECT_EQ(entries[1].bpm, 0);
}

TEST(NMLReader, MalformedFilesGiveTheEntriesCompletedBeforeTheFault) {
    const auto entries = LibraryNames::traktor(libraryFixtures + "traktor-truncated.nml", volumes);
    // Two entries were closed before the fault, and the second is checked in full to show that
    // nothing of it was lost.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].path, "/Users/dj/Music/tune2.mp3");
    EXPECT_EQ(entries[1].name, "Tune 2 Maker 2");
    EXPECT_EQ(entries[1].comment, "c2");
    EXPECT_EQ(entries[1].bpm, 1225);
    EXPECT_EQ(entries[1].key, "2A");

    EXPECT_TRUE(LibraryNames::traktor(libraryFixtures + "missing.nml", volumes).empty());
    // Entity b would grow to only 10 times 10, or 100, characters, and the entry has a title and a
    // file. The empty result therefore comes from the use of entities, not from the size of the
    // text.
    const std::string bomb =
        "<!DOCTYPE NML [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<NML><COLLECTION><ENTRY TITLE=\"&b;\"><LOCATION FILE=\"x.mp3\"/></ENTRY></COLLECTION></NML>";
    EXPECT_TRUE(NMLReader::readBytes(bomb, volumes).empty());
}
