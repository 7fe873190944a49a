/*
 * Holds the format table and derives the lookup structures from it, each built on first use and
 * kept for the whole run. A row's index travels from the table through the extension map into the
 * packed list that answers lookups, so moving a row changes its format number everywhere. The set
 * of default formats comes from the same rows but carries ids, not numbers.
 */
#include "main/core/Formats.h"

namespace cratel::Formats {

const std::vector<AudioFormat>& all() {
    static const std::vector<AudioFormat> table = {
        {"mp3", "MP3", {"mp3"}, true, "The classic"},
        {"wav", "WAV", {"wav", "wave"}, true, "Lossless, uncompressed"},
        {"aiff", "AIFF / AIF", {"aiff", "aif", "aifc"}, true, "Lossless, keeps tags"},
        {"flac", "FLAC", {"flac"}, true, "Lossless, compressed"},
        {"m4a", "M4A / ALAC", {"m4a", "alac"}, true, "Apple / iTunes purchases"},
        {"aac", "AAC", {"aac"}, true, "Raw AAC streams"},
        {"mp4", "MP4", {"mp4"}, true, "May also contain video"},
        {"ogg", "OGG Vorbis", {"ogg", "oga"}, false, "Open format"},
        {"opus", "Opus", {"opus"}, false, "Common for web rips"},
        {"wma", "WMA", {"wma"}, false, "Windows Media"},
        {"dsd", "DSD (DSF / DFF)", {"dsf", "dff"}, false, "Hi-res audiophile"},
        {"ape", "APE / WavPack", {"ape", "wv"}, false, "Rare lossless"},
        {"video", "Video clips (MOV / M4V)", {"mov", "m4v"}, false, "For video DJs"},
    };
    return table;
}

const std::unordered_map<std::string, uint8_t>& extIndex() {
    static const auto map = [] {
        std::unordered_map<std::string, uint8_t> m;
        const auto& rows = all();
        for (size_t i = 0; i < rows.size(); ++i) {
            // Several extensions may share a number: "wav" and "wave" both give 1. One listed in
            // two rows would go to the later row, as the assignment overwrites.
            for (const auto& ext : rows[i].exts) m[ext] = static_cast<uint8_t>(i);
        }
        return m;
    }();
    return map;
}

namespace {

// An extension of up to four bytes and its length in one number.
uint64_t packed(std::string_view ext) {
    // Starting from the length puts it above the letters: "mp3" becomes 0x036D7033, that is 3,
    // 'm', 'p', '3'. Four letters take five bytes, well within 64 bits.
    uint64_t value = ext.size();
    for (const char c : ext) value = (value << 8) | static_cast<uint8_t>(c);
    return value;
}

// Every file a walk finds and every line of the cache is looked up: a few numbers compared
// beat hashing a string.
const std::vector<std::pair<uint64_t, uint8_t>>& packedIndex() {
    static const auto index = [] {
        std::vector<std::pair<uint64_t, uint8_t>> v;
        for (const auto& [ext, format] : extIndex()) v.emplace_back(packed(ext), format);
        return v;
    }();
    return index;
}

}  // namespace

std::optional<uint8_t> formatForExt(std::string_view lowerExt) {
    // Every extension is 2 to 4 letters.
    if (lowerExt.size() < 2 || lowerExt.size() > 4) return std::nullopt;
    const uint64_t key = packed(lowerExt);
    // The map's order is arbitrary, but its keys are unique, so at most one entry can match.
    for (const auto& [ext, format] : packedIndex()) {
        if (ext == key) return format;
    }
    return std::nullopt;
}

const std::set<std::string>& defaultEnabled() {
    static const auto set = [] {
        std::set<std::string> s;
        for (const auto& f : all()) {
            if (f.defaultOn) s.insert(f.id);
        }
        return s;
    }();
    return set;
}

}  // namespace cratel::Formats
