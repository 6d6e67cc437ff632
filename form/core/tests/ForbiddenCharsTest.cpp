// Forbidden characters and the code page 1251 boundary of form values.

#include <gtest/gtest.h>

#include "compiler/Cp1251.h"
#include "form/ForbiddenChars.h"

namespace {

// Each value is checked by HasForbiddenChars and corrected by CorrectFormValue. The expected
// corrections are written in UTF-8 and converted, because the correction returns code page 1251.
// The rows show that code page characters such as № and € are kept. Braces, quote and slash are
// removed, and so are characters outside the code page and malformed or replacement sequences.
TEST(ForbiddenChars, CheckAndCorrection) {
    struct ValueCase {
        const char* utf8;
        bool forbidden;
        const char* corrected;  // UTF-8
    };
    const std::vector<ValueCase> cases = {
        {"", false, ""},
        {"12", false, "12"},
        {"Громкость № 5 €", false, "Громкость № 5 €"},
        {"a/b", true, "ab"},
        {"a{b}c", true, "abc"},
        {"\"", true, ""},
        {"{}\"/", true, ""},
        {"back\\slash 'q' <b>", false, "back\\slash 'q' <b>"},
        {"日本", true, ""},
        {"ä é", true, " "},
        {"\xFF\xFE", true, ""},
        {"\xEF\xBF\xBD", true, ""},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(HasForbiddenChars(c.utf8), c.forbidden) << c.utf8;
        EXPECT_EQ(CorrectFormValue(c.utf8), Utf8ToCp1251(c.corrected)) << c.utf8;
    }
}

TEST(ForbiddenChars, PromptNamesThemInOrder) {
    // The set is exactly these four characters in this order, and the prompt quotes them in the
    // same order.
    EXPECT_EQ(FORBIDDEN_CHARS, "{}\"/");
    EXPECT_NE(ForbiddenCharsPrompt().find("Список запрещённых символов: {}\"/\n"), std::string::npos);
    EXPECT_TRUE(ForbiddenCharsPrompt().starts_with("Форма содержит недопустимые символы!"));
}

// The prompt names what will be removed, whichever rule removes it: each character once, in the
// order met, one outside code page 1251 with its code.
TEST(ForbiddenChars, PromptNamesTheCharactersThatWillBeRemoved) {
    struct Case {
        const char* name;
        std::vector<const char*> values;  // UTF-8, as read from the form
        const char* named;                // the prompt's line, empty for none
    };
    const std::vector<Case> cases = {
        {"nothing removed", {"12", "Громкость № 5 €"}, ""},
        {"a brace", {"a{b"}, "Будут удалены: «{»"},
        {"an emoji", {"ok 😀"}, "Будут удалены: «😀» (U+1F600)"},
        {"in the order met, each once, over several values", {"😀/x", "a/b{", "😀"},
         "Будут удалены: «😀» (U+1F600), «/», «{»"},
        {"an invisible character is told by its code", {"a\u200Bb"}, "Будут удалены: «\u200B» (U+200B)"},
        {"a malformed sequence", {"\xFF"}, "Будут удалены: «\uFFFD» (U+FFFD)"},
        {"a Latin letter the code page lacks", {"café"}, "Будут удалены: «é» (U+00E9)"},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> removed;
        // Removed characters are gathered over all of a case's values, so a character met in
        // several values is named once.
        for (const char* value : c.values) {
            AddRemovedChars(value, removed);
        }
        const std::string prompt = ForbiddenCharsPrompt(removed);
        EXPECT_TRUE(prompt.starts_with("Форма содержит недопустимые символы!\n\nСписок запрещённых символов: {}\"/"))
            << c.name;
        EXPECT_TRUE(prompt.ends_with("\n\nСкорректировать введённые параметры автоматически?")) << c.name;
        // With nothing removed, the prompt must equal the bare prompt, with no extra line.
        if (*c.named) {
            EXPECT_NE(prompt.find(std::string("\n\n") + c.named + "\n\n"), std::string::npos) << c.name << ": " << prompt;
        } else {
            EXPECT_EQ(prompt, ForbiddenCharsPrompt()) << c.name;
        }
    }
}

}  // namespace
