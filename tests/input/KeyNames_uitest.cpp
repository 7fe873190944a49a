// Key names and codes as the shortcut shows and stores them, and their mapping onto an X
// keyboard through XKB position names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/input/HotKeyManager.h"
#include "platform/x11/Keymap.h"
#include "platform/x11/VirtualKeys.h"

namespace cratel {
namespace {

// Checks the steps by which a key press becomes a shortcut that can be stored and shown.
// x11::Keymap turns an X key code into a position name and that name into a stored code, and
// HotKeyManager turns the stored code and the typed characters into the text shown. Modifiers go a
// similar way, from X state to flags to the compact bits of a combo, and back to an X mask. The
// tests share no state and mostly run tables of inputs, so a new rule usually means a new row.
TEST(KeyName, SpecialNameThenCharactersThenCode) {
    struct Case {
        uint32_t code;
        std::string characters;
        std::string name;
    } cases[] = {
        {96, "", "F5"},           {105, "", "F13"},        {49, " ", "Space"},  // the table wins
        {53, "\x1b", "⎋"},        {40, "k", "K"},          {40, "K", "K"},
        {0x12, "!", "!"},         {0x0E, "é", "É"},        {40, "ל", "ל"},     // any script
        {0x10000 + 107, "", "#65643"}, {0x3F, "", "#63"},
    };
    // Three sources are tried in order: the table of special names, then the characters in upper
    // case, then "#" and the code in decimal. So code 49 gives "Space" although its character is a
    // blank, and 0x10000 + 107 without characters gives "#65643". Letters of a script without case
    // stay as they are.
    for (const auto& c : cases)
        EXPECT_EQ(HotKeyManager::keyName(c.code, c.characters), c.name) << c.code << " " << c.characters;
}

TEST(KeyName, FunctionKeysAreTheTableRowsNamedF) {
    for (int code : {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90})
        EXPECT_TRUE(HotKeyManager::isFunctionKey(code)) << code;
    // A code carrying the 0x10000 offset is no function key, whatever X key lies under it, and a
    // negative code must be answered too.
    for (int code : {49, 53, 36, 123, 0, 40, 0x10000 + 191, -1}) EXPECT_FALSE(HotKeyManager::isFunctionKey(code)) << code;
    // Adding or removing a special name fails here until the count is changed with it.
    EXPECT_EQ(HotKeyManager::specialKeyNames().size(), 34u);
}

TEST(ModifierBits, EachModifierHasItsBitAndOtherFlagsAreIgnored) {
    const uint64_t capsLock = 0x10000, numericPad = 0x200000, function = 0x800000, deviceBits = 0x2F;
    struct Case {
        uint64_t flags;
        uint32_t bits;
    } cases[] = {
        {0, 0},
        {HotKeyCombo::commandFlag, 0x100},
        {HotKeyCombo::shiftFlag, 0x200},
        {HotKeyCombo::optionFlag, 0x800},
        {HotKeyCombo::controlFlag, 0x1000},
        {HotKeyCombo::shiftFlag | HotKeyCombo::optionFlag, 0xA00},
        {0x1E0000 | capsLock | numericPad | function | deviceBits, 0x1B00},
        {capsLock | numericPad | function | deviceBits, 0},
    };
    // The bits add up: shift and option give 0x200 + 0x800 = 0xA00, and all four modifiers give
    // 0x1B00 whatever other flags are set.
    for (const auto& c : cases) EXPECT_EQ(HotKeyManager::modifierBits(c.flags), c.bits) << std::hex << c.flags;
}

TEST(VirtualKeys, EveryCodeAndPositionNameMapOneToOne) {
    int named = 0;
    for (uint32_t code = 0; code < 0x80; ++code) {
        const auto name = x11::nameForVirtualKeyCode(code);
        // Gaps in the code range are allowed; only codes with a name have to map back to
        // themselves. Two codes sharing one name would fail, since the name can return just one of
        // them.
        if (!name) continue;
        ++named;
        EXPECT_EQ(x11::virtualKeyCodeForName(*name), code) << *name;
    }
    // Without this a lookup that named nothing would pass the loop.
    EXPECT_GT(named, 100);
    const std::pair<uint32_t, const char*> known[] = {{49, "SPCE"}, {40, "AC08"}, {0, "AC01"}, {53, "ESC"},
                                                      {36, "RTRN"}, {105, "FK13"}, {90, "FK20"}, {122, "FK01"},
                                                      {55, "LWIN"}, {58, "LALT"}, {114, "INS"}, {10, "LSGT"}};
    for (const auto& [code, name] : known) EXPECT_EQ(x11::nameForVirtualKeyCode(code), name) << code;
    // Names match by exact case, so "spce" finds nothing although "SPCE" does.
    for (const char* unknown : {"PRSC", "SCLK", "PAUS", "", "spce"}) EXPECT_FALSE(x11::virtualKeyCodeForName(unknown)) << unknown;
    EXPECT_FALSE(x11::nameForVirtualKeyCode(0x3F));  // the Fn key reaches no program
}

// A keyboard without F13 and with Super on Mod3, as a user's own modifier mapping may have it.
x11::Keymap smallKeyboard() {
    x11::Keymap map;
    map.names[65] = "SPCE";
    map.names[45] = "AC08";
    // A key that has a position name but no stored code, for the fallback to 0x10000 plus the X
    // key code.
    map.names[107] = "PRSC";
    map.names[64] = "LALT";
    // 1 << 5 is 32, the mask of Mod3. Super is usually on Mod4 (64), so code that assumed Mod4
    // would fail with this map.
    map.commandMask = 1u << 5;
    return map;
}

TEST(Keymap, StoredCodesFindTheirKeysByPosition) {
    const auto map = smallKeyboard();
    EXPECT_EQ(map.keycode(49), 65);
    EXPECT_EQ(map.keycode(40), 45);
    EXPECT_EQ(map.keycode(58), 64);
    EXPECT_FALSE(map.keycode(105)) << "F13 is not on this keyboard";
    EXPECT_FALSE(map.keycode(0x3F)) << "no position for Fn";
    EXPECT_EQ(map.virtualKeyCode(65), 49u);
    EXPECT_EQ(map.virtualKeyCode(107), 0x10000u + 107) << "a key with no stored code keeps its own";
    EXPECT_EQ(map.keycode(0x10000 + 107), 107);
    EXPECT_EQ(map.virtualKeyCode(200), 0x10000u + 200) << "an unnamed key";
    // X key codes end at 255, so 300 is refused just as 3 is below the first one.
    EXPECT_FALSE(map.keycode(0x10000 + 300));
    EXPECT_FALSE(map.keycode(0x10000 + 3)) << "X key codes start at 8";
}

TEST(Keymap, ModifierBitsFollowTheKeyboardsModifierMapping) {
    const auto map = smallKeyboard();
    const unsigned shift = 1, control = 4, mod1 = 8, mod3 = 32;
    struct Case {
        uint32_t bits;
        unsigned x;
    } cases[] = {{0, 0}, {0x100, mod3}, {0x200, shift}, {0x800, mod1}, {0x1000, control}, {0x1B00, shift | control | mod1 | mod3}};
    for (const auto& c : cases) {
        EXPECT_EQ(map.xModifiers(c.bits), c.x) << std::hex << c.bits;
        // The way back: the X mask becomes flags, and those become the same bits. For 0x1B00 the
        // mask is 1 + 4 + 8 + 32 = 45.
        EXPECT_EQ(HotKeyManager::modifierBits(map.flagsOfState(c.x)), c.bits) << std::hex << c.x;
    }
    // 64 is Mod4, which counts for nothing here because this map has its command key on Mod3.
    EXPECT_EQ(map.flagsOfState(2 | 16 | 64 | 128), 0u) << "Lock, Num Lock and the other modifiers are no shortcut modifiers";
}

}  // namespace
}  // namespace cratel
