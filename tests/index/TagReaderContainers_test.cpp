// FLAC, Ogg, WAVE and AIFF on hand-made bytes: limits, odd layouts and broken sizes.
#include <gtest/gtest.h>

#include "main/index/TagReaderFlac.h"
#include "tests/index/TagReaderTest.h"

namespace cratel {
namespace {

using namespace testing::tagbytes;
using testing::CountingFileApi;
using testing::readBytes;

// The 64 filler bytes take the place of the audio, so the last metadata block does not end at the
// end of the file. The caller must set the last-block mark on the final block itself.
std::string flacFile(const std::string& blocks) { return "fLaC" + blocks + std::string(64, '\x55'); }

TEST(TagReaderFlac, CommentBlockIsFoundAmongTheFirst64Blocks) {
    for (int padding : {62, 63}) {
        SCOPED_TRACE(padding);
        // STREAMINFO counts as block 1, so 62 paddings put the comments at block 64 and 63 put
        // them at block 65. The bit depth is expected in both cases, because passing the limit
        // loses only the comments.
        std::string blocks = flacBlock(0, streamInfo(24));
        for (int i = 0; i < padding; ++i) blocks += flacBlock(1, std::string(10, '\0'));
        blocks += flacBlock(4, vorbisComments({"TITLE=Deep", "BPM=128"}), true);
        const auto r = readBytes(flacFile(blocks), "a.flac");
        EXPECT_EQ(r.tags, padding == 62 ? "Deep" : "");  // the comment block is block 64 or 65
        EXPECT_EQ(r.bpm, padding == 62 ? 1280 : 0);
        EXPECT_EQ(r.quality, TagReader::bitDepthFlag | 24);
    }
}

TEST(TagReaderFlac, CommentBlockIsReadUpTo512KiB) {
    // The artist value alone is longer than 512 KiB (524288 bytes), so the cut falls inside it.
    // The title before the cut is kept, the incomplete artist is dropped and the album behind it
    // is not reached.
    const std::string blocks = flacBlock(0, streamInfo(16)) +
                               flacBlock(4, vorbisComments({"TITLE=First", "ARTIST=" + std::string(530000, 'x'),
                                                            "ALBUM=Never"}), true);
    CountingFileApi api;
    files::ScopedFileApi scoped(api);
    EXPECT_EQ(readBytes(flacFile(blocks), "a.flac").tags, "First");
    // Exactly 0x80000 bytes shows that an oversized comment block is cut at the limit and still
    // parsed, not skipped.
    EXPECT_EQ(api.largestRead(), 0x80000u);
}

TEST(TagReaderFlac, LeadingId3TagWinsTextsAndTempo) {
    // Each value has its own source: the tempo is 1000 tenths from the tag, not 1200 from
    // TEMPO=120, while the key still comes from the comments because the tag has none.
    const std::string flac = flacFile(flacBlock(0, streamInfo(16)) +
                                      flacBlock(4, vorbisComments({"TITLE=Comment", "TEMPO=120", "KEY=Dm"}), true));
    const auto withTempo = readBytes(id3(3, frame(3, "TIT2", latin1("Tag")) + frame(3, "TBPM", latin1("100"))) + flac, "a.flac");
    EXPECT_EQ(withTempo.tags, "Tag");
    EXPECT_EQ(withTempo.bpm, 1000);
    EXPECT_EQ(withTempo.key, "Dm");
    EXPECT_EQ(withTempo.quality, TagReader::bitDepthFlag | 16);
    // A leading tag without texts leaves the comment texts.
    EXPECT_EQ(readBytes(id3(3, frame(3, "TBPM", latin1("100"))) + flac, "a.flac").tags, "Comment");
}

TEST(TagReaderVorbis, CommentLimitsAndBrokenLengths) {
    TagReader::Extra extra;
    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i) many.push_back("TITLE=t" + std::to_string(i));
    EXPECT_EQ(TagReader::vorbis(vorbisComments(many), 0, extra).size(), 500u);

    // The first comment must fit; a later one that does not only ends the list.
    std::string first = vorbisComments({"TITLE=A"});
    // One byte less leaves the only comment with a length that reaches one byte past the data.
    first.resize(first.size() - 1);
    EXPECT_TRUE(TagReader::vorbis(first, 0, extra).empty());
    std::string later = vorbisComments({"TITLE=A", "ARTIST=B"});
    later.resize(later.size() - 1);
    EXPECT_EQ(TagReader::vorbis(later, 0, extra), (TagReader::Texts{"A"}));

