// Forbidden characters and the code page 1251 boundary of form values.

#include <gtest/gtest.h>

#include "compiler/Cp1251.h"
#include "form/ForbiddenChars.h"

namespace {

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
    EXPECT_EQ(FORBIDDEN_CHARS, "{}\"/");
    EXPECT_NE(ForbiddenCharsPrompt().find("Список запрещённых символов: {}\"/\n"), std::string::npos);
    EXPECT_TRUE(ForbiddenCharsPrompt().starts_with("Форма содержит недопустимые символы!"));
}

}  // namespace
