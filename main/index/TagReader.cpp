#include "main/index/TagReader.h"

namespace cratel::TagReader {

// Placeholder until the container readers land: no tags, no quality.
Result read(const std::string&) { return {}; }

}  // namespace cratel::TagReader
