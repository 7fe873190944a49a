/*
 * Finds reversed Hebrew in the ID3 tags of an MP3 file and plans patches of equal length, without
 * writing anything. plan reads the head and the tail of the file and gives them to id3v2 and
 * id3v1, which locate the texts; id3v2 sends its frames through fixText, and both end in repair,
 * which decodes, judges, flips and re-encodes a text. Offsets are carried along as absolute file
 * positions, so a Change can be applied without parsing the tag again. What cannot be read with
 * certainty yields no change.
 */
#include "main/library/TagFixer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "main/index/Track.h"
#include "main/library/HebrewFlip.h"
#include "platform/files/ReadFile.h"
#include "platform/text/Codecs.h"
#include "platform/text/Unicode.h"

namespace cratel::TagFixer {

namespace {

// The four-letter ids belong to ID3v2.3 and 2.4, the three-letter ones to 2.2.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kFrames = {{
    {"TIT2", "Title"}, {"TPE1", "Artist"}, {"TALB", "Album"},
    {"TT2", "Title"},  {"TP1", "Artist"},  {"TAL", "Album"},
}};
// Distances from the start of the tag: the title follows the three bytes "TAG", and each field is
// 30 bytes long, so 3, 33, 63.
constexpr std::array<std::pair<std::string_view, int64_t>, 3> kId3v1Fields = {{
    {"Title", 3}, {"Artist", 33}, {"Album", 63},
}};
constexpr size_t kId3v1Size = 128;
constexpr size_t kId3v1FieldSize = 30;

enum class Codec { Windows1255, Utf16Le, Utf16Be, Utf8 };

uint8_t byteAt(std::string_view b, size_t i) { return static_cast<uint8_t>(b[i]); }

// Each byte carries seven bits of the number: 00 00 02 01 is 2 × 128 + 1 = 257. The caller makes
// sure that four bytes exist at `at`.
uint32_t synchsafe(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 7) | (byteAt(b, at + i) & 0x7F);
    return v;
}

uint32_t bigEndian(std::string_view b, size_t at, size_t count) {
    uint32_t v = 0;
    for (size_t i = 0; i < count; ++i) v = (v << 8) | byteAt(b, at + i);
    return v;
}

std::optional<std::string> decodeStrictly(Codec codec, std::string_view bytes) {
    switch (codec) {
        case Codec::Windows1255: return text::windows1255ToUtf8(bytes);
        case Codec::Utf8:
            if (!text::isValidUtf8(bytes)) return std::nullopt;
            return std::string(bytes);
        case Codec::Utf16Le:
        case Codec::Utf16Be: {
            // The UTF-16 decoder replaces what it cannot read; only a text that encodes back
            // to the very same bytes was well-formed.
            const auto order = codec == Codec::Utf16Le ? text::Utf16Order::LittleEndian : text::Utf16Order::BigEndian;
            std::string decoded = text::utf16ToUtf8(bytes, order);
            const auto again = text::utf8ToUtf16(decoded, order);
            if (!again || *again != bytes) return std::nullopt;
            return decoded;
        }
    }
    return std::nullopt;
}

std::optional<std::string> encode(Codec codec, std::string_view utf8) {
    switch (codec) {
        case Codec::Windows1255: return text::utf8ToWindows1255(utf8);
        case Codec::Utf8: return std::string(utf8);
        case Codec::Utf16Le: return text::utf8ToUtf16(utf8, text::Utf16Order::LittleEndian);
        case Codec::Utf16Be: return text::utf8ToUtf16(utf8, text::Utf16Order::BigEndian);
    }
    return std::nullopt;
}

bool isAllZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// The text's codec and the length of its byte-order mark, from the encoding byte.
std::optional<std::pair<Codec, size_t>> codecFor(uint8_t enc, std::string_view body) {
    switch (enc) {
        // ID3 names encoding 0 ISO-8859-1, which has no Hebrew; the bytes are read as Windows-1255
        // instead, which does.
        case 0: return std::pair{Codec::Windows1255, size_t{0}};
        case 1:
            if (body.size() < 2) return std::nullopt;
            if (byteAt(body, 0) == 0xFF && byteAt(body, 1) == 0xFE) return std::pair{Codec::Utf16Le, size_t{2}};
            if (byteAt(body, 0) == 0xFE && byteAt(body, 1) == 0xFF) return std::pair{Codec::Utf16Be, size_t{2}};
            // Without a mark the byte order is unknown, so the text is left alone.
            return std::nullopt;
        case 2: return std::pair{Codec::Utf16Be, size_t{0}};
        case 3: return std::pair{Codec::Utf8, size_t{0}};
        default: return std::nullopt;
    }
}

