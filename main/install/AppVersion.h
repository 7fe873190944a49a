#pragma once
// The program's version text, shown in the what's-new window, the panel's footer and the tray
// menu, compared with the update feed and recorded at every start.
#include <string>

namespace cratel::AppVersion {

// The build's project version; "1.0" when the build gives none.
std::string currentVersion();
// The rule behind currentVersion() for a given build value.
std::string fromBuild(const std::string& projectVersion);

}  // namespace cratel::AppVersion
