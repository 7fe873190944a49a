#pragma once
// Reading a whole file of the program's own (a store, the index cache) through the file
// layer, with the difference between "nothing there" and "there but unusable" kept: only
// the first may be written over.
#include <cstddef>
#include <functional>
#include <string>

namespace cratel::files {

enum class ReadStatus {
    read,        // the whole file is in the buffer
    missing,     // nothing at the path (a symbolic link to nothing included)
    unreadable,  // something is there: no permission, not a regular file, too large, an I/O error
};

// Reads the regular file at `path`. For a file that is not empty, `buffer(size)` is called
// once for room for `size` bytes and may give nullptr (too large, no memory). `length` is
// the number of bytes read: fewer than `size` when the file shrank meanwhile.
ReadStatus readWhole(const std::string& path, const std::function<char*(size_t)>& buffer, size_t& length);

// The same into a string, for files of at most `maxBytes`.
ReadStatus readWhole(const std::string& path, std::string& out, size_t maxBytes = size_t{256} << 20);

}  // namespace cratel::files
