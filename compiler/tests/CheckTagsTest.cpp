// The structural checks every file's tags must pass.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "compiler/Cp1251.h"

namespace {

// A text and the messages of its structural checks.
struct CheckCase {
    const char* name;
    const char* text;  // UTF-8
    std::vector<std::string> messages;  // as test::Diagnostics writes them
};

// Each range gives the first and last byte offsets of the flagged tags, counted from zero and both
// inclusive. In "a \"bc" the open string runs from 2 to 4, and in "A { x: }" the declaration spans
// x at 4 and the colon at 5.
const std::vector<CheckCase> kCheckCases = {
    {"clean text", "/*! d */ A /* c */ { x } l /* c */ : A l", {}},
    {"unclosed string", "a \"bc", {"t.ev:2-4: Ошибка: отсутствует закрывающая кавычка."}},
    {"lone quote at the end", "a \"", {"t.ev:2-2: Ошибка: отсутствует закрывающая кавычка."}},
    {"only the first unclosed string, before unknown characters", "; \"a", {"t.ev:2-3: Ошибка: отсутствует закрывающая кавычка."}},
    {"every unknown character", "a ; b .", {"t.ev:2-2: Ошибка: неизвестный символ", "t.ev:6-6: Ошибка: неизвестный символ"}},
    {"nested brace reported at the first", "A { { } }", {"t.ev:2-2: Ошибка: отсутствует парная скобка."}},
    {"close without open", "A }", {"t.ev:2-2: Ошибка: отсутствует парная скобка."}},
    {"open at the end", "A { x", {"t.ev:2-2: Ошибка: отсутствует парная скобка."}},
    {"definition after a number", "5 { x }", {"t.ev:2-6: Ошибка: неверное имя при определении макроса."}},
    {"definition without a name", "{ x }", {"t.ev:0-4: Ошибка: неверное имя при определении макроса."}},
    {"declaration after a number", "5 :", {"t.ev:2-2: Ошибка: неверное имя в объявлении ссылки."}},
    {"declaration in a body", "A { x: }", {"t.ev:4-5: Ошибка: объявление ссылок в определении макросов запрещено."}},
    {"declaration with a comment in a body", "A { x /**/: }", {"t.ev:6-10: Ошибка: объявление ссылок в определении макросов запрещено."}},
    {"include in a body", "A { #F \"a.ev\" }", {"t.ev:4-5: Ошибка: не допускается переопределение директивы #F."}},
    {"group in a body", "A { ##G \"g\" }", {"t.ev:4-6: Ошибка: не допускается переопределение директивы ##G."}},
    {"colons in bodies are checked before directives", "A { #F \"a\" } B { x: }", {"t.ev:17-18: Ошибка: объявление ссылок в определении макросов запрещено."}},
};

TEST(CheckTags, Cases) {
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.name);
        TagList tags;
        // The text is converted to code page 1251 first, the encoding the profiles are held in.
        cmpl_StringToTags(Utf8ToCp1251(c.text), tags);
        MessageList messages;
        const bool passed = cmpl_CheckTags(tags, "/p/t.ev", messages);
        // A file passes exactly when it draws no message, so every case that expects a message
        // also expects failure.
        EXPECT_EQ(passed, c.messages.empty());
        EXPECT_EQ(test::Diagnostics(messages), c.messages);
    }
}

TEST(CheckTags, MessagesCarryTheFileAndCodePage1251) {
    TagList tags;
    cmpl_StringToTags(";", tags);
    MessageList messages;
    ASSERT_FALSE(cmpl_CheckTags(tags, "/p/t.ev", messages));
    ASSERT_EQ(messages.size(), 1u);
    // The message keeps the full path it was given, while the case table, through
    // test::Diagnostics, shows only t.ev.
    EXPECT_EQ(messages[0].strFile, "/p/t.ev");
    // "Ошибка: неизвестный символ" in code page 1251.
    EXPECT_EQ(messages[0].strText,
              "\xCE\xF8\xE8\xE1\xEA\xE0: \xED\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xFB\xE9 "
              "\xF1\xE8\xEC\xE2\xEE\xEB");
}

}  // namespace
