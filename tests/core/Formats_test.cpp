#include <gtest/gtest.h>

#include <filesystem>

#include "main/core/AppPaths.h"
#include "main/core/Formats.h"
#include "support/TempDir.h"

using namespace cratel;

TEST(Formats, TableMapAndDefaults) {
    ASSERT_EQ(Formats::all().size(), 13u);
    EXPECT_EQ(Formats::extIndex().size(), 21u);  // every extension of the thirteen rows
    const std::pair<const char*, int> cases[] = {{"wave", 1}, {"alac", 4}, {"m4v", 12}, {"dff", 10}, {"mp3", 0},
                                                 {"aifc", 2}, {"MP3", -1}, {"m4b", -1}, {"mpeg", -1}, {"", -1}};
    for (const auto& [ext, index] : cases) {
        const auto found = Formats::formatForExt(ext);
        EXPECT_EQ(found ? int(*found) : -1, index) << ext;
    }
    // A zero byte is a byte like any other: no known extension hides behind one.
    using namespace std::string_view_literals;
    for (const std::string_view ext : {"\0mp3"sv, "mp3\0"sv, "\0wv"sv, "wa\0"sv, "m\0"sv})
        EXPECT_FALSE(Formats::formatForExt(ext)) << ext.size();
    EXPECT_EQ(Formats::defaultEnabled(), (std::set<std::string>{"mp3", "wav", "aiff", "flac", "m4a", "aac", "mp4"}));
}

TEST(AppPaths, SupportFolderUnderXdgDataHome) {
    cratel::testing::IsolatedHome home;
    EXPECT_EQ(AppPaths::support(), home.dataHome() + "/Cratel");
    EXPECT_TRUE(std::filesystem::is_directory(AppPaths::support()));
    // A vanished folder is made again before a file is placed in it.
    std::filesystem::remove_all(AppPaths::support());
    EXPECT_EQ(AppPaths::supportFile("index.txt"), home.dataHome() + "/Cratel/index.txt");
    EXPECT_TRUE(std::filesystem::is_directory(AppPaths::support()));
}

TEST(AppPaths, FileInTheWayKeepsTheSameLocation) {
    cratel::testing::IsolatedHome home;
    home.dir().write("data/Cratel", "not a folder");
    EXPECT_EQ(AppPaths::support(), home.dataHome() + "/Cratel");
}
