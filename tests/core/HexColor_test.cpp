/*
 * Checks the conversion between colour text and three channel fractions from 0 to 1: reading
 * first, then writing, then a round trip through both.
 */
#include <gtest/gtest.h>

#include "main/core/HexColor.h"

using cratel::HexColor;

TEST(HexColor, ReadsOnlyNumberSignAndSixHexDigits) {
    // Each channel is its byte divided by 255: 0x1A is 26, so the first is 26 / 255, about 0.102.
    const HexColor cyan{0x1A / 255.0, 0xD9 / 255.0, 0xF2 / 255.0};
    const std::pair<const char*, std::optional<HexColor>> cases[] = {
        {"#1AD9F2", cyan},
        {"#1ad9f2", cyan},
        {"#000000", HexColor{0, 0, 0}},
        {"#FFFFFF", HexColor{1, 1, 1}},
        {"1AD9F2", std::nullopt},
        {"#1AD9F", std::nullopt},
        {"#1AD9F2FF", std::nullopt},
        {"#GGGGGG", std::nullopt},
        {"#1AD9FG", std::nullopt},
        {"#+1AD9F", std::nullopt},
        {"#-1AD9F", std::nullopt},
        {"#0x1AD9", std::nullopt},
        {"# 1AD9F", std::nullopt},
        {"x1AD9F2", std::nullopt},
        {"dark", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(HexColor::fromHex(text), expected) << text;
}

TEST(HexColor, WritesUpperCaseRoundingHalvesUp) {
    // The 0.5 in the second row must become 01; rounding halves to even would give 00. In the last
    // row -0.2 is held at 00, 1.3 at FF, and 0.5 gives 127.5, which rounds to 128, or 80 in hex.
    const std::pair<HexColor, const char*> cases[] = {
        {{0.1, 0.85, 0.95}, "#1AD9F2"},          // 25.5, 216.75, 242.25
        {{0.5 / 255, 1.5 / 255, 2.49 / 255}, "#010202"},
        {{0, 0, 0}, "#000000"},
        {{1, 1, 1}, "#FFFFFF"},
        {{-0.2, 1.3, 0.5}, "#00FF80"},           // out of range stays a valid colour text
    };
    for (const auto& [color, text] : cases) EXPECT_EQ(color.hexString(), text);
    for (const char* text : {"#00FF80", "#1AD9F2", "#7F7F7F", "#ABCDEF"})
        EXPECT_EQ(HexColor::fromHex(text)->hexString(), text);
    EXPECT_EQ(HexColor::fromHex("#abcdef")->hexString(), "#ABCDEF");
}
