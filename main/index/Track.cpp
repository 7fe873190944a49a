#include "main/index/Track.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "main/index/Fold.h"

namespace cratel {

struct Track::TagText {
    std::string tagKey;
    std::string musicKey;
};

namespace {

enum Kept : uint8_t { kTags = 1, kKey = 2, kDirKey = 4 };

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

size_t foldedAsciiSize(std::string_view s) { return s.size() - apostrophes(s); }

// A kept key: its length, then its bytes.
size_t keptSize(std::string_view key) { return sizeof(uint32_t) + key.size(); }
char* putKept(char* at, std::string_view key) {
    const auto length = static_cast<uint32_t>(key.size());
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + sizeof length, key.data(), key.size());
    return at + keptSize(key);
}
std::string_view getKept(const char* at) {
    uint32_t length;
    std::memcpy(&length, at, sizeof length);
    return {at + sizeof length, length};
}

const std::string& emptyText() {
    static const std::string* empty = new std::string;
    return *empty;
}

}  // namespace

Track::Track(std::string path, uint8_t format, int64_t size, int64_t mtime, std::optional<std::string_view> tags,
             uint16_t quality, uint16_t bpm, std::string_view musicKey)
    : quality_(quality), bpm_(bpm), size_(size), mtime_(mtime), path_(std::move(path)), format_(format),
      tagged_(tags.has_value()) {
    const auto [name, parent] = split(path_);
    const std::string key = isAscii(name) ? std::string() : fold(name);
    const std::string dirKey = isAscii(parent) ? std::string() : fold(parent);
    if (!isAscii(name)) kept_ |= kKey;
    if (!isAscii(parent)) kept_ |= kDirKey;
    const TagReader::Result read{tags ? fold(*tags) : std::string(), 0, 0, std::string(musicKey)};
    setExtra(&read, key, dirKey);
}

Track::Track(const Track& old, const TagReader::Result& read)
    : quality_(read.quality), bpm_(read.bpm), size_(old.size_), mtime_(old.mtime_), path_(old.path_),
      format_(old.format_), tagged_(true), kept_(old.kept_ & (kKey | kDirKey)) {
    const TagReader::Result folded{fold(read.tags), 0, 0, read.key};
    setExtra(&folded, old.storedKey(), old.storedDirKey());
}

Track::~Track() {
    if (!extra_) return;
    if (kept_ & kTags) reinterpret_cast<TagText*>(extra_)->~TagText();
    ::operator delete(extra_);
}

// `tags` holds the folded tag text and the musical key; `kept_` already says which keys to keep.
void Track::setExtra(const TagReader::Result* tags, std::string_view key, std::string_view dirKey) {
    const bool hasTags = tags && !(tags->tags.empty() && tags->key.empty());
    if (hasTags) kept_ |= kTags;
    size_t bytes = hasTags ? sizeof(TagText) : 0;
    if (kept_ & kKey) bytes += keptSize(key);
    if (kept_ & kDirKey) bytes += keptSize(dirKey);
    if (bytes == 0) return;
    extra_ = static_cast<char*>(::operator new(bytes));
    char* at = extra_;
    if (hasTags) {
        new (at) TagText{tags->tags, tags->key};
        at += sizeof(TagText);
    }
    if (kept_ & kKey) at = putKept(at, key);
    if (kept_ & kDirKey) putKept(at, dirKey);
}

const Track::TagText* Track::tagText() const {
    return (kept_ & kTags) ? reinterpret_cast<const TagText*>(extra_) : nullptr;
}

std::string_view Track::storedKey() const {
    if (!(kept_ & kKey)) return {};
    return getKept(extra_ + ((kept_ & kTags) ? sizeof(TagText) : 0));
}

std::string_view Track::storedDirKey() const {
    if (!(kept_ & kDirKey)) return {};
    const char* at = extra_ + ((kept_ & kTags) ? sizeof(TagText) : 0);
    if (kept_ & kKey) at += keptSize(getKept(at));
    return getKept(at);
}

TrackPtr Track::make(std::string path, uint8_t format, int64_t size, int64_t mtime,
                     std::optional<std::string_view> tags, uint16_t quality, uint16_t bpm,
                     std::string_view musicKey) {
    return TrackPtr(new Track(std::move(path), format, size, mtime, tags, quality, bpm, musicKey));
}

TrackPtr Track::make(const Track& old, const TagReader::Result& read) { return TrackPtr(new Track(old, read)); }

const std::string& Track::tagKey() const {
    const TagText* t = tagText();
    return t ? t->tagKey : emptyText();
}

const std::string& Track::musicKey() const {
    const TagText* t = tagText();
    return t ? t->musicKey : emptyText();
}

size_t Track::keySize() const {
    return (kept_ & kKey) ? storedKey().size() : foldedAsciiSize(split(path_).first);
}

char* Track::copyKey(char* out) const {
    if (!(kept_ & kKey)) return foldAscii(split(path_).first, out);
    const std::string_view key = storedKey();
    std::memcpy(out, key.data(), key.size());
    return out + key.size();
}

size_t Track::dirKeySize() const {
    return (kept_ & kDirKey) ? storedDirKey().size() : foldedAsciiSize(split(path_).second);
}

char* Track::copyDirKey(char* out) const {
    if (!(kept_ & kDirKey)) return foldAscii(split(path_).second, out);
    const std::string_view key = storedDirKey();
    std::memcpy(out, key.data(), key.size());
    return out + key.size();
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

std::pair<std::string_view, std::string_view> Track::split(std::string_view path) {
    const size_t last = path.rfind('/');
    if (last == std::string_view::npos) return {path, {}};
    std::string_view file = path.substr(last + 1);
    const size_t dot = file.rfind('.');
    std::string_view name = (dot == std::string_view::npos || dot == 0) ? file : file.substr(0, dot);
    if (last == 0) return {name, {}};
    const size_t second = path.rfind('/', last - 1);
    size_t start = 0;
    if (second != std::string_view::npos) {
        const size_t third = second == 0 ? std::string_view::npos : path.rfind('/', second - 1);
        start = third != std::string_view::npos ? third + 1 : second + 1;
    }
    return {name, path.substr(start, last - start)};
}

std::pair<int64_t, int64_t> Track::fileInfo(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {0, 0};
    return {st.st_size, st.st_mtim.tv_sec};
}

std::string Track::name() const { return std::string(split(path_).first); }

std::string Track::dir() const {
    const size_t last = path_.rfind('/');
    if (last == std::string::npos) return {};
    if (last == 0) return "/";
    return path_.substr(0, last);
}

std::string Track::ext() const {
    const size_t last = path_.rfind('/');
    std::string_view file = last == std::string::npos ? std::string_view(path_) : std::string_view(path_).substr(last + 1);
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string e(file.substr(dot + 1));
    for (char& c : e) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    }
    return e;
}

}  // namespace cratel
