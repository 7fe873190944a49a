// The planning half of the tag repair on small hand-made tags: which frames and fields are
// looked at, how each encoding is decoded and re-encoded, and exactly which bytes a patch covers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/index/Track.h"
#include "main/library/TagFixer.h"
#include "platform/files/FileApi.h"
#include "platform/text/Codecs.h"
#include "support/TempDir.h"

using namespace cratel;
using cratel::testing::TempDir;

namespace {

const std::string kVisual = "םלוע םולש";   // "שלום עולם" stored backwards
const std::string kLogical = "שלום עולם";
// Flipping moves the Hebrew run to the front and keeps the letters of the Latin run in order,
// giving the artist name first and "feat. Noa" last.
const std::string kVisualArtist = "feat. Noa ןפג ביבא";

// Most significant byte first: bigEndian(5000, 4) gives 00 00 13 88.
std::string bigEndian(uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}
// Seven bits go in each byte and the top bit stays clear, so a size can never look like an MPEG
// sync pattern. 200 is 1 * 128 + 72 and becomes 00 00 01 48.
std::string synchsafe(uint32_t v) {
    std::string out;
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (7 * i)) & 0x7F);
    return out;
}

// These helpers dereference the result unchecked, so they may only be given text that the target
// encoding can hold.
std::string cp1255(const std::string& utf8) { return *text::utf8ToWindows1255(utf8); }
std::string utf16(const std::string& utf8, text::Utf16Order order) { return *text::utf8ToUtf16(utf8, order); }
std::string utf16le(const std::string& utf8) { return utf16(utf8, text::Utf16Order::LittleEndian); }
std::string utf16be(const std::string& utf8) { return utf16(utf8, text::Utf16Order::BigEndian); }
const std::string kBomLe = "\xFF\xFE";
const std::string kBomBe = "\xFE\xFF";
std::string zeros(size_t n) { return std::string(n, '\0'); }

// Frame data: the encoding byte, then the text bytes.
std::string textData(uint8_t enc, const std::string& bytes) { return std::string(1, static_cast<char>(enc)) + bytes; }

// Builds one frame with the header its version needs. Version 2.2 has a three-letter id, a
// three-byte size and no flags, so formatFlags is ignored there. Later versions have a ten-byte
// header whose size is plain big-endian in 2.3 and synchsafe in 2.4, followed by a zero status
// byte and the format flags.
std::string frame(int version, const std::string& id, const std::string& data, uint8_t formatFlags = 0) {
    const auto size = static_cast<uint32_t>(data.size());
    if (version == 2) return id + bigEndian(size, 3) + data;
    const std::string sizeBytes = version == 3 ? bigEndian(size, 4) : synchsafe(size);
    return id + sizeBytes + '\0' + static_cast<char>(formatFlags) + data;
}

// The size in the header counts the frames and the padding but not the ten header bytes
// themselves. The zero padding after the frames is what a walk over them meets when no frame is
// left.
std::string tag(int version, const std::string& frames, uint8_t flags = 0, size_t padding = 16) {
    return "ID3" + std::string(1, static_cast<char>(version)) + '\0' + static_cast<char>(flags) +
           synchsafe(static_cast<uint32_t>(frames.size() + padding)) + frames + zeros(padding);
}

// A 128-byte ID3v1 tag with the given raw field bytes (NUL padded).
std::string id3v1Tag(const std::string& title, const std::string& artist = "", const std::string& album = "") {
    // Padding before cutting makes the field exactly 30 bytes, whether the text is shorter or
    // longer.
    auto field = [](const std::string& s) { return (s + zeros(30)).substr(0, 30); };
    // The parts add up to 3 + 3 * 30 + 4 + 30 + 1 = 128 bytes, which puts the title at 3, the
    // artist at 33 and the album at 63.
    std::string t = "TAG" + field(title) + field(artist) + field(album) + "2024" + zeros(30) + '\0';
    return t;
}

