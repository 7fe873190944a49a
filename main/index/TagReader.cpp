/*
 * Reads the first bytes of a file, steps over a leading ID3v2 tag, and lets the bytes found there
 * choose the container's reader. That reader supplies texts and a packed quality, while tempo and
 * key gather in one Extra passed to each reader in turn. ID3v1 is consulted last, only when no
 * texts were found.
 */
#include "main/index/TagReader.h"

#include <algorithm>

#include "main/index/TagReaderFile.h"
#include "main/index/TagReaderFlac.h"
#include "main/index/TagReaderId3.h"
#include "main/index/TagReaderMp4.h"
#include "main/index/TagReaderMpeg.h"
#include "main/index/TagReaderOgg.h"
#include "main/index/TagReaderRiff.h"
#include "main/index/TagReaderText.h"
#include "platform/files/ReadFile.h"

namespace cratel::TagReader {

namespace {

// Enough for the longest test, "WAVE" at offset 8.
constexpr int64_t headLength = 12;
constexpr int64_t maxKbps = 9999;

uint16_t rateQuality(int64_t kbps) { return static_cast<uint16_t>(std::clamp<int64_t>(kbps, 0, maxKbps)); }

// A depth that would read as the lossless Apple code is no real depth.
uint16_t depthQuality(int bits) {
    if (bits <= 0 || bits >= 0x7FFF) return 0;
    return static_cast<uint16_t>(bitDepthFlag | bits);
}

// Where the audio starts after a leading ID3v2 tag whose header is `header`.
int64_t afterId3(std::string_view header) {
    // The size in the tag header leaves out the 10-byte header and the optional 10-byte footer: a
    // size of 1000 with a footer puts the audio at 1020.
    const int64_t footer = (byteAt(header, 5) & 0x10) ? 10 : 0;
    return synchsafe(header, 6) + footer + 10;
}

struct Read {
    Texts texts;
    uint16_t quality = 0;
};

// The container named by the head decides where texts and quality come from.
Read dispatch(const File& file, std::string_view head, int64_t start, Texts id3, Extra& extra) {
    // Too little follows the tag to name a container, but the tag's own texts are kept.
    if (head.size() < headLength) return {std::move(id3), rateQuality(mp3Kbps(file, start))};
    if (hasAt(head, 0, "fLaC")) {
        Found found = flac(file, start, extra);
        // Texts from the leading ID3 tag win over the FLAC's own; the bit depth comes from the
        // FLAC either way.
        return {id3.empty() ? std::move(found.texts) : std::move(id3), depthQuality(found.bits)};
    }
    if (hasAt(head, 0, "RIFF") && hasAt(head, 8, "WAVE")) {
        Found found = riff(file, extra);
        return {std::move(found.texts), depthQuality(found.bits)};
    }
    if (hasAt(head, 0, "FORM")) {
        Found found = aiff(file, extra);
        return {std::move(found.texts), depthQuality(found.bits)};
    }
    if (hasAt(head, 0, "OggS")) return {ogg(file, extra), 0};
    if (hasAt(head, 4, "ftyp")) {
        Mp4Found found = mp4(file, extra);
        return {std::move(found.texts), found.alac ? alac : rateQuality(found.kbps)};
    }
    // With no known container, the file is treated as MPEG audio.
    return {std::move(id3), rateQuality(mp3Kbps(file, start))};
}

}  // namespace

Result read(const std::string& path) {
    const files::ReadFile opened(path);
    if (!opened.isOpen()) return {};
    const File file(opened);
    std::string head = file.readAhead(0, headLength);
    if (head.size() < headLength) return {};
    Extra extra;
    Texts id3;
    int64_t start = 0;
    if (hasAt(head, 0, "ID3")) {
        id3 = id3v2(file, 0, extra);
        start = afterId3(head);
        // The head is read again past the tag, so a FLAC behind an ID3 tag is still recognised.
        head = file.readAhead(start, headLength);
    }
    Read found = dispatch(file, head, start, std::move(id3), extra);
    if (found.texts.empty()) found.texts = id3v1(file);
    return {clean(found.texts), found.quality, extra.bpm, std::move(extra.key)};
}

}  // namespace cratel::TagReader
