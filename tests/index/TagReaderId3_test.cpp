// ID3v2 and ID3v1 on hand-made bytes: the cases no tool writes on purpose.
#include <gtest/gtest.h>

#include "main/index/TagReaderId3.h"
#include "main/index/TagReaderText.h"
#include "tests/index/TagReaderTest.h"

namespace cratel {
namespace {

using namespace testing::tagbytes;
using testing::readBytes;

TEST(TagReaderId3, Version3TagGivesTextsTempoAndTheBitRateAfterIt) {
    const auto r = readBytes(id3(3, frame(3, "TIT2", latin1("Title")) + frame(3, "TPE1", latin1("Artist")) +
                                        frame(3, "COMM", latin1("eng\0not this")) + frame(3, "TBPM", latin1("128"))) +
                             mpegFrames(4, 14, 320));
    EXPECT_EQ(r.tags, "Title Artist");
    EXPECT_EQ(r.bpm, 1280);
    EXPECT_EQ(r.quality, 320);
}

TEST(TagReaderId3, FirstUsableTempoAndKeyWin) {
    struct Case { std::string first, second; uint16_t bpm; };
    for (const Case& c : {Case{"0", "125", 1250}, Case{"120", "125", 1200}, Case{"abc", "99.5", 995}}) {
        SCOPED_TRACE(c.first);
        const auto r = readBytes(id3(4, frame(4, "TBPM", utf8(c.first)) + frame(4, "TBPM", utf8(c.second)) +
                                            frame(4, "TKEY", utf8("Gm")) + frame(4, "TKEY", utf8("A"))));
        EXPECT_EQ(r.bpm, c.bpm);
        EXPECT_EQ(r.key, "Gm");
    }
}

// Version 2.4 reduces FF 00 per frame when the frame says so; 2.3 has no such frame flag.
TEST(TagReaderId3, FrameUnsynchronisationOnlyInVersion4) {
    const std::string body = latin1(std::string("A\xFF\x00" "B", 4));
    EXPECT_EQ(readBytes(id3(4, frame(4, "TIT2", body, 0x02))).tags, "A\xC3\xBF" "B");
    EXPECT_EQ(readBytes(id3(3, frame(3, "TIT2", body, 0x02))).tags, "A\xC3\xBF B");
    EXPECT_EQ(readBytes(id3(4, frame(4, "TIT2", body))).tags, "A\xC3\xBF B");
}

TEST(TagReaderId3, TagUnsynchronisationOnlyBeforeVersion4) {
    // FF FE (a UTF-16 mark) is stored as FF 00 FE in an unsynchronised tag.
    const std::string stored = std::string("\x01\xFF\x00\xFE", 4) + std::string("H\0i\0", 4);
    // Version 2.3 frame sizes count the bytes before unsynchronisation.
    const std::string frame3 = "TIT2" + be32(7) + std::string(2, '\0') + stored;
    EXPECT_EQ(readBytes(id3(3, frame3, 0x80)).tags, "Hi");
    const std::string frame4 = "TIT2" + synchsafe(uint32_t(stored.size())) + std::string(2, '\0') + stored;
    EXPECT_NE(readBytes(id3(4, frame4, 0x80)).tags, "Hi");
}

TEST(TagReaderId3, Version2NamesAndGeometry) {
    EXPECT_EQ(readBytes(id3(2, frame(2, "TT2", latin1("Two")) + frame(2, "TBP", latin1("90")))).tags, "Two");
    EXPECT_EQ(readBytes(id3(2, frame(2, "TT2", latin1("Two")) + frame(2, "TBP", latin1("90")))).bpm, 900);
    // A four-letter frame in a 2.2 tag reads as "TIT" with a size from "2" onwards: never seen.
    EXPECT_EQ(readBytes(id3(2, frame(3, "TIT2", latin1("Four")))).tags, "");
}

TEST(TagReaderId3, ExtendedHeaders) {
    const std::string ext3 = be32(6) + std::string(6, '\0');  // size excludes its own 4 bytes
    EXPECT_EQ(readBytes(id3(3, ext3 + frame(3, "TIT2", latin1("Three")), 0x40)).tags, "Three");
    const std::string ext4 = synchsafe(6) + bytes({1, 0});  // size includes itself
    EXPECT_EQ(readBytes(id3(4, ext4 + frame(4, "TIT2", utf8("Four")), 0x40)).tags, "Four");
}

TEST(TagReaderId3, TextEncodings) {
    struct Case { std::string body, values; };
    const Case cases[] = {
        {std::string("\x01\xFF\xFEH\0i\0", 7), "Hi"},                  // UTF-16, little-endian mark
        {std::string("\x01\xFE\xFF\0H\0i", 7), "Hi"},                  // UTF-16, big-endian mark
        {std::string("\x01H\0i\0", 5), "Hi"},                          // no mark: little-endian
        {std::string("\x02\0H\0i", 5), "Hi"},                          // UTF-16BE
        {std::string("\x01\xFF\xFEH\0i\0!", 8), "Hi"},                 // odd length: last byte dropped
        {std::string("\x01\xFF\xFE\x00\xD8H\0", 7), ""},               // unpaired surrogate: no text
        {std::string("\x03\xD7\xA9\xD7\x9C\xFF", 6), "של\xEF\xBF\xBD"},  // UTF-8, invalid byte replaced
        {std::string("\x00" "Caf\xE9", 5), "Caf\xC3\xA9 Caf\xD7\x99"},  // Latin-1 plus the Hebrew reading
        {std::string("\x00" "Plain", 6), "Plain"},
        {std::string("\x07" "Odd", 4), "Odd"},                         // unknown encoding: 8-bit
        {std::string("\x00" "A\0\0B\0", 6), "A|B"},                   // values split at NUL, empties dropped
        // A second UTF-16 value keeps its mark until the final cleaning.
        {std::string("\x01\xFF\xFE" "A\0\0\0\xFF\xFE" "B\0", 11), "A|\xEF\xBB\xBF" "B"},
        {std::string("\x01", 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        std::string joined;
        for (const auto& v : TagReader::id3Text(c.body)) joined += (joined.empty() ? "" : "|") + v;
        EXPECT_EQ(joined, c.values);
    }
    EXPECT_EQ(readBytes(id3(3, frame(3, "TIT2", std::string("\x01\xFF\xFE" "A\0\0\0\xFF\xFE" "B\0", 11)))).tags, "A B");
}

TEST(TagReaderId3, LegacyTextAddsTheWindows1255Reading) {
    EXPECT_EQ(TagReader::legacy("\xF9\xEC\xE5\xED"), "\xC3\xB9\xC3\xAC\xC3\xA5\xC3\xAD שלום");  // ùìåí שלום
    EXPECT_EQ(TagReader::legacy("Hello \xC9"), "Hello \xC3\x89");  // no byte from E0 to FA
    // 0xFC is undefined in Windows-1255: the Latin-1 reading alone.
    EXPECT_EQ(TagReader::legacy("\xE0\xFC"), "\xC3\xA0\xC3\xBC");
}

TEST(TagReaderId3, MalformedTagsEndTheWalkAndKeepWhatCameBefore) {
    const std::string good = frame(3, "TIT2", latin1("Kept"));
    const std::string tooLong = "TPE1" + be32(1000) + std::string(2, '\0') + latin1("cut");
    const std::string zeroSize = "TPE1" + be32(0) + std::string(2, '\0');
    EXPECT_EQ(readBytes(id3(3, good + tooLong)).tags, "Kept");
    EXPECT_EQ(readBytes(id3(3, good + zeroSize + frame(3, "TALB", latin1("After"))), "a.mp3").tags, "Kept");
    // Unknown version: no texts, yet the audio after the tag is still found.
    std::string v5 = id3(3, frame(3, "TIT2", latin1("Five")));
    v5[3] = 5;
    EXPECT_EQ(readBytes(v5 + mpegFrames(4)).tags, "");
    EXPECT_EQ(readBytes(v5 + mpegFrames(4)).quality, 128);
    // A tag whose size runs past the end of the file keeps the frames that fit.
    std::string truncated = id3(3, good + frame(3, "TALB", latin1("Whole")), 0, 5000);
    truncated.resize(truncated.size() - 4000);
    EXPECT_EQ(readBytes(truncated).tags, "Kept Whole");
}

TEST(TagReaderId3, FooterFlagMovesTheAudioStart) {
    std::string tag = id3(4, frame(4, "TIT2", utf8("Foot")), 0x10);
    tag += "3DI" + bytes({4, 0, 0x10}) + tag.substr(6, 4);
    const auto r = readBytes(tag + mpegFrames(4, 14, 320));
    EXPECT_EQ(r.tags, "Foot");
    EXPECT_EQ(r.quality, 320);
}

TEST(TagReaderId3, Id3v1WhenNoOtherTexts) {
    const auto r = readBytes(mpegFrames(3) + id3v1("  Title  ", "Artist", "") );
    EXPECT_EQ(r.tags, "Title Artist");
    const auto hebrew = readBytes(mpegFrames(3) + id3v1("\xF9\xEC\xE5\xED", "", ""));
    EXPECT_EQ(hebrew.tags, "\xC3\xB9\xC3\xAC\xC3\xA5\xC3\xAD שלום");
    // An ID3v2 tag with texts wins; one without texts falls back to ID3v1.
    EXPECT_EQ(readBytes(id3(3, frame(3, "TIT2", latin1("V2"))) + mpegFrames(3) + id3v1("V1", "", "")).tags, "V2");
    EXPECT_EQ(readBytes(id3(3, frame(3, "TBPM", latin1("100"))) + mpegFrames(3) + id3v1("V1", "", "")).tags, "V1");
    // Genre frames are plain text, never translated.
    EXPECT_EQ(readBytes(id3(3, frame(3, "TCON", latin1("(17)")))).tags, "(17)");
}

}  // namespace
}  // namespace cratel
