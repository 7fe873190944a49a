// libFuzzer target: the Traktor collection reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "main/library/NMLReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const cratel::LibraryNames::VolumeNames volumes{"Macintosh HD", {"/Volumes/Gig"}, "/Volumes"};
    cratel::NMLReader::readBytes(std::string_view(reinterpret_cast<const char*>(data), size), volumes);
    return 0;
}