// Longer than 128 bytes, so in a file without an ID3v1 tag the last 128 bytes are all audio and
// cannot start with "TAG".
const std::string kAudio(600, '\x55');

std::vector<std::string> fields(const std::vector<TagFixer::Change>& changes) {
    std::vector<std::string> out;
    for (const auto& c : changes) out.push_back(c.field);
    return out;
}

struct PlanCase {
    const char* name;
    std::string file;
    std::vector<std::string> fields;
};

}  // namespace

// The last path is a file named just "mp3": without a dot it has no extension.
TEST(TagFixerPlan, CanFixOnlyMp3InAnyCase) {
    EXPECT_TRUE(TagFixer::canFix(*Track::make("/m/a.mp3", 0, 0, 0)));
    EXPECT_TRUE(TagFixer::canFix(*Track::make("/m/B.MP3", 0, 0, 0)));
    EXPECT_FALSE(TagFixer::canFix(*Track::make("/m/c.flac", 0, 0, 0)));
    EXPECT_FALSE(TagFixer::canFix(*Track::make("/m/mp3", 0, 0, 0)));
}

// Text qualifies only if it looks reversed and its flipped form looks right. Explicit direction
// characters rule it out, even around reversed Hebrew. In the "final form" case flipping leaves a
// final mem in the middle of a word. In the last case words end in letters that should have their
// final form there, and flipping only produces other words with the same fault.
TEST(TagFixerPlan, IsWorthFixingOnlyCleanlyReversibleHebrew) {
    const struct {
        const char* name;
        std::string text;
        bool expected;
    } cases[] = {
        {"visual Hebrew", kVisual, true},
        {"visual Hebrew with a Latin run", kVisualArtist, true},
        {"reading order", kLogical, false},
        {"no Hebrew", "Hello World", false},
        {"right-to-left mark", kVisual + "\u200F", false},
        {"left-to-right mark", "\u200E" + kVisual, false},
        {"embedding", "\u202A" + kVisual + "\u202C", false},
        {"override", "\u202E" + kVisual, false},
        {"final form inside a word", "םולשםלוע בתכמ", false},
        {"still looks reversed when flipped", "כתבמ נפכ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TagFixer::isWorthFixing(c.text), c.expected) << c.name;
}

// The offset passed in is the file position of the first byte after the encoding byte, and the
// patch must start at the text itself. A byte order mark therefore moves it from 1000 to 1002, and
// terminators stay outside the patch. The nine characters take 9 bytes in Windows-1255, 18 in
// UTF-16 and 17 in UTF-8, the same before and after flipping, so the repair fits in place.
TEST(TagFixerPlan, FixTextDecodesAndReencodesEachEncodingInPlace) {
    const int64_t at = 1000;
    const struct {
        const char* name;
        uint8_t enc;
        std::string body;
        int64_t offset;      // where the patch starts
        std::string original;
        std::string bytes;
    } cases[] = {
        {"Windows-1255", 0, cp1255(kVisual) + zeros(1), at, cp1255(kVisual), cp1255(kLogical)},
        {"UTF-16 little-endian mark and terminator", 1, kBomLe + utf16le(kVisual) + zeros(2), at + 2,
         utf16le(kVisual), utf16le(kLogical)},
        {"UTF-16 big-endian mark", 1, kBomBe + utf16be(kVisual), at + 2, utf16be(kVisual), utf16be(kLogical)},
        {"UTF-16BE without mark, two terminators", 2, utf16be(kVisual) + zeros(4), at, utf16be(kVisual),
         utf16be(kLogical)},
        {"UTF-8", 3, kVisual + zeros(1), at, kVisual, kLogical},
    };
    for (const auto& c : cases) {
        const auto change = TagFixer::fixText("Title", c.enc, c.body, at);
        ASSERT_TRUE(change.has_value()) << c.name;
        EXPECT_EQ(change->field, "Title");
        EXPECT_EQ(change->before, kVisual) << c.name;
        EXPECT_EQ(change->after, kLogical) << c.name;
        EXPECT_EQ(change->offset, c.offset) << c.name;
        EXPECT_EQ(change->original, c.original) << c.name;
        EXPECT_EQ(change->bytes, c.bytes) << c.name;
    }
}

// One byte that does not decode is enough to refuse the whole body, even when reversed Hebrew
// stands before it, because the rest could not be written back exactly. Several values in one
// frame are refused together, while NULs at the end alone count as terminators.
TEST(TagFixerPlan, FixTextLeavesAloneWhatItCannotRepairExactly) {
    const struct {
        const char* name;
        uint8_t enc;
        std::string body;
    } cases[] = {
        {"unknown encoding", 4, kVisual},
        {"UTF-16 with an unknown mark", 1, "\x01\x02" + utf16le(kVisual)},
        {"UTF-16 of a single byte", 1, "\xFF"},
        {"UTF-16 with an odd byte", 1, kBomLe + utf16le(kVisual) + "\x05"},
        {"UTF-16 with a lone surrogate", 2, utf16be(kVisual) + std::string("\xD8\x00", 2)},
        {"ill-formed UTF-8", 3, kVisual + "\xC0"},
        {"undefined Windows-1255 byte", 0, cp1255(kVisual) + "\xDB"},
        {"several NUL-separated values", 3, kVisual + zeros(1) + kVisual},
        {"only terminators", 3, zeros(3)},
        {"empty", 0, ""},
        {"reading order", 3, kLogical},
    };
    for (const auto& c : cases) EXPECT_FALSE(TagFixer::fixText("Title", c.enc, c.body, 10).has_value()) << c.name;
}

TEST(TagFixerPlan, Id3v1PatchesOnlyTheTrimmedFieldBytes) {
    const std::string padded = cp1255(kVisual) + "   ";  // spaces, then NUL padding
    // The album is already in reading order, so it must not appear among the changes.
    const std::string t = id3v1Tag(padded, cp1255(kVisualArtist), cp1255("שירים 2024"));
    const auto changes = TagFixer::id3v1(t, 5000);
    ASSERT_EQ(fields(changes), (std::vector<std::string>{"Title", "Artist"}));
    // Offsets are counted from the file position of the tag, given here as 5000. The patch covers
    // the 9 text bytes and leaves the three spaces and the NULs after them alone.
    EXPECT_EQ(changes[0].offset, 5000 + 3);
    EXPECT_EQ(changes[0].original, cp1255(kVisual));
    EXPECT_EQ(changes[0].bytes, cp1255(kLogical));
    EXPECT_EQ(changes[1].offset, 5000 + 33);
    EXPECT_EQ(changes[1].after, "אביב גפן feat. Noa");

    // A block with another marker, or one byte short of 128, is not taken for an ID3v1 tag.
    EXPECT_TRUE(TagFixer::id3v1("XAG" + t.substr(3), 0).empty());
    EXPECT_TRUE(TagFixer::id3v1(t.substr(0, 127), 0).empty());
    // Readers stop at the first NUL: flipping the bytes after it in front would change the shown title.
    EXPECT_TRUE(TagFixer::id3v1(id3v1Tag(cp1255(kVisual) + '\0' + "junk"), 0).empty());
}

// Many cases put a plain artist frame behind an odd title frame, so the result tells what happened
// to the walk: "Artist" alone means the title was skipped and the walk went on, an empty list
// means the walk ended there. A "Title" can come from either tag. In the unsynchronised case the
// single one is from ID3v1, since reading the frame too would give two.
TEST(TagFixerPlan, PlanWalksTheId3v2Frames) {
    const std::string title = textData(1, kBomLe + utf16le(kVisual) + zeros(2));
    const std::string artist = textData(3, kVisualArtist);
    const std::string album = textData(0, cp1255(kVisual));
    const std::string v1 = id3v1Tag(cp1255(kVisual));
    const auto v3 = [](const std::string& id, const std::string& data, uint8_t f = 0) { return frame(3, id, data, f); };
    const auto v4 = [](const std::string& id, const std::string& data, uint8_t f = 0) { return frame(4, id, data, f); };
    // The version 5 and version 1 cases swap only the version byte of a 2.3 tag, by cutting its
    // first four bytes and putting others in front. The two extended headers differ in what their
    // size means: in 2.3 the size 6 leaves out its own four bytes, so ten bytes come before the
    // first frame, while in 2.4 the size 6 includes them and six bytes do.
    const PlanCase cases[] = {
        {"three frames then ID3v1", tag(3, v3("TIT2", title) + v3("TPE1", artist) + v3("TALB", album)) + kAudio + v1,
         {"Title", "Artist", "Album", "Title"}},
        {"other frames are passed over", tag(3, v3("TCON", textData(3, kVisual)) + v3("TPE1", artist)) + kAudio,
         {"Artist"}},
        {"version 2.2 frames", tag(2, frame(2, "TT2", title) + frame(2, "TP1", artist)) + kAudio, {"Title", "Artist"}},
        {"version 2.4", tag(4, v4("TALB", album) + v4("TIT2", textData(3, kVisual))) + kAudio, {"Album", "Title"}},
        {"version 5 has no ID3v2 changes, ID3v1 still counts", "ID3\x05" + tag(3, v3("TIT2", title)).substr(4) + kAudio + v1,
         {"Title"}},
        {"version 1 has no ID3v2 changes", "ID3\x01" + tag(3, v3("TIT2", title)).substr(4) + kAudio, {}},
        {"unsynchronised tag", tag(3, v3("TIT2", title), 0x80) + kAudio + v1, {"Title"}},
        {"shorter than 11 bytes", std::string("ID3\x03\0\0\0\0\0\x01", 10), {}},
        {"a frame of size 0 ends the walk", tag(3, v3("TIT2", "") + v3("TPE1", artist)) + kAudio, {}},
        {"a frame beyond the tag end ends the walk, earlier changes stay",
         tag(3, v3("TIT2", title) + "TPE1" + bigEndian(5000, 4) + zeros(2) + artist) + kAudio, {"Title"}},
        {"padding ends the walk", tag(3, v3("TIT2", title)) + kAudio, {"Title"}},
        {"a frame of size 1 holds no text", tag(3, v3("TIT2", "\x03") + v3("TPE1", artist)) + kAudio, {"Artist"}},
        {"compressed frame skipped, walk goes on", tag(3, v3("TIT2", title, 0x80) + v3("TPE1", artist)) + kAudio,
         {"Artist"}},
        {"encrypted frame skipped", tag(3, v3("TIT2", title, 0x40) + v3("TPE1", artist)) + kAudio, {"Artist"}},
        // A group byte read as the encoding byte would move the real encoding byte into the text.
        {"grouped frame (2.3) skipped", tag(3, v3("TIT2", "\x03" + textData(3, kVisual), 0x20) + v3("TPE1", artist)) + kAudio,
         {"Artist"}},
        {"grouped frame (2.4) skipped", tag(4, v4("TIT2", "\x03" + textData(3, kVisual), 0x40) + v4("TPE1", artist)) + kAudio,
         {"Artist"}},
        {"data length indicator (2.4) skipped",
         tag(4, v4("TIT2", synchsafe(static_cast<uint32_t>(title.size())) + title, 0x01) + v4("TPE1", artist)) + kAudio,
         {"Artist"}},
        {"unsynchronised frame (2.4) skipped", tag(4, v4("TIT2", title, 0x02) + v4("TPE1", artist)) + kAudio,
         {"Artist"}},
        {"status flags do not matter", tag(4, frame(4, "TIT2", title).replace(8, 1, "\x60")) + kAudio, {"Title"}},
        {"extended header (2.3)", tag(3, bigEndian(6, 4) + zeros(6) + v3("TIT2", title), 0x40) + kAudio, {"Title"}},
        {"extended header (2.4)", tag(4, synchsafe(6) + "\x01" + zeros(1) + v4("TIT2", title), 0x40) + kAudio,
         {"Title"}},
        {"no tags", kAudio, {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("case.mp3", c.file);
        EXPECT_EQ(fields(TagFixer::plan(path)), c.fields) << c.name;
    }
}

TEST(TagFixerPlan, PatchOffsetsPointAtTheTextBytesInTheFile) {
    const std::string title = textData(1, kBomLe + utf16le(kVisual) + zeros(2));
    // The frame data is 1 + 2 + 18 + 2 = 23 bytes, the frame 33 and the tag 10 + 33 + 16 = 59.
    // With 600 bytes of audio and the 128-byte tag the file has 787 bytes, so the ID3v1 title
    // starts at 662.
    const std::string file = tag(3, frame(3, "TIT2", title)) + kAudio + id3v1Tag(cp1255(kVisual) + "  ");
    TempDir dir;
    const auto changes = TagFixer::plan(dir.write("a.mp3", file));
    ASSERT_EQ(changes.size(), 2u);
    for (const auto& c : changes) {
        // Reading the file at the offset proves that it counts from the start of the file and not
        // from the tag or frame.
        EXPECT_EQ(file.substr(static_cast<size_t>(c.offset), c.original.size()), c.original) << c.field;
        EXPECT_EQ(c.bytes.size(), c.original.size());
    }
    EXPECT_EQ(changes[0].offset, 10 + 10 + 1 + 2);  // tag header, frame header, encoding byte, mark
    EXPECT_EQ(changes[1].offset, static_cast<int64_t>(file.size()) - 128 + 3);
}

// Both give an empty list and no exception, so a caller cannot tell an unreadable file from one
// with nothing to repair.
TEST(TagFixerPlan, UnreadableFilesPlanNothing) {
    TempDir dir;
    EXPECT_TRUE(TagFixer::plan(dir.file("missing.mp3")).empty());
    EXPECT_TRUE(TagFixer::plan(dir.path()).empty());  // a folder
}

namespace {
// Passes each read on to the real implementation and adds up what was delivered, not what was
// asked for, so a short read near the end of a file counts with its true size.
class CountingFiles : public files::FileApi {
public:
    size_t bytesRead = 0;
    ssize_t pread(int fd, void* buf, size_t count, off_t offset) override {
        const ssize_t n = FileApi::pread(fd, buf, count, offset);
        // A failed read returns -1, which would wrap around in the unsigned sum.
        if (n > 0) bytesRead += static_cast<size_t>(n);
        return n;
    }
};
}  // namespace

// With 8 MiB of audio between the tags, a plan that scanned the file would go far over the limit.
// The ID3v2 tag is 10 + 28 + 16 = 54 bytes, so the limit is 10 + 54 + 128 = 192, which leaves room
// to read the ten header bytes twice.
TEST(TagFixerPlan, ReadsTheTagsNotTheAudio) {
    const std::string tags = tag(3, frame(3, "TIT2", textData(3, kVisual)));
    const std::string file = tags + std::string(8u << 20, '\x55') + id3v1Tag(cp1255(kVisual));
    TempDir dir;
    const std::string path = dir.write("long mix.mp3", file);
    CountingFiles counting;
    // Declared after the counter, so it is destroyed first and never refers to a counter that is
    // gone.
    files::ScopedFileApi scoped(counting);
    EXPECT_EQ(TagFixer::plan(path).size(), 2u);
    EXPECT_LE(counting.bytesRead, 10 + tags.size() + 128);
}
