#include "main/index/TagReaderMpeg.h"

#include <algorithm>
#include <array>

#include "main/index/TagReaderMp4.h"

namespace cratel::TagReader {

namespace {

constexpr int64_t scanLength = 0x10000;

constexpr std::array<int64_t, 16> mpeg1L3 = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr std::array<int64_t, 16> mpeg2L3 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr std::array<int64_t, 3> mpeg1Rates = {44100, 48000, 32000};

std::optional<int64_t> average(int64_t bytes, int64_t frames, int64_t samplesPerFrame, int64_t sampleRate) {
    if (bytes <= 0 || frames <= 0 || sampleRate <= 0) return std::nullopt;
    const double seconds = static_cast<double>(frames * samplesPerFrame) / static_cast<double>(sampleRate);
    return roundedKbps(static_cast<double>(bytes) * 8 / seconds / 1000);
}

// The scan first looks at a few KiB and reads the whole 64 KiB only when they do not decide.
constexpr int64_t firstLook = 0x1000;

struct Scan {
    enum State { Found, None, NeedMore } state;
    size_t at = 0;
    Mp3Frame frame{};
};

// The first frame whose successor, when it lies within the `limit` bytes the scan may see, is
// a frame too. `bytes` may be a prefix of those: then a question it cannot answer asks for more.
Scan firstFrame(std::string_view bytes, size_t limit) {
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (byteAt(bytes, i) != 0xFF) continue;
        const auto frame = mp3Header(bytes, i);
        if (!frame || frame->length < 5) continue;
        const auto next = i + static_cast<size_t>(frame->length);
        if (next + 4 <= bytes.size()) {
            if (!mp3Header(bytes, next)) continue;
        } else if (next + 4 <= limit) {
            return {Scan::NeedMore};
        }
        // The Xing, Info and VBRI fields all lie within 54 bytes of the frame start.
        if (bytes.size() < std::min(limit, i + 54)) return {Scan::NeedMore};
        return {Scan::Found, i, *frame};
    }
    return {bytes.size() >= limit ? Scan::None : Scan::NeedMore};
}

// The rate a Xing, Info or VBRI header states for the stream that starts with `frame` at `i`.
int64_t headerKbps(std::string_view bytes, size_t i, const Mp3Frame& frame, int64_t audioToEnd) {
    const size_t sideInfo = frame.mpeg1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
    const int64_t samplesPerFrame = frame.mpeg1 ? 1152 : 576;
    const size_t x = i + 4 + sideInfo;
    if (x + 16 <= bytes.size()) {
        if (hasAt(bytes, x, "Info")) return frame.kbps;
        const int64_t flags = be32(bytes, x + 4);
        if (hasAt(bytes, x, "Xing") && (flags & 1)) {
            const int64_t audio = (flags & 2) ? be32(bytes, x + 12) : audioToEnd;
            return average(audio, be32(bytes, x + 8), samplesPerFrame, frame.sampleRate).value_or(frame.kbps);
        }
    }
    if (bytes.size() < i + 54 || !hasAt(bytes, i + 36, "VBRI")) return frame.kbps;
    return average(be32(bytes, i + 46), be32(bytes, i + 50), samplesPerFrame, frame.sampleRate).value_or(frame.kbps);
}

}  // namespace

std::optional<Mp3Frame> mp3Header(std::string_view bytes, size_t pos) {
    if (pos > bytes.size() || bytes.size() - pos < 4 || byteAt(bytes, pos) != 0xFF || byteAt(bytes, pos + 1) < 0xE0) {
        return std::nullopt;
    }
    const int version = (byteAt(bytes, pos + 1) >> 3) & 3;
    const int layer = byteAt(bytes, pos + 1) & 6;
    if (version == 1 || layer != 2) return std::nullopt;  // reserved version; only Layer III
    const uint8_t b2 = byteAt(bytes, pos + 2);
    const int rateIndex = b2 >> 4, sampleIndex = (b2 >> 2) & 3, padding = (b2 >> 1) & 1;
    if (rateIndex == 0 || rateIndex == 15 || sampleIndex == 3) return std::nullopt;
    Mp3Frame frame{};
    frame.mpeg1 = version == 3;
    frame.kbps = (frame.mpeg1 ? mpeg1L3 : mpeg2L3)[rateIndex];
    frame.sampleRate = mpeg1Rates[sampleIndex] >> (frame.mpeg1 ? 0 : version == 2 ? 1 : 2);
    frame.length = (frame.mpeg1 ? 144 : 72) * frame.kbps * 1000 / frame.sampleRate + padding;
    frame.mono = byteAt(bytes, pos + 3) >= 0xC0;
    return frame;
}

int64_t mp3Kbps(const File& file, int64_t start) {
    if (start < 0 || file.size() - start <= 0) return 0;
    const int64_t n = std::min(file.size() - start, scanLength);
    std::string bytes = file.read(start, std::min(n, firstLook));
    Scan scan = firstFrame(bytes, static_cast<size_t>(n));
    if (scan.state == Scan::NeedMore) {
        bytes = file.read(start, n);
        scan = firstFrame(bytes, bytes.size());
    }
    if (bytes.size() < 4 || scan.state != Scan::Found) return 0;
    return headerKbps(bytes, scan.at, scan.frame, file.size() - start - static_cast<int64_t>(scan.at));
}

}  // namespace cratel::TagReader
