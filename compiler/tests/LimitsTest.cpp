// Profiles that would hang the compile or exhaust memory stop at a bound with a
// message; deep but finite nesting compiles without exhausting the stack.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "compiler/Cp1251.h"

namespace {

// Plain suffix test; false when the text is shorter than the suffix.
bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Each A_i expands to two A_(i+1), so using A0 would yield 2^40 copies of "1". The compile must
// stop at the expansion bound, report the use at 0-1, and write no .evc file.
TEST(Limits, MacrosThatEachUseTheNextTwice) {
    std::string text = "A0";
    for (int i = 0; i < 40; ++i) {
        text += " A" + std::to_string(i) + " { A" + std::to_string(i + 1) + " A" + std::to_string(i + 1) + " }";
    }
    text += " A40 { 1 }";
    test::TempDir dir;
    test::Compiled compiled;
    test::CompileProfile(dir / "t.ev", text, compiled);
    EXPECT_FALSE(compiled.bOk);
    const std::vector<std::string> diagnostics = test::Diagnostics(compiled.messages);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_TRUE(diagnostics[0].starts_with("t.ev:0-1: Ошибка: 'A")) << diagnostics[0];
    EXPECT_TRUE(EndsWith(diagnostics[0], "': превышен допустимый объём подстановки макросов."));
    EXPECT_FALSE(test::Exists(dir / "t.evc"));
}

TEST(Limits, LongBodiesUsedManyTimes) {
    // The body holds one tag but spans 2^19 blanks, and 20 uses exceed the bound. So the bound
    // counts how much text a body spans, not how many tags it holds.
    std::string text = "B { " + std::string(1 << 19, ' ') + "1 }";
    for (int i = 0; i < 20; ++i) {
        text += " B";
    }
    test::TempDir dir;
    test::Compiled compiled;
    test::CompileProfile(dir / "t.ev", text, compiled);
    EXPECT_FALSE(compiled.bOk);
    const std::vector<std::string> diagnostics = test::Diagnostics(compiled.messages);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_TRUE(EndsWith(diagnostics[0], "Ошибка: 'B': превышен допустимый объём подстановки макросов."));
}

// f0 to f15 each include the next file twice, so f0 would pull in f16 2^16 = 65536 times. The
// diagnostic names one of the f files.
TEST(Limits, FilesThatEachIncludeTheNextTwice) {
    test::TempDir dir;
    for (int i = 0; i < 16; ++i) {
        const std::string next = "f" + std::to_string(i + 1) + ".ev";
        dir.Write("f" + std::to_string(i) + ".ev", "#F \"" + next + "\" #F \"" + next + "\"");
    }
    dir.Write("f16.ev", "1");
    test::Compiled compiled;
    test::CompileProfile(dir / "t.ev", "#F \"f0.ev\"", compiled);
    EXPECT_FALSE(compiled.bOk);
    const std::vector<std::string> diagnostics = test::Diagnostics(compiled.messages);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find(": Ошибка: превышен допустимый объём компиляции при включении файла \"f"),
              std::string::npos)
        << diagnostics[0];
}

// Each include costs what it holds, so many small files compile.
TEST(Limits, AThousandSmallIncludes) {
    test::TempDir dir;
    std::string profile;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        // File i defines M_i with body i % 200 and then writes the number i itself. Each file
        // stays small, so the thousand includes fit the bound.
        dir.Write("f" + n + ".ev", "M" + n + " { " + std::to_string(i % 200) + " } " + n);
        profile += "#F \"f" + n + ".ev\"\n";
    }
    test::Compiled compiled;
    test::CompileProfile(dir / "t.ev", profile + "M999", compiled);
    ASSERT_TRUE(compiled.bOk) << test::Diagnostics(compiled.messages).front();
    // Numbers 0 to 255 take 2 bytes and 256 to 999 take 3 (as in 81 07 and 82 2c 01), plus 2 bytes
    // for M999, whose body is 199. That gives 512 + 2232 + 2 = 2746.
    EXPECT_EQ(compiled.code.size(), 2u * 256 + 3u * 744 + 2u);
    EXPECT_EQ(test::Hex(compiled.code).substr(test::Hex(compiled.code).size() - 5), "81 C7");
}

