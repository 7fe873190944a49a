// MP4 boxes and the MPEG audio bit-rate scan on hand-made bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "main/index/TagReaderMp4.h"
#include "main/index/TagReaderMpeg.h"
#include "tests/index/TagReaderTest.h"

namespace cratel {
namespace {

using namespace testing::tagbytes;
using testing::readBytes;

// 2 seconds of 32000 bytes of media: 128 kbit/s.
std::string m4a(const std::string& moovBody, const std::string& media = std::string(32000, '\x11')) {
    return ftyp() + box("moov", mvhd(1000, 2000) + moovBody) + box("mdat", media);
}
std::string items(const std::string& list) { return box("udta", box("meta", be32(0) + box("ilst", list))); }
std::string textItem(std::string_view name, const std::string& value) { return box(name, dataBox(value)); }
std::string tmpo(uint16_t v) { return box("tmpo", dataBox(be16(v), 21)); }
std::string freeform(std::string_view name, std::string_view value) {
    return box("----", box("mean", be32(0) + "com.apple.iTunes") + box("name", be32(0) + std::string(name)) +
                           dataBox(std::string(value)));
}

TEST(TagReaderMp4, ItemsTempoKeyAndBitRate) {
    const std::string list = textItem("\xA9nam", "Title") + textItem("\xA9" "ART", "Artist") + textItem("\xA9" "cmt", "no") +
                             box("aART", dataBox("One") + box("junk", std::string(12, '\0')) + dataBox("Two")) +
                             tmpo(128) + freeform("initialKEY", "8A");
    const auto r = readBytes(m4a(items(list)), "a.m4a");
    EXPECT_EQ(r.tags, "Title Artist One Two");
    EXPECT_EQ(r.bpm, 1280);
    EXPECT_EQ(r.key, "8A");
    EXPECT_EQ(r.quality, 128);
}

TEST(TagReaderMp4, TempoOnlyInItsRange) {
    struct Case { uint16_t stored, bpm; };
    for (const Case& c : {Case{0, 0}, Case{19, 0}, Case{20, 200}, Case{998, 9980}, Case{999, 0}}) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(readBytes(m4a(items(tmpo(c.stored))), "a.m4a").bpm, c.bpm);
    }
    // A free-form item with another name sets no key.
    EXPECT_EQ(readBytes(m4a(items(freeform("MOOD", "8A"))), "a.m4a").key, "");
}

TEST(TagReaderMp4, LosslessAppleAudioIsSeenInMovieBoxesUpTo4MiB) {
    const std::string stsd = box("trak", box("stsd", be32(0) + be32(1) + box("alac", std::string(28, '\0'))));
    EXPECT_EQ(readBytes(m4a(stsd), "a.m4a").quality, TagReader::alac);
    const std::string huge = box("free", std::string(0x400000, '\0'));
    EXPECT_EQ(readBytes(m4a(stsd + huge), "a.m4a").quality, 128);
}

TEST(TagReaderMp4, TagsNeedUdtaMetaIlstAndAnItemListUpTo512KiB) {
    const std::string title = textItem("\xA9nam", "Title");
    EXPECT_EQ(readBytes(m4a(box("meta", be32(0) + box("ilst", title))), "a.m4a").tags, "");
    const std::string cover = box("covr", dataBox(std::string(0x80000, '\x42'), 14));
    const auto big = readBytes(m4a(items(title + tmpo(128) + cover) + box("alac", "")), "a.m4a");
    EXPECT_EQ(big.tags, "");
    EXPECT_EQ(big.bpm, 0);
    EXPECT_EQ(big.quality, TagReader::alac);
}

TEST(TagReaderMp4, BoxSizesZeroOneAndHuge) {
    const std::string body = mvhd(1000, 2000) + items(textItem("\xA9nam", "Sized"));
    // Size 0: the box runs to the end of its range (here the file).
    EXPECT_EQ(readBytes(ftyp() + be32(0) + "moov" + body, "a.m4a").tags, "Sized");
    // Size 1: a 64-bit size follows the type.
    EXPECT_EQ(readBytes(ftyp() + be32(1) + "moov" + be64(16 + body.size()) + body, "a.m4a").tags, "Sized");
    // A 64-bit size near 2^63, or past it, must not wrap into a small offset.
    for (uint64_t size : {uint64_t{0x7FFFFFFFFFFFFFF0}, uint64_t{0xFFFFFFFFFFFFFFFF}, uint64_t{0x8000000000000000}}) {
        SCOPED_TRACE(size);
        const auto r = readBytes(ftyp() + be32(1) + "free" + be64(size) + box("moov", body), "a.m4a");
        EXPECT_EQ(r.tags, "");
        EXPECT_EQ(r.quality, 0);
    }
    EXPECT_EQ(readBytes(ftyp() + be32(4) + "moov" + body, "a.m4a").tags, "");  // below the 8-byte minimum
}

TEST(TagReaderMp4, DegenerateMovieHeadersGiveABoundedRate) {
    struct Case { std::string mvhd; uint16_t quality; };
    const Case cases[] = {
        {mvhd(0xFFFFFFFF, 1), 9999},  // a tiny duration against a huge time scale
        {mvhd(0, 2000), 0},
        {mvhd(1000, 0), 0},
        {box("mvhd", bytes({1, 0, 0, 0}) + std::string(16, '\0') + be32(1000) + be64(~uint64_t{0}) + std::string(80, '\0')), 0},
        {box("mvhd", bytes({1, 0, 0, 0}) + std::string(16, '\0') + be32(1000) + be64(2000) + std::string(80, '\0')), 128},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readBytes(ftyp() + box("moov", c.mvhd) + box("mdat", std::string(32000, '\0')), "a.m4a").quality, c.quality);
    }
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {std::nan(""), inf, -inf, -3.0}) EXPECT_EQ(TagReader::roundedKbps(bad), 0);
    EXPECT_EQ(TagReader::roundedKbps(152.5), 153);
    EXPECT_EQ(TagReader::roundedKbps(1e300), 1000000000);
}

