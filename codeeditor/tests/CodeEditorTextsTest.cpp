// The code editor's texts: the root label, the message lines and the elapsed-time rule.

#include <gtest/gtest.h>

#include "codeeditor/CodeEditorTexts.h"

namespace {

TEST(CodeEditorTexts, RootLabelNamesTheProfileWithoutFolderAndExtension)
{
    EXPECT_EQ(RootLabel(""), "Профиль (без названия)");
    EXPECT_EQ(RootLabel("/home/u/profiles/device.ev"), "Профиль: device");
    EXPECT_EQ(RootLabel("/home/u/my profiles/Склад 2.ev"), "Профиль: Склад 2");
    EXPECT_EQ(RootLabel("/home/u/p/noext"), "Профиль: noext");
}

TEST(CodeEditorTexts, MessageLinesShowTheTimeSinceTheFirstMessage)
{
    struct Case {
        uint32_t nTime;
        uint32_t nBase;
        const char* expected;
    };
    const Case cases[] = {
        {1000, 1000, "00.000> text"},
        {2234, 1000, "01.234> text"},
        {1000 + 12005, 1000, "12.005> text"},
        {5, 0xFFFFFFFFu - 994, "01.000> text"},  // the tick count wrapped in between
    };
    for (const Case& c : cases) {
        CompilerMessage message;
        message.strText = "text";
        message.dwTime = c.nTime;
        EXPECT_EQ(MessageLine(message, c.nBase), c.expected) << c.nTime;
    }
}

TEST(CodeEditorTexts, ElapsedTimeSurvivesTheWrapOfTheTickCount)
{
    EXPECT_FALSE(HasElapsed(4000, 1000, 3000));
    EXPECT_TRUE(HasElapsed(4001, 1000, 3000));
    // "now > last + 3000" would never hold here: last + 3000 wraps to a small number.
    EXPECT_FALSE(HasElapsed(0xFFFFFF00u, 0xFFFFFF00u - 10, 3000));
    EXPECT_TRUE(HasElapsed(3000, 0xFFFFFF00u, 3000));
    EXPECT_FALSE(HasElapsed(100, 0xFFFFFF00u, 3000));
}

TEST(CodeEditorTexts, IncludedFileBoxNamesTheFile)
{
    EXPECT_EQ(IncludedFileMessage("/p/common.ev"),
              "Ошибка находится в подключаемом файле и не может быть отображена.\r\nИмя файла: \"/p/common.ev\"");
}

}  // namespace
