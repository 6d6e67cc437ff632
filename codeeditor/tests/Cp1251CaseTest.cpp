/*
 * Checks the code page 1251 case helpers. Each case is written in UTF-8, turned into code page
 * bytes with Utf8ToCp1251, folded in place by cp1251::MakeLower and turned back with Cp1251ToUtf8,
 * so a failure can also come from either converter.
 */
#include <vector>

#include <gtest/gtest.h>

#include "codeeditor/Cp1251Case.h"
#include "compiler/Cp1251.h"

namespace {

TEST(Cp1251Case, LowerCaseFoldsBothAlphabets)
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
        // MakeLower works on code page bytes, so the UTF-8 literal is converted first, and the
        // result is converted back so the expectation can stay a UTF-8 literal.
        std::string text = Utf8ToCp1251(c.upper);
        cp1251::MakeLower(text);
        EXPECT_EQ(Cp1251ToUtf8(text), c.lower) << c.name;
    }
}

TEST(Cp1251Case, WordCharacters)
{
    // Each byte is streamed as a number, so a failing expectation names the byte.
    for (const char c : Utf8ToCp1251("azAZ09_ЁёАяЖ")) {
        EXPECT_TRUE(cp1251::IsWordChar(static_cast<unsigned char>(c))) << int(static_cast<unsigned char>(c));
    }
    // Ї and І are not word characters here, although MakeLower folds them in the test above.
    for (const char c : Utf8ToCp1251(" \t=.;{}№«ЇІ")) {
        EXPECT_FALSE(cp1251::IsWordChar(static_cast<unsigned char>(c))) << int(static_cast<unsigned char>(c));
    }
}

}  // namespace
