/*
 * Turns a rekordbox XML export into entries. Unlike a Traktor entry, a TRACK carries all its
 * values as attributes, so start() builds the whole entry at once and end() only watches for the
 * end of COLLECTION. The Location URL is stripped and decoded into a plain path first, and a track
 * without a usable one is skipped. readExport() also tells whether the collection was closed.
 */
#include "main/library/RekordboxReader.h"

#include <cstring>

#include "main/index/TagReader.h"
#include "platform/text/Codecs.h"

namespace cratel {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded as UTF-8 bytes; none for a malformed escape or text that is not UTF-8.
std::optional<std::string> percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two characters must follow the percent sign, so text ending in "%4" is rejected as a
        // whole.
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%C3" gives 12 * 16 + 3 = 195, one byte of the result and not yet a character.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Checked only once all bytes are decoded, since one character may span several escapes:
    // "%C3%A9" is a single "é".
    if (!text::isValidUtf8(out)) return std::nullopt;
    return out;
}

std::string_view attr(const char** attributes, std::string_view name) {
    const char* v = XmlStream::attribute(attributes, name);
    return v ? std::string_view(v) : std::string_view();
}

}  // namespace

std::optional<std::string> RekordboxReader::pathOfLocation(std::string_view location) {
    constexpr std::string_view localhost = "file://localhost", file = "file://";
    if (location.starts_with(localhost)) location.remove_prefix(localhost.size());
    else if (location.starts_with(file)) location.remove_prefix(file.size());
    auto path = percentDecoded(location);
    if (!path || !path->starts_with('/')) return std::nullopt;
    return path;
}

void RekordboxReader::start(XmlStream&, const char* name, const char** attributes) {
    if (std::strcmp(name, "COLLECTION") == 0) {
        inCollection_ = true;
        return;
    }
    // TRACK elements count only inside COLLECTION.
    if (!inCollection_ || std::strcmp(name, "TRACK") != 0) return;
    const char* location = XmlStream::attribute(attributes, "Location");
    if (!location) return;
    auto path = pathOfLocation(location);
    if (!path) return;
    LibraryNames::Entry e;
    e.path = std::move(*path);
    e.name = LibraryNames::join(attr(attributes, "Name"), attr(attributes, "Artist"));
    e.comment = LibraryNames::comment(attr(attributes, "Comments"));
    e.bpm = TagReader::bpmValue(attr(attributes, "AverageBpm"));
    e.key = TagReader::keyValue(attr(attributes, "Tonality"));
    // Kept even when name, comment, tempo and key are all unknown, so the list holds every track
    // with a usable path.
    out_.push_back(std::move(e));
}

void RekordboxReader::end(XmlStream& stream, const char* name) {
    if (std::strcmp(name, "COLLECTION") != 0) return;
    inCollection_ = false;
    // Reached only at the closing tag: a file that breaks off earlier keeps the tracks read so far
    // but is not marked complete. An empty collection that closes properly is complete with no
    // entries.
    complete_ = true;
    stream.stop();
}

std::vector<LibraryNames::Entry> RekordboxReader::readFile(const std::string& path) {
    return readExport(path).entries;
}

RekordboxReader::Export RekordboxReader::readExport(const std::string& path) {
    RekordboxReader reader;
    XmlStream stream(reader);
    stream.parseFile(path);
    // The entries are handed over whether or not the export was complete; the flag lets the caller
    // tell the cases apart.
    return {std::move(reader.out_), reader.complete_};
}

std::vector<LibraryNames::Entry> RekordboxReader::readBytes(std::string_view bytes) {
    RekordboxReader reader;
    XmlStream stream(reader);
    stream.parseBytes(bytes);
    return std::move(reader.out_);
}

std::vector<LibraryNames::Entry> LibraryNames::rekordbox(const std::string& path) { return RekordboxReader::readFile(path); }

}  // namespace cratel
