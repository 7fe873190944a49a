/*
 * Checks the text helpers against literal bytes: conversion between UTF-8, UTF-16, Windows-1255
 * and Latin-1, base64, times, numbers, graphemes and escaping for display. Strict conversions give
 * an empty optional for input they cannot represent, while lossy ones put U+FFFD in its place, and
 * the cases fix which helper does which. Inputs with a NUL byte are built with an explicit length,
 * because a plain literal would end there. The tests share nothing but the process locale, which
 * one of them changes and puts back.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "platform/text/Base64.h"
#include "platform/text/Codecs.h"
#include "platform/text/Iso8601.h"
#include "platform/text/Numbers.h"
#include "platform/text/Unicode.h"
#include "platform/text/VisibleText.h"

using namespace cratel::text;

TEST(Utf8, ValidationRejectsEveryIllFormedKind) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // C0 AF would decode to 0x2F, a slash that already has a one-byte form; ED A0 80 would give
    // U+D800, and F4 90 80 80 gives 0x110000, one past the last code point.
    const Case cases[] = {
        {"plain", true},
        {"שלום", true},
        {"\xF0\x9F\x8E\xA7", true},  // 🎧
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE2\x82", false},          // truncated
        {"\x80", false},              // lone continuation
        {"a\xFFz", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
    // One bad byte becomes one U+FFFD, written EF BF BD, and its neighbours stay.
    EXPECT_EQ(lossyUtf8("a\xFFz"), "a\xEF\xBF\xBDz");
}

TEST(Utf16, BothOrdersBomsAndBadSurrogates) {
    // The length keeps only D0 05, which low byte first is 0x05D0, the letter alef.
    EXPECT_EQ(utf16ToUtf8(std::string("\xD0\x05\x00\x00", 2), Utf16Order::LittleEndian), "א");
    EXPECT_EQ(utf16ToUtf8(std::string("\x05\xD0", 2), Utf16Order::BigEndian), "א");
    // The literal is split because an A right after \xFE would be read as another hex digit.
    EXPECT_EQ(utf16WithBomToUtf8(std::string("\xFF\xFE" "A\0", 4)), "A");
    EXPECT_EQ(utf16WithBomToUtf8(std::string("\xFE\xFF\0A", 4)), "A");
    // Without a byte order mark the order passed in decides.
    EXPECT_EQ(utf16WithBomToUtf8(std::string("\0A", 2), Utf16Order::BigEndian), "A");
    // Surrogate pair, lone high surrogate, odd trailing byte.
    EXPECT_EQ(utf16ToUtf8(std::string("\x3C\xD8\xA7\xDF", 4), Utf16Order::LittleEndian), "\xF0\x9F\x8E\xA7");
    // D83C needs a low surrogate after it. The A that follows instead is kept and not swallowed
    // with the bad unit.
    EXPECT_EQ(utf16ToUtf8(std::string("\x3C\xD8" "A\0", 4), Utf16Order::LittleEndian), "\xEF\xBF\xBD" "A");
    // The third byte is half a unit and is dropped without a replacement character.
    EXPECT_EQ(utf16ToUtf8(std::string("A\0B", 3), Utf16Order::LittleEndian), "A");
    const auto back = utf8ToUtf16("\xF0\x9F\x8E\xA7א", Utf16Order::BigEndian);
    ASSERT_TRUE(back);
    EXPECT_EQ(utf16ToUtf8(*back, Utf16Order::BigEndian), "\xF0\x9F\x8E\xA7א");
    EXPECT_FALSE(utf8ToUtf16("\xFF", Utf16Order::BigEndian));
}

TEST(Windows1255, HebrewRoundTripAndUndefinedPositions) {
    EXPECT_EQ(windows1255ToUtf8("\xF9\xEC\xE5\xED"), "שלום");
    EXPECT_EQ(latin1ToUtf8("\xF9\xEC\xE5\xED"), "ùìåí");
    EXPECT_EQ(windows1255ToUtf8("\x80\xA4\xFD\xFE"), "€₪\u200E\u200F");
    // One undefined byte fails the whole string, even after a good letter.
    for (const char undefined : {'\x81', '\x8A', '\xD9', '\xFB', '\xFF'}) {
        EXPECT_FALSE(windows1255ToUtf8(std::string("a") + undefined)) << int(static_cast<unsigned char>(undefined));
    }
    EXPECT_EQ(utf8ToWindows1255("שלום 1"), "\xF9\xEC\xE5\xED 1");
    EXPECT_FALSE(utf8ToWindows1255("é"));  // not in the code page: no substitution
    EXPECT_FALSE(utf8ToLatin1("א"));
}

TEST(Base64, RoundTripAndRejects) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\xfe", 3), "AP/+"}};
    for (const auto& [raw, encoded] : cases) {
        EXPECT_EQ(base64Encode(raw), encoded);
        EXPECT_EQ(base64Decode(encoded), raw);
    }
    // In turn: too little padding, too much, a foreign character, data after the padding, and a
    // space.
    for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm 9"}) EXPECT_FALSE(base64Decode(bad)) << bad;
}

TEST(Numbers, IgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite what the returned pointer
    // refers to.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // may not exist; the assertions hold either way
    EXPECT_EQ(formatFixed(128.5, 1), "128.5");
    EXPECT_EQ(formatShortest(0.1), "0.1");
    EXPECT_EQ(parseDouble("128.5"), 128.5);
    EXPECT_FALSE(parseDouble("128,5"));
    EXPECT_FALSE(parseInt("12a"));
    EXPECT_FALSE(parseInt(""));
    EXPECT_EQ(parseInt("-42"), -42);
    // The checks above are EXPECT and not ASSERT, so a failure still gets here and the locale does
    // not leak into later tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(iso8601(0), "1970-01-01T00:00:00Z");
    // 20804 whole days and 17705 seconds, which are 4 h 55 min 5 s.
    EXPECT_EQ(iso8601(1797483305), "2026-12-17T04:55:05Z");
}

// Fixed notation as the C library writes it, special values included.
TEST(Numbers, FixedNotationMatchesTheCLibrary) {
    const double values[] = {0.0,   -0.0,  0.05,     0.25,      128.45,       -2.5,         1e300,
                             -1e-300, -DBL_MAX, HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan("")};
    for (const double v : values) {
        for (const int decimals : {0, 1, 3}) {
            // The longest case is -DBL_MAX with three decimals: a sign, 309 digits, a point and 3
            // digits make 314 characters, so 512 is enough.
            char expected[512];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
            EXPECT_EQ(formatFixed(v, decimals), expected) << v << " with " << decimals << " decimals";
        }
    }
}

TEST(Unicode, GraphemesNormalisationAndProperties) {
    EXPECT_EQ(graphemeCount("e\u0301a"), 2u);
    // Four code points, two clusters: a flag is a pair of regional indicators, and the skin tone
    // joins the thumb.
    EXPECT_EQ(graphemeCount("🇮🇱👍🏽"), 2u);
    EXPECT_EQ(truncateGraphemes("שָׁלוֹם world", 3), "שָׁלוֹ");
    EXPECT_EQ(truncateGraphemes("abc", 0), "");
    // Bad bytes are replaced even when the limit is too high to cut anything.
    EXPECT_EQ(truncateGraphemes("ab\xFF", 10), "ab\xEF\xBF\xBD");
    EXPECT_EQ(graphemeClusters("ae\u0301").size(), 2u);
    EXPECT_EQ(nfc("e\u0301"), "é");
    EXPECT_EQ(nfd("é"), "e\u0301");
    EXPECT_TRUE(isHebrewLetter(U'ש'));
    EXPECT_FALSE(isHebrewLetter(0x05B8));  // a point is not a letter
    EXPECT_TRUE(isHebrewScript(0x05B8));
    EXPECT_TRUE(isStrongRightToLeft(U'א'));
    EXPECT_TRUE(isStrongLeftToRight(U'a'));
    EXPECT_TRUE(isDigit(U'7'));
}

TEST(VisibleText, ControlsAndReorderingCharactersShowAsEscapes) {
    struct Case {
        std::string bytes, shown;
    } cases[] = {
        {"Track One (feat. Ø) שיר.mp3", "Track One (feat. Ø) שיר.mp3"},
        {"one\ntwo\r\nthree\tfour", "one\\ntwo\\r\\nthree\\tfour"},
        {std::string("nul\0esc\x1b" "del\x7f", 12), "nul\\x00esc\\x1Bdel\\x7F"},
        {"next\u0085line", "next\\u0085line"},
        {"evil\u202Egpj.mp3", "evil\\u202Egpj.mp3"},
        {"\u2067isolate\u2069 \u202Aembed\u202C", "\\u2067isolate\\u2069 \\u202Aembed\\u202C"},
        {"line\u2028para\u2029", "line\\u2028para\\u2029"},
        {"\u200F\u05E9\u05D9\u05E8 \u200Emark\u061C", "\u200F\u05E9\u05D9\u05E8 \u200Emark\u061C"},
        {"caf\xe9", "caf\uFFFD"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visibleText(c.bytes), c.shown) << c.shown;
        EXPECT_TRUE(isValidUtf8(visibleText(c.bytes)));
    }
}
