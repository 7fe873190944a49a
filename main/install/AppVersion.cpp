/*
 * The build's version text passes through one rule, so an undefined or empty
 * CRATEL_PROJECT_VERSION reads as "1.0".
 */
#include "main/install/AppVersion.h"

#ifndef CRATEL_PROJECT_VERSION
#define CRATEL_PROJECT_VERSION ""
#endif

namespace cratel::AppVersion {

std::string fromBuild(const std::string& projectVersion) { return projectVersion.empty() ? "1.0" : projectVersion; }

std::string currentVersion() { return fromBuild(CRATEL_PROJECT_VERSION); }

}  // namespace cratel::AppVersion
