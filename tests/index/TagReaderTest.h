/*
 * Assembles small audio files in memory from the inside out: number packers feed frames, blocks,
 * chunks and boxes, and these strings are joined and passed as bodies to the container helpers.
 * Sizes are taken from the finished body, so the contents must be complete before they are
 * wrapped. readBytes() puts the result on disk and runs the tag reader over it, while
 * CountingFileApi logs opens, closes and requested read ranges before passing the calls on.
 */
#pragma once
// Byte builders for hand-made audio files, and a file layer that records every read.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "main/index/TagReader.h"
#include "platform/files/FileApi.h"
#include "support/TempDir.h"

namespace cratel::testing::tagbytes {

// Each cast keeps the low eight bits, so larger values are cut silently: be16(0x12345) gives 23
// 45. Zero bytes stay in the string.
inline std::string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string be24(uint32_t v) { return {char(v >> 16), char(v >> 8), char(v)}; }
inline std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string be64(uint64_t v) { return be32(uint32_t(v >> 32)) + be32(uint32_t(v)); }
inline std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// Seven bits go into each byte and the top bit stays clear, so a size never looks like an MPEG
// sync: 257 becomes 00 00 02 01. Values from 2^28 up lose their high bits.
inline std::string synchsafe(uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}
inline std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += char(b);
    return out;
}

// ---- ID3v2 ----
inline std::string latin1(std::string_view s) { return std::string(1, '\0') + std::string(s); }
// The first byte of an ID3v2 text body names its encoding: 3 for UTF-8, 0 for Latin-1.
inline std::string utf8(std::string_view s) { return std::string(1, '\3') + std::string(s); }
// Version 2 has a shorter header without flags, so flags2 is ignored there. Version 4 sizes are
// synchsafe and version 3 sizes plain: a body of 200 bytes is 00 00 01 48 in one and 00 00 00 C8
// in the other.
inline std::string frame(int version, std::string_view id, const std::string& body, int flags2 = 0) {
    if (version == 2) return std::string(id) + be24(uint32_t(body.size())) + body;
    const std::string size = version == 4 ? synchsafe(uint32_t(body.size())) : be32(uint32_t(body.size()));
    return std::string(id) + size + char(0) + char(flags2) + body;
}
// The tag size is synchsafe in every version and counts the padding but not the ten header bytes.
inline std::string id3(int version, const std::string& frames, int flags = 0, size_t padding = 16) {
    const std::string body = frames + std::string(padding, '\0');
    return "ID3" + bytes({version, 0, flags}) + synchsafe(uint32_t(body.size())) + body;
}
// Always 128 bytes, 3 + 90 + 4 + 30 + 1, because readers look for this tag at a fixed distance
// from the file's end; append it last. Longer texts are cut to 30 bytes.
inline std::string id3v1(std::string_view title, std::string_view artist, std::string_view album) {
    auto field = [](std::string_view s) { std::string f(s.substr(0, 30)); f.resize(30, '\0'); return f; };
    return "TAG" + field(title) + field(artist) + field(album) + "2001" + std::string(30, '\0') + char(0xFF);
}

// ---- MPEG audio: MPEG-1 Layer III, 44100 Hz, joint stereo ----
// Frame header for a bit-rate index (9 = 128 kbit/s: 417 bytes, 14 = 320 kbit/s: 1044 bytes).
inline std::string mpegHeader(int rateIndex) { return bytes({0xFF, 0xFB, rateIndex << 4, 0x64}); }
// The division rounds down, which suits a header whose padding bit is clear: 18432000 / 44100
// gives 417.
inline size_t mpegLength(int kbps) { return 144 * kbps * 1000 / 44100; }
// rateIndex and kbps must describe the same rate, or the next header is not where the previous one
// says.
inline std::string mpegFrames(int count, int rateIndex = 9, int kbps = 128) {
    std::string one = mpegHeader(rateIndex);
    one.resize(mpegLength(kbps), '\0');
    std::string out;
    for (int i = 0; i < count; ++i) out += one;
    return out;
}

// ---- FLAC, Vorbis comments, Ogg ----
inline std::string vorbisComments(const std::vector<std::string>& comments, std::string_view vendor = "test") {
    // Lengths here are little-endian, even inside a FLAC block, whose own size is big-endian.
    std::string out = le32(uint32_t(vendor.size())) + std::string(vendor) + le32(uint32_t(comments.size()));
    for (const auto& c : comments) out += le32(uint32_t(c.size())) + c;
    return out;
}
inline std::string flacBlock(int type, const std::string& body, bool last = false) {
    return char(type | (last ? 0x80 : 0)) + be24(uint32_t(body.size())) + body;
}
// Bits per sample, less one, fill five bits across two bytes: 24 is stored as 23, giving 1 in byte
// 12 and 0x70 in byte 13.
inline std::string streamInfo(int bitsPerSample) {
    std::string info(18, '\0');
    info[12] = char(((bitsPerSample - 1) >> 4) & 1);
    info[13] = char(((bitsPerSample - 1) & 0x0F) << 4);
    return info;
}
// One Ogg page holding `payload` (at most 255 * 255 bytes); lacing is not validated by the reader.
inline std::string oggPage(const std::string& payload, uint32_t serial = 1, uint32_t sequence = 0, int type = 0) {
    std::string lacing;
    size_t left = payload.size();
    // A value of 255 means that the packet goes on, so a multiple of 255 needs a closing zero: 510
    // gives FF FF 00, 600 gives FF FF 5A.
    while (left >= 255) { lacing += char(0xFF); left -= 255; }
    lacing += char(left);
    return "OggS" + bytes({0, type}) + std::string(8, '\0') + le32(serial) + le32(sequence) + std::string(4, '\0') +
           char(lacing.size()) + lacing + payload;
}

