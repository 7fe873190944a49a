/*
 * Turns the bytes of a Serato database into library entries by walking nested items. readFile
 * loads the whole file and hands it to parse, which passes the body of each otrk item to
 * readTrack; that walks the body with the same forEachItem and appends at most one entry. No state
 * is kept between calls, and a file that cannot be read gives an empty list, just like one without
 * usable tracks.
 */
#include "main/library/SeratoReader.h"

#include "main/index/TagReader.h"
#include "platform/files/ReadFile.h"
#include "platform/text/Codecs.h"

namespace cratel::SeratoReader {

namespace {

// The caller must make sure that four bytes exist at `at`. Reading through unsigned char keeps
// bytes from 0x80 up from being sign-extended.
uint32_t be32(std::string_view data, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Calls visit(tag, value) for each complete tag-length-value item; stops at the first item
// whose length runs past the end.
template <typename F>
void forEachItem(std::string_view data, F&& visit) {
    size_t p = 0;
    // p never passes the end, so this unsigned subtraction cannot wrap.
    while (data.size() - p >= 8) {
        const uint64_t length = be32(data, p + 4);
        // Compared with the space that is left: in 20 bytes with p at 0, a length of 12 is taken
        // and 13 ends the walk.
        if (length > data.size() - p - 8) return;
        visit(be32(data, p), data.substr(p + 8, static_cast<size_t>(length)));
        p += 8 + static_cast<size_t>(length);
    }
}

constexpr uint32_t otrk = LibraryNames::fourCC("otrk");
constexpr uint32_t pfil = LibraryNames::fourCC("pfil");
constexpr uint32_t tsng = LibraryNames::fourCC("tsng");
constexpr uint32_t tart = LibraryNames::fourCC("tart");
constexpr uint32_t tcom = LibraryNames::fourCC("tcom");
constexpr uint32_t tbpm = LibraryNames::fourCC("tbpm");
constexpr uint32_t tkey = LibraryNames::fourCC("tkey");

std::string utf16(std::string_view value) { return text::utf16ToUtf8(value, text::Utf16Order::BigEndian); }

void readTrack(std::string_view body, const std::string& volumePrefix, std::vector<LibraryNames::Entry>& out) {
    std::string path, title, artist, note, tempo, key;
    forEachItem(body, [&](uint32_t tag, std::string_view value) {
        // When a tag occurs twice, the later value wins.
        if (tag == pfil) path = utf16(value);
        else if (tag == tsng) title = utf16(value);
        else if (tag == tart) artist = utf16(value);
        else if (tag == tcom) note = utf16(value);
        else if (tag == tbpm) tempo = utf16(value);
        else if (tag == tkey) key = utf16(value);
    });
    if (path.empty()) return;
    LibraryNames::Entry e;
    e.name = LibraryNames::join(title, artist);
    e.comment = LibraryNames::comment(note);
    e.bpm = TagReader::bpmValue(tempo);
    e.key = TagReader::keyValue(key);
    // A track that has nothing but a path is dropped.
    if (!e.name && !e.comment && e.bpm == 0 && e.key.empty()) return;
    // The prefix is joined without a separator, so it has to end in its own slash.
    e.path = path.starts_with('/') ? std::move(path) : volumePrefix + path;
    out.push_back(std::move(e));
}

}  // namespace

std::vector<LibraryNames::Entry> parse(std::string_view data, const std::string& volumePrefix) {
    std::vector<LibraryNames::Entry> out;
    forEachItem(data, [&](uint32_t tag, std::string_view body) {
        if (tag == otrk) readTrack(body, volumePrefix, out);
    });
    return out;
}

std::vector<LibraryNames::Entry> readFile(const std::string& path, const std::string& volumePrefix) {
    files::ReadFile file(path);
    // The size is checked before the buffer for it is allocated.
    if (!file.isOpen() || file.size() > maxFileSize) return {};
    std::string data(static_cast<size_t>(file.size()), '\0');
    if (!file.readExact(0, data.data(), data.size())) return {};
    return parse(data, volumePrefix);
}

}  // namespace cratel::SeratoReader

namespace cratel {

std::vector<LibraryNames::Entry> LibraryNames::serato(const std::string& path, const std::string& volumePrefix) {
    return SeratoReader::readFile(path, volumePrefix);
}

}  // namespace cratel