    // Names compare upper-cased; a comment without "=" is skipped; a huge vendor length gives nothing.
    EXPECT_EQ(TagReader::vorbis(vorbisComments({"genre=House", "nonsense", "Version=Dub", "mood=x"}), 0, extra),
              (TagReader::Texts{"House", "Dub"}));
    // Only 20 bytes follow a vendor length close to 2^32, so the bounds check must hold for sums
    // that could overflow 32 bits.
    EXPECT_TRUE(TagReader::vorbis(le32(0xFFFFFFF0) + std::string(20, 'x'), 0, extra).empty());
}

// The comments stand between the packet type with its name and the closing framing byte of a
// Vorbis comment header.
std::string vorbisPacket(const std::vector<std::string>& comments) { return "\x03vorbis" + vorbisComments(comments) + '\x01'; }

TEST(TagReaderOgg, CommentPacketAcrossPagesAndStreams) {
    const std::string packet = vorbisPacket({"TITLE=Split Across", "ARTIST=Second"});
    // Two of the four length bytes end the first page and the other two begin the next page of
    // stream 1. If the page of stream 2 were joined in between, the length 13 would become 0D 00
    // 03 76, a huge number, and the artist would be lost.
    const size_t cut = packet.find("ARTIST") - 2;  // inside the second comment's length
    const std::string file = oggPage("\x01vorbis" + std::string(23, '\0'), 1, 0, 2) + oggPage(packet.substr(0, cut), 1, 1) +
                             oggPage("\x03vorbis garbage of another stream", 2, 0) + oggPage(packet.substr(cut), 1, 2);
    EXPECT_EQ(readBytes(file, "a.ogg").tags, "Split Across Second");
    EXPECT_EQ(readBytes(file, "a.ogg").quality, 0);
}

TEST(TagReaderOgg, VorbisPatternWinsOverOpusTags) {
    // The Opus comments come first and are complete, so the choice depends on the kind of packet
    // and not on its position.
    const std::string payload = "OpusTags" + vorbisComments({"TITLE=Opus"}) + vorbisPacket({"TITLE=Vorbis"});
    EXPECT_EQ(readBytes(oggPage(payload), "a.ogg").tags, "Vorbis");
    EXPECT_EQ(readBytes(oggPage("OpusHead") + oggPage("OpusTags" + vorbisComments({"TITLE=Opus", "BPM=99"}), 1, 1), "a.opus").bpm,
              990);
    // Comments beyond the first 64 KiB are not looked for.
    const std::string filler = oggPage(std::string(65000, '\0')) + oggPage(std::string(600, '\0'), 1, 1);
    // The filler holds 65000 + 600 = 65600 payload bytes, already more than 65536 without the page
    // headers. It takes two pages because one Ogg page carries at most 65025 bytes.
    EXPECT_EQ(readBytes(filler + oggPage(vorbisPacket({"TITLE=Late"}), 1, 2), "a.ogg").tags, "");
}

// The first window of the file decides only when it holds the whole answer.
TEST(TagReaderOgg, AnswersBeyondTheFirstWindow) {
    // The title lies in the first window and the artist about 20000 bytes later, so an early
    // answer would be just "A".
    const std::string longList = vorbisPacket({"TITLE=A", "DESCRIPTION=" + std::string(20000, 'x'), "ARTIST=B"});
    EXPECT_EQ(readBytes(oggPage("\x01vorbis") + oggPage(longList, 1, 1), "a.ogg").tags, "A B");
    // A complete Opus list near the start is not yet final, since a Vorbis packet further on still
    // takes precedence.
    const std::string late = oggPage("OpusHead") + oggPage("OpusTags" + vorbisComments({"TITLE=Opus"}), 1, 1) +
                             oggPage(std::string(20000, '\0'), 1, 2) + oggPage(vorbisPacket({"TITLE=Vorbis"}), 1, 3);
    EXPECT_EQ(readBytes(late, "a.opus").tags, "Vorbis");
}

TEST(TagReaderRiff, InfoListsPadBytesAndLegacyText) {
    // "Odd" and "abc" have odd lengths, so a walk that ignored the pad byte would read the next
    // chunk header one byte too early. The explicit length 10 keeps the NUL inside the album
    // value, where the text must end.
    const std::string info = "INFO" + riffChunk("INAM", "Name") + riffChunk("IART", "Odd") + riffChunk("ICMT", "skip") +
                             riffChunk("IGNR", "\xF9\xEC\xE5\xED") + riffChunk("IPRD", std::string("Album\0junk", 10));
    const auto r = readBytes(wave(fmtChunk(16) + riffChunk("junk", "abc") + riffChunk("LIST", info) + riffChunk("data", "1234")),
                             "a.wav");
    // The four bytes of IGNR appear twice, first read as Latin-1 and then as Windows-1255 Hebrew.
    // ICMT adds nothing.
    EXPECT_EQ(r.tags, "Name Odd \xC3\xB9\xC3\xAC\xC3\xA5\xC3\xAD שלום Album");
    EXPECT_EQ(r.quality, TagReader::bitDepthFlag | 16);
}

TEST(TagReaderRiff, Id3ChunkReplacesInfoTexts) {
    // The LIST precedes the tag, so its name has already been read when the tag's texts replace
    // it.
    const std::string list = riffChunk("LIST", "INFO" + riffChunk("INAM", "Info Name"));
    const std::string tag = riffChunk("id3 ", id3(3, frame(3, "TIT2", latin1("Tag Name")) + frame(3, "TKEY", latin1("Am"))));
    const auto r = readBytes(wave(fmtChunk(24) + list + tag), "a.wav");
    EXPECT_EQ(r.tags, "Tag Name");
    EXPECT_EQ(r.key, "Am");
    EXPECT_EQ(r.quality, TagReader::bitDepthFlag | 24);
    // An ID3 chunk without texts leaves the walk going.
    const std::string empty = riffChunk("ID3 ", id3(3, frame(3, "TBPM", latin1("90"))));
    // The tempo of the textless tag is kept while the later LIST supplies the name.
    const auto rest = readBytes(wave(fmtChunk(16) + empty + list), "a.wav");
    EXPECT_EQ(rest.tags, "Info Name");
    EXPECT_EQ(rest.bpm, 900);
}

TEST(TagReaderRiff, OversizedAndRunawayChunks) {
    // A LIST above 512 KiB is skipped whole; a later one is still read.
    const std::string big = riffChunk("LIST", "INFO" + riffChunk("INAM", "Big") + std::string(0x80000, ' '));
    // The big list has its name right at the front, so a reader that cut the chunk at the limit
    // would return "Big" here.
    const std::string small = riffChunk("LIST", "INFO" + riffChunk("INAM", "Small"));
    EXPECT_EQ(readBytes(wave(fmtChunk(16) + big + small), "a.wav").tags, "Small");
    // A chunk size past the end of the file ends the walk with what was found.
    const std::string runaway = "LIST" + le32(0xFFFFFFFF) + "INFO";
    // Rounding 0xFFFFFFFF up to an even size in 32 bits gives 0, which would let the walk go on
    // inside the chunk. The depth survives because the format chunk comes first.
    const auto r = readBytes(wave(fmtChunk(16) + runaway + std::string(100, 'x')), "a.wav");
    EXPECT_EQ(r.tags, "");
    EXPECT_EQ(r.quality, TagReader::bitDepthFlag | 16);
    // RIFF without WAVE is no WAVE file.
    EXPECT_EQ(readBytes("RIFF" + le32(100) + "AVI " + fmtChunk(16) + std::string(80, '\0'), "a.wav").quality, 0);
}

TEST(TagReaderAiff, WalkStopsOnceDepthAndTextsAreKnown) {
    const std::string first = aiffChunk("ID3 ", id3(3, frame(3, "TIT2", latin1("First"))));
    const std::string second = aiffChunk("ID3 ", id3(3, frame(3, "TIT2", latin1("Second"))));
    EXPECT_EQ(readBytes(aiff(commChunk(16) + first + second), "a.aif").tags, "First");
    // With the texts known but no depth yet, the walk has to pass the sound chunk, whose 301 bytes
    // need a pad byte, to reach COMM. It then stops before the second tag.
    const auto late = readBytes(aiff(first + aiffChunk("SSND", std::string(301, '\0')) + commChunk(24) + second), "a.aif");
    EXPECT_EQ(late.tags, "First");
    EXPECT_EQ(late.quality, TagReader::bitDepthFlag | 24);
    // A runaway chunk size keeps what came before it.
    const auto runaway = readBytes(aiff(commChunk(16) + "SSND" + be32(0xFFFFFFF0) + std::string(50, '\0')), "a.aif");
    EXPECT_EQ(runaway.quality, TagReader::bitDepthFlag | 16);
}

}  // namespace
}  // namespace cratel
