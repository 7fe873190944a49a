#pragma once
// WAVE (RIFF) and AIFF/AIFF-C chunk walks: INFO lists, embedded ID3 tags and bit depth.
#include "main/index/TagReaderFile.h"
#include "main/index/TagReaderFlac.h"

namespace cratel::TagReader {

Found riff(const File& file, Extra& extra);
Found aiff(const File& file, Extra& extra);

}  // namespace cratel::TagReader
