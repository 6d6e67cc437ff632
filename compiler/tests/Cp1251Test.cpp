// Code page 1251 and UTF-8.

#include <gtest/gtest.h>

#include "compiler/Cp1251.h"

namespace {

// One text in both encodings.
struct ConversionCase {
    const char* name;
    std::string cp1251;
    std::string utf8;
};

// Every entry is checked in both directions, so each pair must encode exactly the same characters.
const std::vector<ConversionCase> kConversions = {
    {"ASCII", "abc 123", "abc 123"},
    {"Cyrillic", "\xCE\xF8\xE8\xE1\xEA\xE0", "Ошибка"},
    {"Yo", "\xA8\xB8", "Ёё"},
    {"signs", "\xB9\xAB\xBB\x96\x97", "№«»–—"},
    {"euro and no-break space", "\x88\xA0", "€\xC2\xA0"},
};

TEST(Cp1251, BothDirections) {
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8);
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
        EXPECT_TRUE(IsValidUtf8(Cp1251ToUtf8(c.cp1251)));
    }
}

TEST(Cp1251, EveryByteSurvivesTheRoundTripExceptTheUnassignedOne) {
    // The loop starts at 1, so the NUL byte is never tried. 0x98 is the one byte expected back as
    // '?'.
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(byte)), b == 0x98 ? "?" : byte) << b;
    }
}

TEST(Cp1251, WhatTheCodePageLacks) {
    EXPECT_EQ(Utf8ToCp1251("日本 ä"), "?? ?");
    EXPECT_EQ(Utf8ToCp1251("\xFF\xC3"), "??");
    EXPECT_FALSE(IsValidUtf8("\xCE\xF8"));
    // C0 80 is an overlong form and EF BF BD is U+FFFD, so only the latter is valid UTF-8.
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD"));
}

TEST(Cp1251, LiteralsAreConvertedWhileCompiling) {
    constexpr std::string_view text = "Ошибка: ёж"_cp1251;
    static_assert(text.size() == 10);
    EXPECT_EQ(text, "\xCE\xF8\xE8\xE1\xEA\xE0: \xB8\xE6");
}

}  // namespace
