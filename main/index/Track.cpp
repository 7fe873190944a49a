/*
 * Builds and reads tracks stored as one run of bytes: the header, the path with a NUL, the tag
 * text, the musical key, then up to two length-prefixed folded keys. The public make() overloads
 * gather views in a Texts, and the private one sizes the memory, takes it from a carver or the
 * heap, and lets the constructor copy the texts in. Accessors find their text by adding up the
 * stored sizes, so the writing order, the size sum and the offsets must change together. Folded
 * keys that are not stored are worked out from the path on request.
 */
#include "main/index/Track.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "main/index/Fold.h"

namespace cratel {

// The variable part of a track, in the order it is stored.
struct Track::Texts {
    std::string_view path;
    std::string_view tags;
    std::string_view musicKey;
    std::optional<std::string_view> key;     // only when the name is not ASCII
    std::optional<std::string_view> dirKey;  // only when the parent is not ASCII
};

namespace {

// Bits of kept_. The first two say which folded keys follow the texts, which the readers need to
// find their offsets; kInBlock tells destroy() how the memory must be given back.
enum Kept : uint8_t { kKey = 1, kDirKey = 2, kInBlock = 4 };

bool isAscii(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool isApostrophe(char c) { return c == 0x27 || c == 0x60; }

// Apostrophes are rare: the plain loops below vectorise, the one that drops them need not.
size_t apostrophes(std::string_view s) {
    size_t n = 0;
    for (char c : s) n += isApostrophe(c);
    return n;
}

// fold() of ASCII text, written straight to `out`.
char* foldAscii(std::string_view s, char* out) {
    if (apostrophes(s) == 0) {
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            // Lower-cases without a branch: the unsigned difference is below 26 only for capitals,
            // and true shifted by 5 is 32. 'C' (67) gives 2, so 99, 'c'; '@' wraps to 255 and
            // stays.
            out[i] = static_cast<char>(c + ((static_cast<unsigned char>(c - 'A') < 26) << 5));
        }
        return out + s.size();
    }
    for (char c : s) {
        if (isApostrophe(c)) continue;
        *out++ = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
    }
    return out;
}

// Must match what foldAscii writes, byte for byte, because callers size their buffers with it:
// "Don't" has 5 bytes and folds to the 4 of "dont".
size_t foldedAsciiSize(std::string_view s) { return s.size() - apostrophes(s); }

// ASCII text that folds to itself: no capital letter, no apostrophe.
bool isFoldedAscii(std::string_view s) {
    bool folded = true;
    for (char c : s) folded &= static_cast<unsigned char>(c) < 0x80 && !(c >= 'A' && c <= 'Z') && !isApostrophe(c);
    return folded;
}

// The folded tag text, in `folded` unless `tags` is folded already, as the cache's tag texts
// are: a million of them are then not copied once more.
std::string_view tagKeyOf(std::string_view tags, std::string& folded) {
    // The result views either `tags` or `folded`, so both must outlive it.
    if (isFoldedAscii(tags)) return tags;
    folded = fold(tags);
    return folded;
}

// A kept key: its length, then its bytes.
size_t keptSize(std::string_view key) { return sizeof(uint32_t) + key.size(); }
char* putKept(char* at, std::string_view key) {
    const auto length = static_cast<uint32_t>(key.size());
    // The length may land on any address after the texts, so it is copied with memcpy instead of
    // being stored through a uint32_t pointer.
    std::memcpy(at, &length, sizeof length);
    if (!key.empty()) std::memcpy(at + sizeof length, key.data(), key.size());
    return at + keptSize(key);
}
std::string_view getKept(const char* at) {
    uint32_t length;
    std::memcpy(&length, at, sizeof length);
    return {at + sizeof length, length};
}

// An empty view may have no data at all, which memcpy must not be given.
char* put(char* at, std::string_view text) {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

}  // namespace

// Copies the texts into the bytes right behind the object. The caller must have allocated room for
// them, as the private make() does; nothing is checked here.
Track::Track(const Texts& texts, uint8_t format, int64_t size, int64_t mtime, bool tagged, uint16_t quality,
             uint16_t bpm)
    : quality_(quality), bpm_(bpm), size_(size), mtime_(mtime), pathSize_(static_cast<uint32_t>(texts.path.size())),
      tagSize_(static_cast<uint32_t>(texts.tags.size())), musicKeySize_(static_cast<uint32_t>(texts.musicKey.size())),
      format_(format), tagged_(tagged), kept_((texts.key ? kKey : 0) | (texts.dirKey ? kDirKey : 0)) {
    char* at = put(bytes(), texts.path);
    *at++ = '\0';
    at = put(at, texts.tags);
    at = put(at, texts.musicKey);
    if (texts.key) at = putKept(at, *texts.key);
    if (texts.dirKey) putKept(at, *texts.dirKey);
}

TrackPtr Track::make(const Texts& texts, uint8_t format, int64_t size, int64_t mtime, bool tagged, uint16_t quality,
                     uint16_t bpm, TrackBlock::Carver* carver) {
    // This sum must equal what the constructor writes, including 1 for the NUL after the path and
    // the length in front of each kept key.
    size_t bytes = sizeof(Track) + texts.path.size() + 1 + texts.tags.size() + texts.musicKey.size();
    if (texts.key) bytes += keptSize(*texts.key);
    if (texts.dirKey) bytes += keptSize(*texts.dirKey);
    // carve() returns null when the track cannot be placed in a block; the track then gets a heap
    // allocation of its own.
    void* carved = carver ? carver->carve(bytes) : nullptr;
    Track* track = new (carved ? carved : ::operator new(bytes)) Track(texts, format, size, mtime, tagged, quality, bpm);
    // Set before the track is handed out, since destroy() picks the way to free the memory by this
    // bit alone.
    if (carved) track->kept_ |= kInBlock;
    return TrackPtr(track);
}

void Track::destroy(const Track* track) {
    // Read before the destructor runs, because the object's fields must not be used after it.
    const bool inBlock = track->kept_ & kInBlock;
    track->~Track();
    if (inBlock) TrackBlock::release(track);
    else ::operator delete(const_cast<Track*>(track));
}

TrackPtr Track::make(std::string_view path, uint8_t format, int64_t size, int64_t mtime,
                     std::optional<std::string_view> tags, uint16_t quality, uint16_t bpm,
                     std::string_view musicKey) {
    // The typed null selects the overload that takes a carver.
    return make(static_cast<TrackBlock::Carver*>(nullptr), path, format, size, mtime, tags, quality, bpm, musicKey);
}

TrackPtr Track::make(TrackBlock::Carver* carver, std::string_view path, uint8_t format, int64_t size, int64_t mtime,
                     std::optional<std::string_view> tags, uint16_t quality, uint16_t bpm,
                     std::string_view musicKey) {
    const auto [name, parent] = split(path);
    // Texts holds only views, so key, dirKey and folded are locals that stay alive until the
    // private make() has copied them.
    const std::string key = isAscii(name) ? std::string() : fold(name);
    const std::string dirKey = isAscii(parent) ? std::string() : fold(parent);
    std::string folded;
    // Missing tags and empty tags store the same empty text; only tagged(), set from has_value()
    // below, tells them apart.
    Texts texts{path, tags ? tagKeyOf(*tags, folded) : std::string_view(), musicKey, std::nullopt, std::nullopt};
    if (!isAscii(name)) texts.key = key;
    if (!isAscii(parent)) texts.dirKey = dirKey;
    return make(texts, format, size, mtime, tags.has_value(), quality, bpm, carver);
}

// The path does not change, so its stored keys are copied over instead of being folded again. The
// views into `old` and `read` are needed only until the new track has its own copy.
TrackPtr Track::make(const Track& old, const TagReader::Result& read) {
    const std::string tagKey = fold(read.tags);
    Texts texts{old.path(), tagKey, read.key, std::nullopt, std::nullopt};
    if (old.kept_ & kKey) texts.key = old.storedKey();
    if (old.kept_ & kDirKey) texts.dirKey = old.storedDirKey();
    return make(texts, old.format_, old.size_, old.mtime_, true, read.quality, read.bpm);
}

std::string_view Track::storedKey() const {
    if (!(kept_ & kKey)) return {};
    return getKept(bytes() + pathSize_ + 1 + tagSize_ + musicKeySize_);
}

std::string_view Track::storedDirKey() const {
    if (!(kept_ & kDirKey)) return {};
    const char* at = bytes() + pathSize_ + 1 + tagSize_ + musicKeySize_;
    // The folder key comes after the name key when both are kept, so the name key's length and
    // bytes are skipped first.
    if (kept_ & kKey) at += keptSize(getKept(at));
    return getKept(at);
}

// Gives exactly the number of bytes copyKey() writes, from the stored key or by counting over the
// path.
size_t Track::keySize() const {
    return (kept_ & kKey) ? storedKey().size() : foldedAsciiSize(split(path()).first);
}

// `out` must have room for keySize() bytes; no NUL is added.
char* Track::copyKey(char* out) const {
    if (!(kept_ & kKey)) return foldAscii(split(path()).first, out);
    const std::string_view key = storedKey();
    std::memcpy(out, key.data(), key.size());
    return out + key.size();
}

size_t Track::dirKeySize() const {
    return (kept_ & kDirKey) ? storedDirKey().size() : foldedAsciiSize(split(path()).second);
}

char* Track::copyDirKey(char* out) const {
    if (!(kept_ & kDirKey)) return foldAscii(split(path()).second, out);
    const std::string_view key = storedDirKey();
    std::memcpy(out, key.data(), key.size());
    return out + key.size();
}

std::pair<size_t, size_t> Track::keySizes() const {
    // With either key stored the two are handled one by one; the single split below pays off only
    // when both come from the path.
    if (kept_ & (kKey | kDirKey)) return {keySize(), dirKeySize()};
    const auto [name, parent] = split(path());
    return {foldedAsciiSize(name), foldedAsciiSize(parent)};
}

// `key` and `dirKey` need the room keySizes() reports. The end of the name key is not returned, so
// the caller has to know its size already.
char* Track::copyKeys(char* key, char* dirKey) const {
    if (kept_ & (kKey | kDirKey)) {
        copyKey(key);
        return copyDirKey(dirKey);
    }
    const auto [name, parent] = split(path());
    foldAscii(name, key);
    return foldAscii(parent, dirKey);
}

std::string Track::key() const {
    std::string out(keySize(), '\0');
    copyKey(out.data());
    return out;
}

std::string Track::dirKey() const {
    std::string out(dirKeySize(), '\0');
    copyDirKey(out.data());
    return out;
}

// The results are views into `path`. "/m/Artist/Album/01.Song.flac" gives ("01.Song",
// "Artist/Album"), and "/Album/x.mp3" gives ("x", "Album").
std::pair<std::string_view, std::string_view> Track::split(std::string_view path) {
    const size_t last = path.rfind('/');
    if (last == std::string_view::npos) return {path, {}};
    std::string_view file = path.substr(last + 1);
    const size_t dot = file.rfind('.');
    // Only the last dot starts an extension, and a leading dot does not: ".hidden" stays whole.
    std::string_view name = (dot == std::string_view::npos || dot == 0) ? file : file.substr(0, dot);
    // A file directly under the root has no parent name, and last - 1 below would wrap around.
    if (last == 0) return {name, {}};
    const size_t second = path.rfind('/', last - 1);
    size_t start = 0;
    if (second != std::string_view::npos) {
        // When the second slash is the root, second - 1 would wrap to npos and rfind would search
        // again from the end of the path.
        const size_t third = second == 0 ? std::string_view::npos : path.rfind('/', second - 1);
        start = third != std::string_view::npos ? third + 1 : second + 1;
    }
    return {name, path.substr(start, last - start)};
}

std::pair<int64_t, int64_t> Track::fileInfo(const std::string& path) {
    struct stat st {};
    // (0, 0) is also what an empty file dated at the epoch gives, so the pair alone does not prove
    // a failure.
    if (::stat(path.c_str(), &st) != 0) return {0, 0};
    return {st.st_size, st.st_mtim.tv_sec};
}

std::string Track::name() const { return std::string(split(path()).first); }

std::string Track::dir() const {
    const std::string_view path = this->path();
    const size_t last = path.rfind('/');
    if (last == std::string_view::npos) return {};
    // The root keeps its slash, since cutting the path before it would leave an empty string, the
    // answer for a path without folders.
    if (last == 0) return "/";
    return std::string(path.substr(0, last));
}

std::string Track::ext() const {
    const std::string_view path = this->path();
    const size_t last = path.rfind('/');
    std::string_view file = last == std::string_view::npos ? path : path.substr(last + 1);
    const size_t dot = file.rfind('.');
    // The same dot rule as in split(), so name and extension agree: "Song.FLAC" gives "flac" and
    // ".hidden" gives "".
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string e(file.substr(dot + 1));
    for (char& c : e) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    }
    return e;
}

}  // namespace cratel
