// The help pane's fragments: macro, group and directive helps, and the help under the caret.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codeeditor/HelpText.h"
#include "compiler/Cp1251.h"

namespace {

// Fragments are built and compared in code page 1251, so every expected Cyrillic literal is
// converted first.
std::string Cp(const char* utf8)
{
    return Utf8ToCp1251(utf8);
}

// MacroHelp adds the current-file note only when a macro's file equals this path.
const std::string kProfile = "/home/user/profiles/dev.ev";

// The third record field is left empty, as in every DefineMacro call here.
MacroRecord Macro(const char* name, const std::string& body, const std::string& file,
                  const std::string& description = "")
{
    return MacroRecord{name, body, "", file, description};
}

// Each expectation is the whole fragment, byte for byte. The body's spaces survive inside the
// braces, as in "{ 5 }", and the current-file note appears only when the macro's file is kProfile.
TEST(HelpText, MacroHelp)
{
    struct Case {
        const char* name;
        MacroRecord macro;
        std::string help;
    };
    // The name, body, file name and title are escaped as text, covering &, <, >, double quotes and
    // apostrophe, while the href percent-encodes the folder. The description is inserted
    // unchanged. A UTF-8 path shows in code page letters in the title and link text but stays
    // percent-encoded UTF-8 in the href. A bare file name gives an empty href.
    const std::vector<Case> cases = {
        {"defined in the profile itself, with a description",
         Macro("VOLUME", " 5 ", kProfile, Cp("Громкость <i>звука</i>")),
         Cp("Макрос <b>VOLUME</b><br><br>Громкость <i>звука</i><br><br>Определён в файле:<br>"
            "<a href=\"file:///home/user/profiles/\" target=_blank title=\"/home/user/profiles/dev.ev\">dev.ev</a>"
            " (текущий файл)<br><br>Определение макроса: <pre>{ 5 }</pre>")},
        {"defined in an included file, no description",
         Macro("BEEP", "1", "/home/user/common/common.ev"),
         Cp("Макрос <b>BEEP</b><br><br>Определён в файле:<br>"
            "<a href=\"file:///home/user/common/\" target=_blank title=\"/home/user/common/common.ev\">common.ev</a>"
            "<br><br>Определение макроса: <pre>{1}</pre>")},
        {"body, name and path are text; the description stays markup",
         Macro("A&B", "a<b \"x\" </pre><script>x()</script>", "/tmp/a \"<b>\"/d&'.ev", "<u>u</u>"),
         Cp("Макрос <b>A&amp;B</b><br><br><u>u</u><br><br>Определён в файле:<br>"
            "<a href=\"file:///tmp/a%20%22%3Cb%3E%22/\" target=_blank title=\"/tmp/a &quot;&lt;b&gt;&quot;/d&amp;&#39;.ev\">"
            "d&amp;&#39;.ev</a><br><br>Определение макроса: <pre>{a&lt;b &quot;x&quot; &lt;/pre&gt;"
            "&lt;script&gt;x()&lt;/script&gt;}</pre>")},
        {"a UTF-8 path shows in the page's code page and links percent-encoded",
         Macro("M", "", "/home/\xD0\xAF/\xD1\x84.ev"),
         Cp("Макрос <b>M</b><br><br>Определён в файле:<br>"
            "<a href=\"file:///home/%D0%AF/\" target=_blank title=\"/home/Я/ф.ev\">ф.ev</a>"
            "<br><br>Определение макроса: <pre>{}</pre>")},
        {"a file without a folder links nowhere",
         Macro("M", "1", "dev.ev"),
         Cp("Макрос <b>M</b><br><br>Определён в файле:<br><a href=\"\" target=_blank title=\"dev.ev\">dev.ev</a>"
            "<br><br>Определение макроса: <pre>{1}</pre>")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacroHelp(c.macro, kProfile), c.help) << c.name;
    }
}

// An empty name yields the ungrouped text. A known group shows its bold, escaped name and its
// description as markup. A name with no record still gets the header, followed by an empty
// description.
TEST(HelpText, GroupAndFixedHelps)
{
    GroupTable groups;
    groups.AddGroup(Cp("Звук"), Cp("Настройки <b>звука</b>"));
    groups.AddGroup("a<b", "");
    EXPECT_EQ(GroupHelp("", groups), Cp("Макросы не принадлежащие ни одной из групп"));
    EXPECT_EQ(GroupHelp(Cp("Звук"), groups), Cp("Группа макросов <b>Звук</b><br><br>Настройки <b>звука</b>"));
    EXPECT_EQ(GroupHelp("a<b", groups), Cp("Группа макросов <b>a&lt;b</b><br><br>"));
    EXPECT_EQ(GroupHelp(Cp("Нет"), groups), Cp("Группа макросов <b>Нет</b><br><br>"))
        << "a group without a record has an empty description";

    EXPECT_EQ(NoHelpText(), Cp("Справка по элементу отсутствует"));
    EXPECT_EQ(FileDirectiveHelp(), Cp("Директива <b>#F</b><br><br>Описание: стандартная директива подключения "
                                      "файла.<br><br>Синтаксис: #F <i>\"имя файла\"</i><br>"));
    EXPECT_EQ(GroupDirectiveHelp(), Cp("Директива <b>##G</b><br><br>Описание: стандартная директива для "
                                       "объединения макросов в группы.<br><br>Синтаксис: ##G <i>\"имя "
                                       "группы\"</i><br>"));
}

TEST(HelpText, HelpUnderTheCaret)
{
    // One source covering every tag kind the caret can land on: directives in both letter cases, a
    // definition, uses joined by '+', an unknown name, a number, a comment and a string.
    const std::string text = "#F \"common.ev\"\n##G \"g\"\nVOL { 5 }\nBEEP{1}\n#S 1 VOL+BEEP UNKNOWN 12 "
                             "// note\n#f ##g #I\n\"str\"";
    TagList tags;
    // The tags carry the offsets that HelpUnderCaret matches against the caret.
    cmpl_StringToTags(text, tags);
    MacroTable macros;
    macros.DefineMacro("VOL", " 5 ", "", kProfile, "");
    macros.DefineMacro("BEEP", "1", "", "/home/user/common.ev", "");
    // A second VOL with another body. The expected help is built from macros[0], so the earlier
    // definition wins every lookup by name.
    macros.DefineMacro("VOL", "shadowed", "", kProfile, "");
    const std::string vol = MacroHelp(macros[0], kProfile);
    const std::string beep = MacroHelp(macros[1], kProfile);
    const std::string none(NoHelpText());
    const std::string use = "#S 1 VOL+BEEP";
    // "#S 1 " is five characters long, so useAt is the V of VOL. From there, useAt + 2 is the L,
    // useAt + 3 the '+', and useAt + 4 the B of BEEP.
    const int32_t useAt = static_cast<int32_t>(text.find(use)) + 5;

    struct Case {
        const char* name;
        int32_t caret;
        std::string help;
    };
    // The caret is a byte offset into text. Offset 2 is the blank after #F, so a directive's help
    // covers only its own characters. Only upper-case #F and ##G have help, and -1 and text.size()
    // both fall outside every tag.
    const std::vector<Case> cases = {
        {"on #F", 0, std::string(FileDirectiveHelp())},
        {"on the F of #F", 1, std::string(FileDirectiveHelp())},
        {"right after #F, on a blank", 2, none},
        {"on ##G", static_cast<int32_t>(text.find("##G")) + 2, std::string(GroupDirectiveHelp())},
        {"on a definition's name", static_cast<int32_t>(text.find("VOL {")), vol},
        {"on a use, first character", useAt, vol},
        {"on a use, last character", useAt + 2, vol},
        {"right after a name: what follows", useAt + 3, none},
        {"on a use of a macro from an included file", useAt + 4, beep},
        {"on a name that is no macro", static_cast<int32_t>(text.find("UNKNOWN")), none},
        {"on a number", static_cast<int32_t>(text.find("12")), none},
        {"on a comment", static_cast<int32_t>(text.find("note")), none},
        {"on a string", static_cast<int32_t>(text.find("str")), none},
        {"on #f", static_cast<int32_t>(text.find("#f")), none},
        {"on ##g", static_cast<int32_t>(text.find("##g")), none},
        {"on another directive", static_cast<int32_t>(text.find("#I")), none},
        {"on #S", static_cast<int32_t>(text.find("#S")), none},
        {"past the end", static_cast<int32_t>(text.size()), none},
        {"before the start", -1, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelpUnderCaret(tags, c.caret, macros, kProfile), c.help) << c.name;
    }
    // Lookup by name gives the same fragment as the caret, and the name must match in case.
    EXPECT_EQ(MacroHelpByName("VOL", macros, kProfile), vol);
    EXPECT_EQ(MacroHelpByName("vol", macros, kProfile), none) << "names are compared exactly";
}

TEST(HelpText, TheSpareTagsAfterTheEndCarryNoMeaning)
{
    TagList tags;
    cmpl_StringToTags("LONGNAME more words", tags);
    cmpl_StringToTags("x", tags);  // the old tags stay behind the end tag
    MacroTable macros;
    macros.DefineMacro("more", "1", "", kProfile, "");
    // Offset 10 is the o of "more" in the first text, which now lies past the end tag of "x". The
    // macro named more must therefore not be found.
    EXPECT_EQ(HelpUnderCaret(tags, 10, macros, kProfile), std::string(NoHelpText()));
}

}  // namespace