TEST(Limits, CodeImage) {
    // The string's text alone is the whole bound, so adding its own bytes overflows. Its range
    // runs from the opening quote at offset 2 to the closing quote at 3 + CMPL_MAX_CODE_BYTES.
    const std::string text = "1 \"" + std::string(CMPL_MAX_CODE_BYTES, 'a') + "\"";
    test::TempDir dir;
    test::Compiled compiled;
    test::CompileProfile(dir / "t.ev", text, compiled);
    EXPECT_FALSE(compiled.bOk);
    EXPECT_EQ(test::Diagnostics(compiled.messages),
              (std::vector<std::string>{"t.ev:2-" + std::to_string(CMPL_MAX_CODE_BYTES + 3) +
                                        ": Ошибка: размер кода превышает 16777216 байт."}));
}

// The bound met in the middle of an expansion whose code is known: the bytes
// that fit are written, and the use is reported.
TEST(Limits, CodeImageFilledByAKnownExpansion) {
    // 25 bytes left after the string; each use of M takes 10.
    const std::string text = "M { 65536 65536 } \"" + std::string(CMPL_MAX_CODE_BYTES - 2 - 25, 'a') + "\" M M M";
    test::TempDir dir;
    test::Compiled compiled;
    test::CompileProfile(dir / "t.ev", text, compiled);
    EXPECT_FALSE(compiled.bOk);
    // The third M is the last character of the text. Two uses fill 20 of the 25 remaining bytes,
    // and the third does not fit, so the third use is reported.
    const std::string third = std::to_string(text.size() - 1);
    EXPECT_EQ(test::Diagnostics(compiled.messages),
              (std::vector<std::string>{"t.ev:" + third + "-" + third + ": Ошибка: размер кода превышает 16777216 байт."}));
}

// Builds a use of M0 and then definitions where M_i expands to M_(i+1) for i below depth. The last
// macro expands to `last`, so using M0 nests depth + 1 expansions.
std::string Chain(int depth, const std::string& last) {
    std::string text = "M0";
    for (int i = 0; i < depth; ++i) {
        text += "\nM" + std::to_string(i) + " { M" + std::to_string(i + 1) + " }";
    }
    return text + "\nM" + std::to_string(depth) + " { " + last + " }";
}

TEST(Limits, DeepChainOfMacros) {
    test::TempDir dir;
    test::Compiled deepest;
    // The deepest chain that fits: it compiles to the single number 1, written as 81 01.
    test::CompileProfile(dir / "t.ev", Chain(static_cast<int>(CMPL_MAX_EXPANSION_DEPTH) - 1, "1"), deepest);
    ASSERT_TRUE(deepest.bOk);
    EXPECT_EQ(test::Hex(deepest.code), "81 01");

    test::Compiled deeper;
    // One more level passes the bound. The use of M0 at 0-1 is reported, naming the macro that is
    // one level too deep.
    test::CompileProfile(dir / "t.ev", Chain(static_cast<int>(CMPL_MAX_EXPANSION_DEPTH), "1"), deeper);
    EXPECT_FALSE(deeper.bOk);
    EXPECT_EQ(test::Diagnostics(deeper.messages),
              (std::vector<std::string>{"t.ev:0-1: Ошибка: 'M1000': превышен допустимый объём подстановки макросов."}));
}

// The deepest chain, its lower half used first, then whole, then one level further
// down: that last use goes past the bound, however the expansions were copied.
TEST(Limits, DeepChainUsedAgainOneLevelDeeper) {
    test::TempDir dir;
    test::Compiled compiled;
    // M500 first expands the lower half of the chain, then M0 expands the whole chain. X wraps M0
    // in one more level, so only that third use may be reported.
    test::CompileProfile(dir / "t.ev",
                         "M500 " + Chain(static_cast<int>(CMPL_MAX_EXPANSION_DEPTH) - 1, "1") + "\nX { M0 } X",
                         compiled);
    EXPECT_FALSE(compiled.bOk);
    const std::vector<std::string> diagnostics = test::Diagnostics(compiled.messages);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_TRUE(EndsWith(diagnostics[0], ": Ошибка: 'M0': превышен допустимый объём подстановки макросов."))
        << diagnostics[0];
}

TEST(Limits, LongRecursionChain) {
    test::TempDir dir;
    test::Compiled compiled;
    // M500's body uses M0 again, forming a cycle. This is reported as recursion, with the whole
    // path from M0 back to M0, rather than as a depth overflow.
    test::CompileProfile(dir / "t.ev", Chain(500, "M0"), compiled);
    EXPECT_FALSE(compiled.bOk);
    const std::vector<std::string> diagnostics = test::Diagnostics(compiled.messages);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_TRUE(diagnostics[0].starts_with("t.ev:0-1: Ошибка: M0 > 'M1' > 'M2' > "));
    EXPECT_TRUE(EndsWith(diagnostics[0], " > 'M500' > 'M0': рекурсивное переопределение макросов."));
}

}  // namespace
