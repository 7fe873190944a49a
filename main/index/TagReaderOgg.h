#pragma once
// Ogg Vorbis and Opus comment headers, found in the first 64 KiB of the file.
#include <optional>
#include <string>
#include <string_view>

#include "main/index/TagReaderFile.h"

namespace cratel::TagReader {

Texts ogg(const File& file, Extra& extra);

// The packet bytes of the first logical stream in `pages`, with the page headers taken
// out, up to the first page that does not parse; nothing when `pages` starts with none.
std::optional<std::string> oggPackets(std::string_view pages);

}  // namespace cratel::TagReader