// The repaired text in the same codec, when it keeps the byte count and changes the bytes.
std::optional<Change> repair(std::string_view field, Codec codec, std::string_view textBytes, int64_t offset) {
    const auto text = decodeStrictly(codec, textBytes);
    // A NUL inside means several values (or a value cut short): readers stop at the first.
    if (!text || text->find('\0') != std::string::npos || !isWorthFixing(*text)) return std::nullopt;
    std::string after = HebrewFlip::flip(*text);
    auto bytes = encode(codec, after);
    // A patch of another length would move the bytes after it, and one with equal bytes would be a
    // pointless write.
    if (!bytes || bytes->size() != textBytes.size() || *bytes == textBytes) return std::nullopt;
    return Change{std::string(field), *text, std::move(after), offset, std::string(textBytes), std::move(*bytes)};
}

// Frames that carry extra bytes before their text (grouping, data length), or whose data is
// compressed, encrypted or unsynchronised, are skipped: their first byte is no encoding byte.
bool isUsable(uint8_t version, uint8_t formatFlags) {
    // The flag bits sit in different places: 2.3 uses the top three bits, 2.4 uses 0x40 and the
    // low four. Version 2.2 has no flags, and id3v2 passes 0 for it.
    if (version == 3) return (formatFlags & 0xE0) == 0;
    if (version == 4) return (formatFlags & 0x4F) == 0;
    return true;
}

std::optional<std::string_view> fieldFor(std::string_view id) {
    for (const auto& [frame, field] : kFrames) {
        if (frame == id) return field;
    }
    return std::nullopt;
}

// An ID3v2 header this repair reads: versions 2.2 to 2.4, not unsynchronised.
bool isReadableHeader(std::string_view head) {
    if (head.size() < 10 || head.substr(0, 3) != "ID3") return false;
    const uint8_t version = byteAt(head, 3);
    return version >= 2 && version <= 4 && !(byteAt(head, 5) & 0x80);
}

// Where the frames start, or nullopt when the extended header cannot be read.
std::optional<int64_t> frameStart(std::string_view head, uint8_t version, uint8_t flags) {
    if (version == 2 || !(flags & 0x40)) return 10;
    // Ten bytes of tag header and the four of the extended header's size field are needed.
    if (head.size() < 14) return std::nullopt;
    // In 2.4 the extended size counts its own four bytes, in 2.3 it does not: a size of 6 puts the
    // first frame at 16 in 2.4 but at 20 in 2.3.
    if (version == 4) return int64_t{10} + synchsafe(head, 10);
    return int64_t{14} + bigEndian(head, 10, 4);
}

}  // namespace

bool canFix(const Track& track) { return track.ext() == "mp3"; }

// Each test can only veto: the text needs a Hebrew letter, must look reversed, and must no longer
// look reversed after the flip. The last test also keeps a repaired text from being flipped back
// by a later plan.
bool isWorthFixing(std::string_view text) {
    const std::string valid = text::lossyUtf8(text);
    const auto characters = text::graphemeClusters(valid);
    if (std::none_of(characters.begin(), characters.end(), HebrewFlip::isHebrewLetter)) return false;
    if (!HebrewFlip::isReversed(valid)) return false;
    for (size_t pos = 0; pos < valid.size();) {
        // Direction marks (U+200E, U+200F) and embedding or override controls (U+202A to U+202E)
        // act by their position, so a text that holds one is not reordered.
        const char32_t cp = text::nextUtf8(valid, pos);
        if (cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E)) return false;
    }
    if (HebrewFlip::hasFinalInsideWord(valid)) return false;
    return !HebrewFlip::isReversed(HebrewFlip::flip(valid));
}

std::optional<Change> fixText(const std::string& field, uint8_t enc, std::string_view body, int64_t at) {
    // UTF-16 padding is removed in pairs. Taken singly, the zero high byte of a last letter such
    // as 41 00 in little-endian order would go too. The removed zeros stay outside the patch and
    // so remain in the file.
    const size_t unit = (enc == 1 || enc == 2) ? 2 : 1;
    while (body.size() >= unit && isAllZero(body.substr(body.size() - unit))) body.remove_suffix(unit);
    if (body.empty()) return std::nullopt;
    const auto codec = codecFor(enc, body);
    if (!codec) return std::nullopt;
    const auto [kind, markLength] = *codec;
    // The byte-order mark is not part of the patch: with the body at 21 and a mark of two bytes,
    // the change starts at 23.
    return repair(field, kind, body.substr(markLength), at + static_cast<int64_t>(markLength));
}

