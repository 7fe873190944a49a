#pragma once
// FLAC metadata blocks and the Vorbis comment list that FLAC and Ogg share.
#include <cstdint>
#include <string_view>

#include "main/index/TagReaderFile.h"

namespace cratel::TagReader {

struct Found {
    Texts texts;
    int bits = 0;  // bits per sample; 0 when unknown
};

// `start` is where "fLaC" stands: 0, or the end of a leading ID3v2 tag.
Found flac(const File& file, int64_t start, Extra& extra);

// A Vorbis comment list (vendor string first) that begins at `pos` of `bytes`. `ranOut`, when
// given, is set when the list ran past the end of the bytes.
Texts vorbis(std::string_view bytes, size_t pos, Extra& extra, bool* ranOut = nullptr);

}  // namespace cratel::TagReader
