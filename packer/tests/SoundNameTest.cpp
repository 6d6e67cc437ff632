// Code page 1251 names: conversion both ways and the name rules.

#include <gtest/gtest.h>
#include <iconv.h>

#include "packer/SoundName.h"

namespace {

// The system's converter, to check the built-in table against.
std::string IconvToUtf8(const std::string& cp1251)
{
    // iconv_open signals failure with (iconv_t)-1. Returning a marker string instead lets the
    // comparison fail with a readable value.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "no converter";
    std::string in = cp1251;
    // Four output bytes per input byte is room enough. Each code page byte becomes one character,
    // and such a character takes at most three UTF-8 bytes.
    std::string out(in.size() * 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    // iconv advances both pointers and lowers both counters, so outLeft is the unused room that
    // the resize below trims off. One Cyrillic byte fills 2 of the 4 bytes, which leaves outLeft
    // at 2 and gives a 2-byte result.
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1))
        return "unconvertible";
    out.resize(out.size() - outLeft);
    return out;
}

TEST(SoundName, TableMatchesTheSystemConverter)
{
    for (int byte = 1; byte < 256; ++byte) {
        // The test below shows this byte read as the replacement character, which converts back to
        // "?". Neither comparison can hold for it.
        if (byte == 0x98)
            continue;
        SCOPED_TRACE(byte);
        const std::string one(1, static_cast<char>(byte));
        const std::string utf8 = Utf8FromCp1251(one);
        EXPECT_EQ(utf8, IconvToUtf8(one));
        // Converting back must give the single byte again, so the table is checked in both
        // directions.
        EXPECT_EQ(Cp1251FromUtf8(utf8), one);
    }
}

// Each malformed byte becomes its own "?": the lone lead byte gives two marks for two bytes, and
// the surrogate half gives three. A well-formed four-byte character beyond the basic plane gives
// just one.
TEST(SoundName, ConversionToCp1251)
{
    const struct {
        const char* name;
        std::string utf8;
        std::string cp1251;
    } cases[] = {
        {"ASCII unchanged", "door bell 1", "door bell 1"},
        {"Cyrillic", "\xD0\x81\xD1\x91\xD0\xB6", "\xA8\xB8\xE6"},
        {"euro sign", "\xE2\x82\xAC", "\x88"},
        {"Latin letter without a code", "\xC3\xB1", "?"},
        {"character beyond the basic plane", "a\xF0\x9F\x94\x94" "b", "a?b"},
        {"replacement character", "\xEF\xBF\xBD", "?"},
        {"stray continuation byte", "a\x80" "b", "a?b"},
        {"lone lead byte at the end", "a\xE2\x82", "a??"},
        {"overlong encoding", "\xC0\xAE", "??"},
        {"surrogate half", "\xED\xA0\x80", "???"},
        {"invalid byte", "\xFF", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cp1251FromUtf8(c.utf8), c.cp1251);
    }
}

TEST(SoundName, UnassignedByteShowsAsReplacement)
{
    EXPECT_EQ(Utf8FromCp1251("a\x98"), "a\xEF\xBF\xBD");
}

TEST(SoundName, TypedNamesKeepTwentyBytes)
{
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"short", "bell", "bell"},
        {"dots stay in typed names", "door.bell", "door.bell"},
        {"exactly 20", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
        {"longer than 20", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SoundNameFromText(c.text), c.expected);
    }
    // The 42 UTF-8 bytes become 21 name bytes, and the expected 20 shows the limit is counted
    // after conversion, not on the typed bytes.
    std::string cyrillic;
    for (int i = 0; i < 21; ++i)
        cyrillic += "\xD1\x8F";  // я, two bytes in UTF-8, one in the name
    EXPECT_EQ(SoundNameFromText(cyrillic), std::string(20, '\xFF'));
}

}  // namespace
