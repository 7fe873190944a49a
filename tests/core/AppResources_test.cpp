/*
 * Builds a throwaway directory tree that mimics an installation and a build, and checks which
 * resource folder is found for each executable directory. A match lies in share/cratel under that
 * directory or under its parent; otherwise the fallback comes back. The last test makes the same
 * check on the running test program.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "main/core/AppResources.h"
#include "support/TempDir.h"

using namespace cratel;

TEST(AppResources, FoundBesideTheExecutableBeforeTheBuildTree) {
    cratel::testing::TempDir dir;
    dir.write("installed/share/cratel/symbols/a.svg", "");
    dir.write("buildtree/share/cratel/symbols/a.svg", "");
    std::filesystem::create_directories(dir.file("installed/bin"));
    std::filesystem::create_directories(dir.file("buildtree/tests"));
    const std::string fallback = "/nowhere/share/cratel";
    // The elsewhere directory is never created and has no share/cratel near it, so it ends at the
    // fallback, as the empty path does.
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("installed/bin"), dir.file("installed/share/cratel")},    // <prefix>/bin/cratel
        {dir.file("buildtree"), dir.file("buildtree/share/cratel")},        // <build>/cratel
        {dir.file("buildtree/tests"), dir.file("buildtree/share/cratel")},  // <build>/tests/test_core
        {dir.file("elsewhere"), fallback},
        {"", fallback},
    };
    for (const auto& [exeDir, expected] : cases) EXPECT_EQ(AppResources::locate(exeDir, fallback), expected) << exeDir;
}

TEST(AppResources, TheTestProgramFindsTheBuildTreeCopy) {
    EXPECT_TRUE(std::filesystem::is_regular_file(AppResources::file("symbols/magnifyingglass.svg")))
        << AppResources::folder();
}
