#include <gtest/gtest.h>

#include "main/install/AppVersion.h"
#include "platform/update/VersionNumber.h"

namespace cratel {
namespace {

TEST(AppVersion, ComesFromTheBuildAndIsOnePointZeroWithoutOne) {
    EXPECT_EQ(AppVersion::fromBuild(""), "1.0");
    EXPECT_EQ(AppVersion::fromBuild("2.3.1"), "2.3.1");
    // The update check compares it with the feed's versions: it must read as one.
    EXPECT_TRUE(update::VersionNumber::parse(AppVersion::currentVersion())) << AppVersion::currentVersion();
}

}  // namespace
}  // namespace cratel
