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
            for (const auto& ext : rows[i].exts) m[ext] = static_cast<uint8_t>(i);
        }
        return m;
    }();
    return map;
}

std::optional<uint8_t> formatForExt(std::string_view lowerExt) {
    // Every extension is 2 to 4 letters: skip the hash for anything else.
    if (lowerExt.size() < 2 || lowerExt.size() > 4) return std::nullopt;
    const auto& map = extIndex();
    auto it = map.find(std::string(lowerExt));
    if (it == map.end()) return std::nullopt;
    return it->second;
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
