// A stored shortcut written the way desktops keep theirs, and the command line
// a desktop shortcut runs.
#include <gtest/gtest.h>

#include "main/core/HotKeyCombo.h"
#include "platform/shortcuts/ShortcutText.h"

#include <glib.h>

namespace cratel::shortcuts {
namespace {

TEST(ShortcutText, PortalTriggerAndGtkAccelerator) {
    struct Case {
        uint32_t modifiers;
        const char* key;
        const char* portal;
        const char* gtk;
    };
    // The order in which modifiers are or-ed does not matter: the second row names command before
    // shift, yet both texts put shift first. One command bit is LOGO in the portal's text and
    // Super in GTK's.
    const Case cases[] = {
        {HotKeyCombo::option, "space", "ALT+space", "<Alt>space"},
        {HotKeyCombo::command | HotKeyCombo::shift, "k", "SHIFT+LOGO+k", "<Shift><Super>k"},
        {HotKeyCombo::control | HotKeyCombo::option | HotKeyCombo::shift | HotKeyCombo::command, "F13",
         "CTRL+ALT+SHIFT+LOGO+F13", "<Primary><Alt><Shift><Super>F13"},
        {0, "F13", "F13", "F13"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(portalTrigger({c.modifiers, c.key}), c.portal);
        EXPECT_EQ(gtkAccelerator({c.modifiers, c.key}), c.gtk);
    }
}

// GLib's shell parser, as GNOME reads a shortcut's command, gives back the
// words.
std::vector<std::string> parsed(const std::string& line) {
    gchar** argv = nullptr;
    std::vector<std::string> words;
    // On failure there is no array to free, so the early return leaks nothing. The text it gives
    // back matches none of the expected word lists and shows up in the failure message.
    if (!g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr)) return {"(does not parse)"};
    for (gchar** a = argv; *a; ++a) words.emplace_back(*a);
    g_strfreev(argv);
    return words;
}

TEST(ShortcutText, CommandLineQuotesEachWordAndRefusesWhatADesktopCannotHold) {
    EXPECT_EQ(commandLine({"/opt/Cratel/bin/cratel", "--toggle"}), "'/opt/Cratel/bin/cratel' '--toggle'");
    // An apostrophe cannot stand inside a single-quoted shell word, so these paths check that it
    // is carried over some other way, also twice in a row. Dollar signs, backticks and backslashes
    // must come back unexpanded.
    const std::vector<std::vector<std::string>> odd{
        {"/home/dj/My Apps/Cratel's/bin/cratel", "--toggle"},
        {"/home/דיג'יי/$HOME/`x`/\\\"q\"/cratel", "--toggle"},
        {"/home/dj/''/cratel"},
    };
    for (const auto& words : odd) {
        const auto line = commandLine(words);
        ASSERT_TRUE(line) << words[0];
        EXPECT_EQ(parsed(*line), words) << *line;
    }
    // A line feed, a byte that is not UTF-8 and a percent sign each refuse the whole command,
    // although the second word is fine.
    for (const std::string& bad :
         {std::string("/tmp/a\nb/cratel"), std::string("/tmp/\xff/cratel"), std::string("/tmp/100%/cratel")})
        EXPECT_EQ(commandLine({bad, "--toggle"}), std::nullopt) << bad;
}

}  // namespace
}  // namespace cratel::shortcuts
