/*
 * Checks the cp1251 converters and case helpers against the C library's iconv. One test compares
 * every byte from 1 to 255 except 0x98 in both directions with what iconv produces. Another shows
 * FromUtf8 turning each character the code page cannot hold, and each malformed byte, into '?'.
 * The last two repeat the case-folding and word-character checks through cp1251's own converters
 * instead of the compiler's.
 */
#include <iconv.h>

#include <gtest/gtest.h>

#include "codeeditor/Cp1251.h"

namespace {

// The C library's own converter, as an independent check of the table.
std::string SystemToUtf8(unsigned char c)
{
    // A converter is opened and closed on every call. A byte that iconv rejects yields an empty
    // string, which the caller treats as a failure.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    char in[1] = {static_cast<char>(c)};
    char out[8] = {};
    char* pIn = in;
    char* pOut = out;
    size_t nIn = 1;
    // Eight output bytes exceed what one UTF-8 character needs. After the call pOut points past
    // the written bytes, so pOut - out is the length.
    size_t nOut = sizeof(out);
    const size_t result = iconv(cd, &pIn, &nIn, &pOut, &nOut);
    iconv_close(cd);
    return result == static_cast<size_t>(-1) ? std::string() : std::string(out, pOut - out);
}

TEST(Cp1251, EveryByteConvertsLikeTheSystemConverter)
{
    // Starting at 1 leaves the NUL byte out, and byte 0x98 is skipped as well.
    for (int c = 1; c < 256; ++c) {
        if (c == 0x98) {
            continue;
        }
        const std::string byte(1, static_cast<char>(c));
        const std::string expected = SystemToUtf8(static_cast<unsigned char>(c));
        // ASSERT stops at the first byte iconv cannot convert, before an empty expectation is
        // compared.
        ASSERT_FALSE(expected.empty()) << "byte " << c;
        EXPECT_EQ(cp1251::ToUtf8(byte), expected) << "byte " << c;
        // The reverse direction proves each byte's UTF-8 form maps back to exactly that byte.
        EXPECT_EQ(cp1251::FromUtf8(expected), byte) << "byte " << c;
    }
}

TEST(Cp1251, FromUtf8ReplacesWhatTheCodePageCannotHold)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string expected;
    };
    // Each unmappable character becomes a single '?', whether it takes three or four bytes. A lead
    // byte cut off at the end gives one '?'. A stray continuation byte gives one, and the two-byte
    // overlong form gives two, one per byte.
    const std::vector<Case> cases = {
        {"Cyrillic word", "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"CJK character", "a\xE4\xB8\xAD" "b", "a?b"},
        {"emoji (four bytes)", "\xF0\x9F\x98\x80", "?"},
        {"truncated sequence", "a\xD0", "a?"},
        {"stray continuation byte", "\x80z", "?z"},
        {"overlong NUL", "\xC0\x80", "??"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1251::FromUtf8(c.utf8), c.expected) << c.name;
    }
}

TEST(Cp1251, LowerCaseFoldsBothAlphabets)
{
    struct Case {
        const char* name;
        const char* upper;
        const char* lower;
    };
    const std::vector<Case> cases = {
        {"Latin", "ABCXYZ", "abcxyz"},
        {"Russian", "АБВЭЮЯ", "абвэюя"},
        {"Yo", "Ё", "ё"},
        {"Ukrainian and Belarusian", "ЇІЄҐЎ", "їієґў"},
        {"Serbian and Macedonian", "ЂЃЉЊЌЋЏЈЅ", "ђѓљњќћџјѕ"},
        {"lower stays lower", "абв xyz ё", "абв xyz ё"},
        {"digits and signs stay", "12№«»", "12№«»"},
    };
    for (const Case& c : cases) {
        // The same cases as the Cp1251Case test, but converted with cp1251::FromUtf8 and ToUtf8
        // rather than the compiler's functions.
        std::string text = cp1251::FromUtf8(c.upper);
        cp1251::MakeLower(text);
        EXPECT_EQ(cp1251::ToUtf8(text), c.lower) << c.name;
    }
}

TEST(Cp1251, WordCharacters)
{
    const std::string words = cp1251::FromUtf8("azAZ09_ЁёАяЖ");
    for (const char c : words) {
        EXPECT_TRUE(cp1251::IsWordChar(static_cast<unsigned char>(c))) << int(static_cast<unsigned char>(c));
    }
    const std::string others = cp1251::FromUtf8(" \t=.;{}№«ЇІ");
    for (const char c : others) {
        EXPECT_FALSE(cp1251::IsWordChar(static_cast<unsigned char>(c))) << int(static_cast<unsigned char>(c));
    }
}

}  // namespace
