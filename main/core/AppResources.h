#pragma once
// The files the program ships beside its code (symbol images, the application icon, texts):
// <prefix>/share/cratel when installed, <build>/share/cratel in the build tree.
#include <string>

namespace cratel::AppResources {

// The first of <exe dir>/../share/cratel and <exe dir>/share/cratel that is a folder, else the
// build tree's copy; the same path for the whole run.
const std::string& folder();
// folder() + "/" + relative.
std::string file(const std::string& relative);
// The rule behind folder(), for a given executable folder and build-tree copy.
std::string locate(const std::string& exeDir, const std::string& buildTreeFolder);

}  // namespace cratel::AppResources
