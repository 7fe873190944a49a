// Desktop entry files: the two layers of escaping of an Exec line, and what is read back.
#include <gtest/gtest.h>

#include "platform/autostart/DesktopEntry.h"

namespace cratel::autostart {
namespace {

using Args = std::vector<std::string>;

// Two escapings are stacked. Inside the double quotes a backslash goes before ", $, ` and \, and
// then the file value doubles each backslash: /a\b is quoted as /a\\b and written as /a\\\\b. A
// percent sign is doubled instead, since a single one starts a field code. parseExec has to undo
// both layers.
TEST(DesktopEntry, ExecQuotesEachArgumentAndEscapesTheValue) {
    struct Case {
        std::string arg;
        std::string value;  // as written in the file
    } cases[] = {
        {"/opt/Cratel/bin/cratel", R"("/opt/Cratel/bin/cratel")"},
        {"/a b/c", R"("/a b/c")"},
        {"/a\"b", R"("/a\\"b")"},
        {"/a$b", R"("/a\\$b")"},
        {"/a`b", R"("/a\\`b")"},
        {"/a\\b", R"("/a\\\\b")"},
        {"/a%b", R"("/a%%b")"},
        {"/a'b;c&d|e<f>g*h?i#j~k(l)", R"x("/a'b;c&d|e<f>g*h?i#j~k(l)")x"},
        {"/מוזיקה/קרייטל", R"("/מוזיקה/קרייטל")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(execValue({c.arg}), c.value) << c.arg;
        EXPECT_EQ(parseExec(c.value), Args{c.arg}) << c.value;
    }
    EXPECT_EQ(execValue({"/usr/bin/env", "/a%b"}), R"("/usr/bin/env" "/a%%b")");
}

TEST(DesktopEntry, ArgumentsThatCannotBeWrittenAreRefused) {
    // The last argument needs its length of 4, or the string would end at the zero byte and be a
    // plain /a, which can be written.
    for (const std::string& arg : {std::string("/a\nb"), std::string("/a\tb"), std::string("/a\rb"),
                                   std::string("/a\x7f"), std::string("/caf\xe9"), std::string("/a\0b", 4)}) {
        EXPECT_FALSE(execValue({arg})) << arg;
        EXPECT_FALSE(entryText({.name = "Cratel", .comment = "", .icon = "", .exec = {arg}}));
    }
    EXPECT_FALSE(entryText({.name = "Cratel", .comment = "", .icon = "", .exec = {}}));
}

TEST(DesktopEntry, ExecLinesOfOtherWritersParse) {
    struct Case {
        std::string value;
        std::optional<Args> args;
    } cases[] = {
        {"cratel", Args{"cratel"}},
        {"/usr/bin/cratel %U", Args{"/usr/bin/cratel"}},
        {R"(  "/a b/cratel"   --flag  )", Args{"/a b/cratel", "--flag"}},
        {R"(/a\sb/cratel)", Args{"/a", "b/cratel"}},  // \s is a value escape: a separating space
        {R"(/a\\ b)", Args{"/a b"}},                  // a shell-style escaped space outside quotes
        {R"("/a\\xb")", Args{"/a\\xb"}},              // a backslash before an ordinary character stays
        {R"("/a" "b c" %f %%d)", Args{"/a", "b c", "%d"}},
        {R"("/a b)", std::nullopt},
        {"", Args{}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseExec(c.value), c.args) << c.value;
}

TEST(DesktopEntry, ReadsTheMainGroupAndTheDesktopsSwitches) {
    const std::string written =
        *entryText({.name = "Cratel", .comment = "x", .icon = "com.cratel.app", .exec = {"/a b/c"}});
    const ReadEntry mine = readEntry(written);
    EXPECT_EQ(mine.exec, Args{"/a b/c"});
    EXPECT_TRUE(mine.enabled);

    // Only [Desktop Entry] counts: Hidden=true under [Other] disables nothing, and an Exec in an
    // action group or with a language suffix is passed over. An entry is enabled unless a switch
    // says otherwise, so an Exec that does not parse leaves exec empty but enabled true.
    struct Case {
        std::string text;
        Args exec;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nExec=/x\nHidden=true\n", {"/x"}, false},
        {"[Desktop Entry]\nExec=/x\nX-GNOME-Autostart-enabled=false\n", {"/x"}, false},
        {"[Desktop Entry]\r\nExec = /x \r\nHidden=false\r\n", {"/x"}, true},
        {"# c\n[Desktop Action new]\nExec=/y\n[Desktop Entry]\nExec[he]=/z\nExec=/x\n", {"/x"}, true},
        {"[Other]\nExec=/x\nHidden=true\n", {}, true},
        {"[Desktop Entry]\nExec=\"/unterminated\n", {}, true},
    };
    for (const auto& c : cases) {
        const ReadEntry e = readEntry(c.text);
        EXPECT_EQ(e.exec, c.exec) << c.text;
        EXPECT_EQ(e.enabled, c.enabled) << c.text;
    }
}

}  // namespace
}  // namespace cratel::autostart