// ---- MPEG audio ----

// A first frame at 128 kbit/s carrying a header `tag` (and fields) after `offset` bytes.
std::string headerFrame(int offset, const std::string& tag, int byte3 = 0x64) {
    std::string f = bytes({0xFF, 0xFB, 0x90, byte3});
    f.resize(417, '\0');
    f.replace(size_t(offset), tag.size(), tag);
    return f;
}

TEST(TagReaderMpeg, XingInfoAndVbriHeaders) {
    struct Case { const char* name; std::string file; uint16_t quality; };
    const std::string rest = mpegFrames(9);
    const Case cases[] = {
        // 5000000 bytes in 10000 frames at 44100 Hz: 153.125 kbit/s.
        {"xing", headerFrame(36, "Xing" + be32(3) + be32(10000) + be32(5000000)) + rest, 153},
        // Without a byte count, the bytes from the frame to the end of the file: 4170 in 5 frames.
        {"xing without bytes", headerFrame(36, "Xing" + be32(1) + be32(5) + be32(0)) + rest, 255},
        {"xing without frames", headerFrame(36, "Xing" + be32(2) + be32(5) + be32(0)) + rest, 128},
        {"info", headerFrame(36, "Info" + be32(3) + be32(5) + be32(1)) + rest, 128},
        {"mono info", headerFrame(21, "Info" + be32(3) + be32(5) + be32(1), 0xC4) + rest, 128},
        {"vbri", headerFrame(36, "VBRI" + be16(1) + be16(0) + be16(0) + be32(5000000) + be32(10000)) + rest, 153},
        {"vbri without frames", headerFrame(36, "VBRI" + be16(1) + be16(0) + be16(0) + be32(5000000) + be32(0)) + rest, 128},
        {"plain", rest, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBytes(c.file).quality, c.quality);
    }
}

TEST(TagReaderMpeg, OnlyConfirmedLayerIIIFramesCount) {
    // A plausible header with no frame where its successor should start is passed over.
    std::string file = bytes({0xFF, 0xFB, 0x90, 0x64}) + std::string(46, '\0') + mpegFrames(6, 11, 192);
    EXPECT_EQ(readBytes(file).quality, 192);
    struct Case { const char* name; std::string header; };
    const Case never[] = {{"free format", bytes({0xFF, 0xFB, 0x00, 0x64})},
                          {"layer II", bytes({0xFF, 0xFD, 0x90, 0x64})},
                          {"reserved version", bytes({0xFF, 0xEB, 0x90, 0x64})},
                          {"bad sample rate", bytes({0xFF, 0xFB, 0x9C, 0x64})}};
    for (const Case& c : never) {
        SCOPED_TRACE(c.name);
        std::string frames;
        for (int i = 0; i < 8; ++i) frames += c.header + std::string(413, '\0');
        EXPECT_EQ(readBytes(frames).quality, 0);
    }
    // The scan looks at the first 64 KiB only.
    EXPECT_EQ(readBytes(std::string(0x10000, '\0') + mpegFrames(4)).quality, 0);
}

// The scan first looks at a few KiB; what lies beyond them must not change the answer.
TEST(TagReaderMpeg, AnswersBeyondTheFirstFewKiB) {
    EXPECT_EQ(readBytes(std::string(5000, '\0') + mpegFrames(4)).quality, 128);
    // A false sync at 4000 whose successor would stand at 4417, inside a real frame from 4100.
    std::string file = std::string(4000, '\0') + mpegHeader(9) + std::string(96, '\0') + mpegFrames(4, 11, 192);
    EXPECT_EQ(readBytes(file).quality, 192);
    // A frame at 4080 whose Xing fields lie past 4096.
    EXPECT_EQ(readBytes(std::string(4080, '\0') + headerFrame(36, "Xing" + be32(3) + be32(10000) + be32(5000000)) +
                        mpegFrames(3)).quality,
              153);
}

TEST(TagReaderMpeg, FrameGeometry) {
    const auto mpeg2 = TagReader::mp3Header(bytes({0xFF, 0xF3, 0x80, 0x64}), 0);  // 64 kbit/s, 22050 Hz
    ASSERT_TRUE(mpeg2);
    EXPECT_EQ(mpeg2->length, 208);
    EXPECT_EQ(mpeg2->sampleRate, 22050);
    EXPECT_FALSE(mpeg2->mpeg1);
    const auto mpeg25 = TagReader::mp3Header(bytes({0xFF, 0xE3, 0x82, 0xC0}), 0);  // padded, mono
    ASSERT_TRUE(mpeg25);
    EXPECT_EQ(mpeg25->sampleRate, 11025);
    EXPECT_EQ(mpeg25->length, 72 * 64000 / 11025 + 1);
    EXPECT_TRUE(mpeg25->mono);
    EXPECT_FALSE(TagReader::mp3Header(bytes({0xFF, 0xFB, 0x90}), 0));
}

}  // namespace
}  // namespace cratel
