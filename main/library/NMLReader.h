/*
 * Declares a stream handler that holds one unfinished track between callbacks and the finished
 * ones in out_. The static functions create a reader for a single parse and take its list, so no
 * state passes from one file to the next.
 */
#pragma once
// Reads the tracks of a Traktor "collection.nml". Parsing stops at the end of the collection.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/library/LibraryNames.h"
#include "main/library/XmlStream.h"

namespace cratel {

class NMLReader final : public XmlStream::Handler {
public:
    explicit NMLReader(LibraryNames::VolumeNames volumes) : volumes_(std::move(volumes)) {}

    static std::vector<LibraryNames::Entry> readFile(const std::string& path, const LibraryNames::VolumeNames& volumes);
    static std::vector<LibraryNames::Entry> readBytes(std::string_view bytes, const LibraryNames::VolumeNames& volumes);

    void start(XmlStream& stream, const char* name, const char** attributes) override;
    void end(XmlStream& stream, const char* name) override;

private:
    void location(const char** attributes);
    std::string volumeFolder(std::string_view volume) const;

    // Fixed for the whole parse, so equal volume names lead to the same folder throughout.
    LibraryNames::VolumeNames volumes_;
    std::vector<LibraryNames::Entry> out_;
    bool inCollection_ = false;
    std::string title_, artist_, note_, key_;
    // Empty until a LOCATION with a FILE is seen; end() needs it to make an entry.
    std::optional<std::string> path_;
    uint16_t bpm_ = 0;
};

}  // namespace cratel
