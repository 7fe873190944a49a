#pragma once
// Builders for small DJ-library files in tests: Serato records and fields, XML wrappers.
#include <cstdint>
#include <string>

#include "platform/text/Codecs.h"

namespace cratel::testing {

// Real files of other projects (origin and licences in that folder's README), and our own
// small malformed files.
inline const std::string realLibraries = std::string(CRATEL_SOURCE_DIR) + "/tests/fixtures/dj-libraries/";
inline const std::string libraryFixtures = std::string(CRATEL_SOURCE_DIR) + "/tests/fixtures/library/";

inline std::string be32(uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// A tag-length-value item of a Serato database, with the length it really has.
inline std::string seratoItem(const std::string& tag, const std::string& value) { return tag + be32(static_cast<uint32_t>(value.size())) + value; }

// A text field of a Serato track record (UTF-16 big-endian).
inline std::string seratoText(const std::string& tag, const std::string& utf8) {
    return seratoItem(tag, *text::utf8ToUtf16(utf8, text::Utf16Order::BigEndian));
}

inline std::string seratoTrack(const std::string& fields) { return seratoItem("otrk", fields); }

inline std::string seratoVersion() { return seratoText("vrsn", "2.0/Serato Scratch LIVE Database"); }

inline std::string rekordboxExport(const std::string& tracks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DJ_PLAYLISTS Version=\"1.0.0\">\n<COLLECTION>\n" + tracks +
           "</COLLECTION>\n<PLAYLISTS/>\n</DJ_PLAYLISTS>\n";
}

inline std::string traktorCollection(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<NML VERSION=\"20\">\n<COLLECTION>\n" + entries +
           "</COLLECTION>\n</NML>\n";
}

}  // namespace cratel::testing
