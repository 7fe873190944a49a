#include <gtest/gtest.h>

#include <filesystem>

#include "platform/defaults/Defaults.h"
#include "support/TempDir.h"

using namespace cratel;

TEST(Defaults, KeepsTypesAcrossReloads) {
    cratel::testing::TempDir dir;
    const std::string path = dir.file("sub/defaults.json");
    {
        Defaults d(path);
        d.set("list", std::vector<std::string>{"a", "b"});
        d.set("flag", true);
        d.set("count", 3);
        d.set("ratio", 0.5);
        d.setData("blob", std::string("\0\xff\x01", 3));
    }
    Defaults d(path);
    EXPECT_EQ(d.stringList("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.asBool("flag"), true);
    EXPECT_EQ(d.asInt("count"), 3);
    EXPECT_EQ(d.asDouble("ratio"), 0.5);
    EXPECT_EQ(d.asInt("ratio"), std::nullopt);
    EXPECT_EQ(d.data("blob"), std::string("\0\xff\x01", 3));
    EXPECT_EQ(d.data("list"), std::nullopt);
    d.remove("flag");
    EXPECT_FALSE(Defaults(path).has("flag"));
}

TEST(Defaults, CorruptFileIsMovedAsideNotOverwritten) {
    cratel::testing::TempDir dir;
    const std::string path = dir.write("defaults.json", "{\"maxResults\": 20,");
    Defaults d(path);
    EXPECT_FALSE(d.has("maxResults"));
    d.set("maxResults", 30);
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        if (e.path().filename().string().rfind("defaults.json.corrupt-", 0) == 0) {
            ++aside;
            EXPECT_EQ(dir.read(e.path().filename().string()), "{\"maxResults\": 20,");
        }
    }
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(Defaults(path).asInt("maxResults"), 30);
}

TEST(Defaults, InvalidUtf8TextDoesNotBlockSaving) {
    cratel::testing::TempDir dir;
    const std::string path = dir.file("defaults.json");
    Defaults d(path);
    d.set("folders", std::vector<std::string>{"/ok", "/bad\xff"});
    d.set("later", 1);
    EXPECT_EQ(Defaults(path).asInt("later"), 1);
}

TEST(Defaults, OtherDomainIsReadOnly) {
    cratel::testing::IsolatedHome home;
    auto serato = Defaults::domain("com.serato.seratodj");
    EXPECT_FALSE(serato->has("display_online_view_mode"));
    serato->set("x", 1);
    EXPECT_FALSE(std::filesystem::exists(home.configHome() + "/com.serato.seratodj.json"));
}
