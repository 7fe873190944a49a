#pragma once
// Lists the audio files below one folder. Files are told apart by name first: only a
// name with an audio extension costs a stat and a path string; nothing else allocates.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/dispatch/WorkerPool.h"

namespace cratel::FolderWalk {

using Visitor = std::function<void(const std::string& path, uint8_t format, int64_t size, int64_t mtime)>;

// Calls `visit` for every audio file below `root`, in the order the folders list them,
// never entering a folder that is hidden, excluded (whole-path match), skipped by name or
// a package. The root itself is never tested; a root that is a symbolic link is followed,
// links below it are not. Only regular files (or links to them) are reported; size and
// mtime are 0 when a file vanished before it could be examined. A link whose target cannot
// be examined (gone, a loop) is not reported.
void walk(const std::string& root, const std::set<std::string, std::less<>>& excluded, const Visitor& visit);

// The same walk shared out folder by folder among the calling thread (worker 0) and up to
// `threads - 1` helpers on `helpers`; each worker reports through `visit` with its own
// number, so a visitor that keeps one list per worker needs no lock. Returns when every
// folder is read; a helper that starts later finds nothing left and never calls `visit`.
using WorkerVisitor =
    std::function<void(size_t worker, const std::string& path, uint8_t format, int64_t size, int64_t mtime)>;
void walk(const std::string& root, const std::set<std::string, std::less<>>& excluded, const WorkerVisitor& visit,
          unsigned threads, dispatch::WorkerPool& helpers);

// Folder names never entered, at any depth (case counts).
const std::unordered_set<std::string_view>& skippedDirNames();
// Folder extensions (lower case) of packages, never entered.
const std::unordered_set<std::string_view>& skippedPackageExts();

// The format of a file name with an audio extension: a name of 3 bytes or more, not
// hidden, with an extension of 2 to 5 bytes known to the format table (any case).
std::optional<uint8_t> audioFormat(std::string_view name);
// The format of a path by the extension of its last component (the text after its last
// dot, any case); none when that component starts with its only dot.
std::optional<uint8_t> pathFormat(std::string_view path);
// A folder name no walk enters: hidden, in skippedDirNames, or with a package extension.
bool skipsFolderName(std::string_view name);

}  // namespace cratel::FolderWalk