std::vector<Change> id3v1(std::string_view tag, int64_t tagOffset) {
    std::vector<Change> changes;
    // The size test comes first and makes the fixed distances below valid.
    if (tag.size() != kId3v1Size || tag.substr(0, 3) != "TAG") return changes;
    for (const auto& [field, distance] : kId3v1Fields) {
        std::string_view bytes = tag.substr(static_cast<size_t>(distance), kId3v1FieldSize);
        while (!bytes.empty() && (bytes.back() == '\0' || bytes.back() == ' ')) bytes.remove_suffix(1);
        if (bytes.empty()) continue;
        // Trimming only shortens the end of the field, so its start is still the right offset for
        // the patch.
        if (auto change = repair(field, Codec::Windows1255, bytes, tagOffset + distance)) {
            changes.push_back(std::move(*change));
        }
    }
    return changes;
}

std::vector<Change> id3v2(std::string_view head, int64_t fileLength) {
    std::vector<Change> changes;
    if (fileLength < 11 || !isReadableHeader(head)) return changes;
    const uint8_t version = byteAt(head, 3);
    const uint8_t flags = byteAt(head, 5);
    // The declared size leaves out the ten header bytes. Taking the smallest of the three ends
    // keeps the frame reads below inside `head`, even when the tag claims more than the file
    // holds.
    const int64_t tagEnd = std::min({int64_t{10} + synchsafe(head, 6), fileLength, static_cast<int64_t>(head.size())});
    const auto start = frameStart(head, version, flags);
    if (!start) return changes;
    const size_t idLength = version == 2 ? 3 : 4;
    const int64_t headerLength = version == 2 ? 6 : 10;
    for (int64_t pos = *start; pos + headerLength <= tagEnd;) {
        const std::string_view header = head.substr(static_cast<size_t>(pos), static_cast<size_t>(headerLength));
        // A zero where a frame id should begin is padding, so no more frames follow.
        if (header[0] == '\0') break;
        // The size is three plain bytes in 2.2, four plain bytes in 2.3 and synchsafe in 2.4: 00
        // 00 01 00 means 256 in 2.3 but 128 in 2.4.
        const uint32_t size = version == 2 ? bigEndian(header, 3, 3)
                              : version == 3 ? bigEndian(header, 4, 4)
                                             : synchsafe(header, 4);
        const int64_t dataStart = pos + headerLength;
        // After a bad size the next frame cannot be located, so the walk ends; changes found
        // before it are kept.
        if (size == 0 || dataStart + size > tagEnd) break;
        const auto field = fieldFor(header.substr(0, idLength));
        const uint8_t formatFlags = version == 2 ? 0 : byteAt(header, 9);
        // A frame of one byte has only its encoding byte and no text.
        if (field && size != 1 && isUsable(version, formatFlags)) {
            const std::string_view data = head.substr(static_cast<size_t>(dataStart), size);
            if (auto change = fixText(std::string(*field), byteAt(data, 0), data.substr(1), dataStart + 1)) {
                changes.push_back(std::move(*change));
            }
        }
        // Skipped frames advance the position too. As size is at least 1 here, the loop must end.
        pos = dataStart + size;
    }
    return changes;
}

std::vector<Change> plan(const std::string& path) {
    // Only the ID3v2 tag and the last 128 bytes matter: the audio between them is never read.
    const files::ReadFile file(path);
    if (!file.isOpen()) return {};
    const int64_t length = file.size();
    std::vector<Change> changes;
    // The ten header bytes tell how long the tag is; only then is the whole tag read.
    std::string head = file.readAt(0, 10);
    if (length >= 11 && isReadableHeader(head)) {
        const int64_t tagEnd = std::min<int64_t>(int64_t{10} + synchsafe(head, 6), length);
        head = file.readAt(0, static_cast<size_t>(tagEnd));
        // A short read drops the entire plan instead of working from part of the tag.
        if (static_cast<int64_t>(head.size()) != tagEnd) return {};
        changes = id3v2(head, length);
    }
    if (length >= static_cast<int64_t>(kId3v1Size)) {
        const std::string tail = file.readAt(length - static_cast<int64_t>(kId3v1Size), kId3v1Size);
        if (tail.size() != kId3v1Size) return {};
        // The two tags are planned independently, so a title stored in both gives two changes.
        for (Change& c : id3v1(tail, length - static_cast<int64_t>(kId3v1Size))) changes.push_back(std::move(c));
    }
    return changes;
}

}  // namespace cratel::TagFixer
