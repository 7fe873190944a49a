#include "main/index/Track.h"

#include <sys/stat.h>

#include "main/index/Fold.h"

namespace cratel {

Track::Track(std::string path, uint8_t format, int64_t size, int64_t mtime, std::optional<std::string_view> tags,
             uint16_t quality, uint16_t bpm, std::string musicKey)
    : path_(std::move(path)), musicKey_(std::move(musicKey)), size_(size), mtime_(mtime), quality_(quality),
      bpm_(bpm), format_(format), tagged_(tags.has_value()) {
    const auto [name, parent] = split(path_);
    key_ = fold(name);
    dirKey_ = fold(parent);
    if (tags) tagKey_ = fold(*tags);
}

Track::Track(const Track& old, const TagReader::Result& read)
    : path_(old.path_), key_(old.key_), dirKey_(old.dirKey_), tagKey_(fold(read.tags)), musicKey_(read.key),
      size_(old.size_), mtime_(old.mtime_), quality_(read.quality), bpm_(read.bpm), format_(old.format_),
      tagged_(true) {}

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
