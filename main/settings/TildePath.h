#pragma once
// A path as the user reads it: the home folder at its start written as "~".
#include <string>

namespace cratel {

// "~" for the home folder itself, "~/rest" for a path inside it, any other path unchanged.
std::string abbreviatingTilde(const std::string& path, const std::string& home);
std::string abbreviatingTilde(const std::string& path);  // the user's home folder
// The path as a window shows it: abbreviated, its control characters written visibly.
std::string shownPath(const std::string& path);

}  // namespace cratel