// ---- RIFF, AIFF, MP4 ----
inline std::string riffChunk(std::string_view id, const std::string& body) {
    // The pad byte after an odd body is not counted in the size, but without it the next chunk
    // would start one byte early.
    std::string out = std::string(id) + le32(uint32_t(body.size())) + body;
    if (body.size() % 2) out += '\0';
    return out;
}
inline std::string fmtChunk(int bits) {
    return riffChunk("fmt ", le16(1) + le16(2) + le32(44100) + le32(44100 * 2 * bits / 8) + le16(2 * bits / 8) + le16(bits));
}
inline std::string wave(const std::string& chunks) { return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }
inline std::string aiffChunk(std::string_view id, const std::string& body) {
    std::string out = std::string(id) + be32(uint32_t(body.size())) + body;
    if (body.size() % 2) out += '\0';
    return out;
}
// Here 44100 is the number of sample frames; the sample rate is the ten-byte field at the end,
// left at zero.
inline std::string commChunk(int bits) { return aiffChunk("COMM", be16(2) + be32(44100) + be16(bits) + std::string(10, '\0')); }
inline std::string aiff(const std::string& chunks) { return "FORM" + be32(uint32_t(4 + chunks.size())) + "AIFF" + chunks; }
// Unlike a RIFF size, a box size includes its own eight header bytes.
inline std::string box(std::string_view type, const std::string& body) {
    return be32(uint32_t(8 + body.size())) + std::string(type) + body;
}
inline std::string ftyp() { return box("ftyp", "M4A " + be32(0) + "M4A isom"); }
inline std::string mvhd(uint32_t timeScale, uint32_t duration) {
    return box("mvhd", be32(0) + be32(0) + be32(0) + be32(timeScale) + be32(duration) + std::string(80, '\0'));
}
inline std::string dataBox(const std::string& value, uint32_t type = 1) { return box("data", be32(type) + be32(0) + value); }
// `meta` carries four bytes of version and flags before its children. `extra` goes ahead of
// `udta`, for instance an mvhd().
inline std::string ilstMoov(const std::string& items, const std::string& extra = "") {
    return box("moov", extra + box("udta", box("meta", be32(0) + box("hdlr", std::string(25, '\0')) + box("ilst", items))));
}

}  // namespace cratel::testing::tagbytes

namespace cratel::testing {

// Records the preads of the tag reader; everything else goes to the real system.
class CountingFileApi : public files::FileApi {
public:
    struct Read { int64_t offset; size_t count; };
    int open(const char* path, int flags, mode_t mode) override {
        std::lock_guard lock(mutex_);
        ++opens;
        lastFlags = flags;
        return files::FileApi::open(path, flags, mode);
    }
    ssize_t pread(int fd, void* buf, size_t count, off_t offset) override {
        {
            // Logged before the call, so failed reads count too. The lock is released before the
            // real read, which lets threads read at the same time.
            std::lock_guard lock(mutex_);
            reads.push_back({offset, count});
        }
        return files::FileApi::pread(fd, buf, count, offset);
    }
    int close(int fd) override {
        std::lock_guard lock(mutex_);
        ++closes;
        return files::FileApi::close(fd);
    }
    bool isDataless(const struct stat& st) override { return dataless || files::FileApi::isDataless(st); }

    // Takes no lock, as with the public fields, so call it once the reading threads are done.
    size_t largestRead() const {
        size_t most = 0;
        for (const auto& r : reads) most = std::max(most, r.count);
        return most;
    }
    // Ranges read twice are counted twice.
    size_t totalRead() const {
        size_t sum = 0;
        for (const auto& r : reads) sum += r.count;
        return sum;
    }

    std::vector<Read> reads;
    int opens = 0, closes = 0, lastFlags = 0;
    bool dataless = false;

private:
    std::mutex mutex_;
};

// Writes `bytes` as a file and reads it.
inline TagReader::Result readBytes(const std::string& bytes, const std::string& name = "track.mp3") {
    TempDir dir;
    return TagReader::read(dir.write(name, bytes));
}

}  // namespace cratel::testing
