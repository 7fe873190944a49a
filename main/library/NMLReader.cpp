/*
 * Turns a Traktor collection into entries while the XML streams past. start() gathers one track's
 * values from ENTRY and the elements inside it, and end() turns them into an entry when that ENTRY
 * closes. Paths are put together from a volume name, a folder and a file name, with the volume
 * looked up in the VolumeNames given to the reader. Elements outside COLLECTION add nothing.
 */
#include "main/library/NMLReader.h"

#include <cstring>

#include "main/index/TagReader.h"
#include "main/library/LibraryVolumes.h"

namespace cratel {

namespace {

std::string_view attr(const char** attributes, std::string_view name) {
    const char* v = XmlStream::attribute(attributes, name);
    return v ? std::string_view(v) : std::string_view();
}

// Traktor writes every folder separator as "/:".
std::string folderOfDir(std::string_view dir) {
    std::string out;
    out.reserve(dir.size());
    for (size_t i = 0; i < dir.size(); ++i) {
        // The slash is kept and the colon after it skipped, so "/:Music/:House/:" becomes
        // "/Music/House/". A colon elsewhere is part of the name and stays.
        out += dir[i];
        if (dir[i] == '/' && i + 1 < dir.size() && dir[i + 1] == ':') ++i;
    }
    return out;
}

// "/media/dj/USB/" gives "USB": trailing slashes go first, or the result would be empty.
std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string NMLReader::volumeFolder(std::string_view volume) const {
    // The start-up volume adds no prefix, because DIR already begins at its root.
    if (volume.empty() || volume == volumes_.bootVolume) return "";
    for (const auto& root : volumes_.mounted) {
        if (lastComponent(root) == volume) return root;
    }
    // A drive that is not mounted still gets a path, the one it would have under the usual folder,
    // so its tracks are not dropped.
    return volumes_.folder + "/" + std::string(volume);
}

void NMLReader::location(const char** attributes) {
    const char* file = XmlStream::attribute(attributes, "FILE");
    if (!file) return;
    // With VOLUME "USB" mounted at "/media/dj/USB", DIR "/:Music/:" and FILE "a.mp3", this gives
    // "/media/dj/USB/Music/a.mp3". DIR supplies the slashes on both sides.
    path_ = volumeFolder(attr(attributes, "VOLUME")) + folderOfDir(attr(attributes, "DIR")) + file;
}

void NMLReader::start(XmlStream&, const char* name, const char** attributes) {
    if (std::strcmp(name, "COLLECTION") == 0) {
        inCollection_ = true;
        return;
    }
    if (!inCollection_) return;
    if (std::strcmp(name, "ENTRY") == 0) {
        // Every field is set or cleared here. INFO, TEMPO or LOCATION may be absent, and the track
        // would otherwise inherit the previous one's values.
        title_ = attr(attributes, "TITLE");
        artist_ = attr(attributes, "ARTIST");
        note_.clear();
        path_.reset();
        bpm_ = 0;
        key_.clear();
    } else if (std::strcmp(name, "LOCATION") == 0) {
        location(attributes);
    } else if (std::strcmp(name, "INFO") == 0) {
        note_ = attr(attributes, "COMMENT");
        key_ = TagReader::keyValue(attr(attributes, "KEY"));
    } else if (std::strcmp(name, "TEMPO") == 0) {
        bpm_ = TagReader::bpmValue(attr(attributes, "BPM"));
    }
}

void NMLReader::end(XmlStream& stream, const char* name) {
    // An ENTRY whose LOCATION was absent or had no FILE leaves path_ empty and produces nothing.
    if (inCollection_ && path_ && std::strcmp(name, "ENTRY") == 0) {
        LibraryNames::Entry e;
        e.name = LibraryNames::join(title_, artist_);
        e.comment = LibraryNames::comment(note_);
        // A track with no text, tempo or key tells nothing about its file, so it is left out.
        if (e.name || e.comment || bpm_ != 0 || !key_.empty()) {
            e.path = std::move(*path_);
            e.bpm = bpm_;
            e.key = key_;
            out_.push_back(std::move(e));
        }
        path_.reset();
    }
    if (std::strcmp(name, "COLLECTION") == 0) {
        inCollection_ = false;
        stream.stop();
    }
}

std::vector<LibraryNames::Entry> NMLReader::readFile(const std::string& path, const LibraryNames::VolumeNames& volumes) {
    NMLReader reader(volumes);
    XmlStream stream(reader);
    stream.parseFile(path);
    return std::move(reader.out_);
}

std::vector<LibraryNames::Entry> NMLReader::readBytes(std::string_view bytes, const LibraryNames::VolumeNames& volumes) {
    NMLReader reader(volumes);
    XmlStream stream(reader);
    stream.parseBytes(bytes);
    // out_ is a member, not a local variable, so without std::move the whole list would be copied.
    return std::move(reader.out_);
}

std::vector<LibraryNames::Entry> LibraryNames::traktor(const std::string& path, const VolumeNames& volumes) {
    return NMLReader::readFile(path, volumes);
}

std::vector<LibraryNames::Entry> LibraryNames::traktor(const std::string& path) {
    return NMLReader::readFile(path, LibraryVolumes::current());
}

}  // namespace cratel
