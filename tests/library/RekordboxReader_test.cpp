/*
 * Checks how a rekordbox XML export becomes entries, from the whole file down to a single Location
 * value. Files go through LibraryNames::rekordbox, XML strings through RekordboxReader::readBytes,
 * and pathOfLocation is tested by itself because a track whose location gives no path is skipped.
 * The rest covers where in the document a TRACK counts, what survives a fault, the refusal of
 * entities, and input large enough to arrive in many pieces.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "main/library/RekordboxReader.h"
#include "support/TempDir.h"
#include "tests/library/ReaderFixtures.h"

using cratel::LibraryNames;
using cratel::RekordboxReader;
using namespace cratel::testing;

TEST(RekordboxReader, ReadsTheRealExportInFileOrder) {
    const auto entries = LibraryNames::rekordbox(realLibraries + "rekordbox-6.6.2-export.xml");
    // Stops the test here if the count is wrong, since the checks below index up to entry 5.
    ASSERT_EQ(entries.size(), 6u);
    // "file://localhost" is dropped, so a Windows drive stays as a path component.
    EXPECT_EQ(entries[0].path, "/C:/Music/PioneerDJ/Demo Tracks/Demo Track 1.mp3");
    EXPECT_EQ(entries[0].name, "Demo Track 1 Loopmasters");
    EXPECT_EQ(entries[0].comment, "Tracks by www.loopmasters.com");
    EXPECT_EQ(entries[0].bpm, 1280);
    EXPECT_EQ(entries[0].key, "Fm");
    EXPECT_EQ(entries[1].path, "/C:/Music/PioneerDJ/Demo Tracks/Demo Track 2.mp3");
    EXPECT_EQ(entries[1].bpm, 1200);
    // Samples: empty artist, empty comment, "0.00" tempo, no key.
    EXPECT_EQ(entries[2].path, "/C:/Music/PioneerDJ/Sampler/OSC_SAMPLER/PRESET ONESHOT/HORN.wav");
    // The empty artist adds nothing to the name, not even a trailing space.
    EXPECT_EQ(entries[2].name, "HORN");
    EXPECT_EQ(entries[2].comment, std::nullopt);
    EXPECT_EQ(entries[2].bpm, 0);
    EXPECT_EQ(entries[2].key, "");
    EXPECT_EQ(entries[5].name, "SIREN");
}

TEST(RekordboxReader, LocationsBecomeAbsolutePathsOrAreSkipped) {
    const struct {
        const char* location;
        // nullopt means that the location is refused as a whole; no partly decoded path is
        // returned.
        std::optional<std::string> path;
    } cases[] = {
        {"file://localhost/Users/x/My%20Song.mp3", "/Users/x/My Song.mp3"},
        {"file:///Users/x/a.mp3", "/Users/x/a.mp3"},
        {"/Users/x/plain.mp3", "/Users/x/plain.mp3"},
        {"file://localhost/Users/x/M%c3%basica/%C3%A9.mp3", "/Users/x/Música/é.mp3"},
        {"file://localhost/Users/x/100%25.mp3", "/Users/x/100%.mp3"},
        {"C:/Music/a.mp3", std::nullopt},
        {"file://localhost/Users/x/%ZZ.mp3", std::nullopt},
        {"file://localhost/Users/x/a%2", std::nullopt},
        {"file://localhost/Users/x/a%", std::nullopt},
        {"file://localhost/Users/x/%C3.mp3", std::nullopt},  // not UTF-8
        {"file://localhost", std::nullopt},
        {"", std::nullopt},
    };
    // Escapes are decoded once and in either letter case, so "100%25" gives "100%" and "%c3%ba"
    // gives one letter. A bad or cut-off escape, bytes that are not UTF-8, a path that is not
    // absolute and an empty one are all refused.
    for (const auto& c : cases) EXPECT_EQ(RekordboxReader::pathOfLocation(c.location), c.path) << c.location;
}

TEST(RekordboxReader, OnlyTracksInsideTheCollectionWithALocationCount) {
    // Of the six tracks two count: "Before" and "After" lie outside the collection, one has no
    // location and one has a relative path. The text that is not XML comes after the collection
    // has closed and costs none of the entries already read.
    const std::string xml =
        "<DJ_PLAYLISTS><TRACK Name=\"Before\" Location=\"file:///before.mp3\"/>"
        "<COLLECTION>"
        "<TRACK Location=\"file:///bare.mp3\"/>"
        "<TRACK Name=\"No location\"/>"
        "<TRACK Name=\"Relative\" Location=\"Music/a.mp3\"/>"
        "<TRACK Name=\"R&amp;B &#x5E9;\" Artist=\"  \" Comments=\"\t \" AverageBpm=\"128,5\" Tonality=\"A minor\" "
        "Location=\"file:///rb.mp3\"/>"
        "</COLLECTION>"
        "<TRACK Name=\"After\" Location=\"file:///after.mp3\"/>"
        "this is not XML at all <<<"
        "</DJ_PLAYLISTS>";
    const auto entries = RekordboxReader::readBytes(xml);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "/bare.mp3");
    // A location is enough here; a track without name, comment or tempo still makes an entry.
    EXPECT_EQ(entries[0].name, std::nullopt);
    EXPECT_EQ(entries[0].comment, std::nullopt);
    EXPECT_EQ(entries[0].bpm, 0);
    EXPECT_EQ(entries[1].path, "/rb.mp3");
    // Both the named and the numeric character reference are decoded, and the artist of two spaces
    // is left out.
    EXPECT_EQ(entries[1].name, "R&B \u05E9");
    EXPECT_EQ(entries[1].comment, std::nullopt);
    // A decimal comma is read like a point, so "128,5" gives 1285, and "A minor" is shortened to
    // "Am".
    EXPECT_EQ(entries[1].bpm, 1285);
    EXPECT_EQ(entries[1].key, "Am");
}

TEST(RekordboxReader, MalformedFilesGiveWhatWasReadBeforeTheFault) {
    const auto truncated = LibraryNames::rekordbox(libraryFixtures + "rekordbox-truncated.xml");
    // The cut falls after the second complete track, so both are kept.
    ASSERT_EQ(truncated.size(), 2u);
    EXPECT_EQ(truncated[1].path, "/Users/dj/Music/song 2.mp3");
    EXPECT_EQ(truncated[1].name, "Song 2 Artist 2");
    EXPECT_EQ(truncated[1].comment, "note 2");
    EXPECT_EQ(truncated[1].bpm, 1220);

    EXPECT_TRUE(LibraryNames::rekordbox(libraryFixtures + "missing.xml").empty());
    EXPECT_TRUE(LibraryNames::rekordbox(libraryFixtures).empty());  // a folder
    EXPECT_TRUE(RekordboxReader::readBytes("").empty());
    // The length is given because the text holds zero bytes, at the first of which the string
    // would otherwise end. The six bytes are a UTF-16 byte order mark, "<" and "C", and then the
    // input stops.
    EXPECT_TRUE(RekordboxReader::readBytes(std::string("\xFF\xFE<\0C\0", 6)).empty());
}

TEST(RekordboxReader, RefusesEntityExpansion) {
    // The clock covers both inputs, as expanding nested entities would show up as time even if the
    // result were empty.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(LibraryNames::rekordbox(libraryFixtures + "rekordbox-bomb.xml").empty());
    // An internal entity that is declared but harmless is refused as well.
    const std::string small =
        "<!DOCTYPE DJ_PLAYLISTS [<!ENTITY me \"Me\">]><DJ_PLAYLISTS><COLLECTION>"
        "<TRACK Name=\"&me;\" Location=\"file:///a.mp3\"/></COLLECTION></DJ_PLAYLISTS>";
    // Without the entity this track would count, since it has an absolute location inside the
    // collection.
    EXPECT_TRUE(RekordboxReader::readBytes(small).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(RekordboxReader, LargeFilesAreStreamedAcrossChunkBoundaries) {
    std::string tracks;
    for (int i = 0; i < 5000; ++i) {
        // From number 1000 on a line is 57 bytes, so the file comes to about 280 kB. Shorter
        // numbers give shorter lines, which moves the places where a read can split a track.
        tracks += "<TRACK Name=\"Track " + std::to_string(i) + "\" Location=\"file:///m/" + std::to_string(i) + ".mp3\"/>\n";
    }
    TempDir dir;
    const auto entries = LibraryNames::rekordbox(dir.write("big.xml", rekordboxExport(tracks)));
    ASSERT_EQ(entries.size(), 5000u);
    // The count together with the last path and name shows that no track was lost, doubled or cut
    // on the way.
    EXPECT_EQ(entries[4999].path, "/m/4999.mp3");
    EXPECT_EQ(entries[4999].name, "Track 4999");
}
