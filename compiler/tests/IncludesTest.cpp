// Included files: golden families of files in temp folders, include errors,
// cycles, and where relative names resolve.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "compiler/Cp1251.h"

namespace {

// A family of files; the first is the profile compiled.
struct File {
    const char* name;
    const char* text;  // UTF-8
};

// A family compiled from its first file: the code image and every message.
struct FamilyCase {
    const char* name;
    std::vector<File> files;
    const char* code;  // nullptr when the compile fails
    std::vector<std::string> messages;  // every message, as test::AllMessages writes them
};

// The name line of a file follows every message from its contents and includes, so in "nested
// includes" c.ev is named before a.ev. In "settings hold", a.ev's ##A 1 ##V 2 give slots 02 04:
// its #S 0 code 81 07 starts at 2, and dev.ev's #S 1 code 81 02 FF at 4. In the first family,
// a.ev's table and event are dropped, yet its macro A still gives 81 02.
const std::vector<FamilyCase> kFamilies = {
    {"##V in the including file discards the included code",
     {{"dev.ev", "#F \"a.ev\" ##V 1 #S 0 A #."}, {"a.ev", "##V 2 A { 2 } #S 1 7"}},
     "02 00 81 02 FF",
     {"dev.ev:-1--1: --------------------------------- запуск ---------------------------------",
      ":-1--1: cmpl_StringToTags", ":-1--1: cmpl_Compile", "a.ev:-1--1: a.ev", "dev.ev:-1--1: dev.ev",
      ":-1--1: Скомпилированный файл профиля: 'dev.evc', размер 5 байт."}},
    {"settings hold for the files compiled later",
     {{"dev.ev", "#F \"a.ev\" #S 1 A #."}, {"a.ev", "##T \"abc\" ##A 1 ##V 2 A { 2 } #S 0 7"}},
     "02 04 81 07 81 02 FF",
     {"dev.ev:-1--1: --------------------------------- запуск ---------------------------------",
      ":-1--1: cmpl_StringToTags", ":-1--1: cmpl_Compile", "a.ev:-1--1: a.ev", "dev.ev:-1--1: dev.ev",
      ":-1--1: Скомпилированный файл профиля: 'dev.evc', размер 7 байт."}},
    {"warnings follow their file's name line",
     {{"dev.ev", "#F \"a.ev\" ##T \"123456789012345678901\""}, {"a.ev", "##V 1 #S 0 #S 0"}},
     "02 00",
     {"dev.ev:-1--1: --------------------------------- запуск ---------------------------------",
      ":-1--1: cmpl_StringToTags", ":-1--1: cmpl_Compile", "a.ev:-1--1: a.ev",
      "a.ev:11-12: Предупреждение: '#S': множественное переопределение события.",
      "dev.ev:-1--1: dev.ev",
      "dev.ev:14-36: Предупреждение: название профиля длиннее 20 байт, программатор не сможет его выделить.",
      ":-1--1: Скомпилированный файл профиля: 'dev.evc', размер 2 байт."}},
    {"nested includes, depth first",
     {{"dev.ev", "#F \"a.ev\" #F \"b.ev\" 3"}, {"a.ev", "#F \"c.ev\" 1"}, {"b.ev", "2"}, {"c.ev", "0"}},
     "81 00 81 01 81 02 81 03",
     {"dev.ev:-1--1: --------------------------------- запуск ---------------------------------",
      ":-1--1: cmpl_StringToTags", ":-1--1: cmpl_Compile", "c.ev:-1--1: c.ev", "a.ev:-1--1: a.ev",
      "b.ev:-1--1: b.ev", "dev.ev:-1--1: dev.ev",
      ":-1--1: Скомпилированный файл профиля: 'dev.evc', размер 8 байт."}},
    {"the same file twice is compiled twice",
     {{"dev.ev", "#F \"a.ev\" #F \"a.ev\""}, {"a.ev", "5"}},
     "81 05 81 05",
     {"dev.ev:-1--1: --------------------------------- запуск ---------------------------------",
      ":-1--1: cmpl_StringToTags", ":-1--1: cmpl_Compile", "a.ev:-1--1: a.ev", "a.ev:-1--1: a.ev",
      "dev.ev:-1--1: dev.ev", ":-1--1: Скомпилированный файл профиля: 'dev.evc', размер 4 байт."}},
    {"an error in an included file is reported in that file",
     {{"dev.ev", "#F \"a.ev\""}, {"a.ev", "\r\n  ;"}},
     nullptr,
     {"dev.ev:-1--1: --------------------------------- запуск ---------------------------------",
      ":-1--1: cmpl_StringToTags", ":-1--1: cmpl_Compile", "a.ev:4-4: Ошибка: неизвестный символ"}},
};

// Files after the first are written to disk, while the first is handed to CompileProfile with its
// text. bOk must be true exactly when an image is expected.
TEST(Includes, Families) {
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        for (size_t i = 1; i < c.files.size(); ++i) {
            dir.Write(c.files[i].name, c.files[i].text);
        }
        test::Compiled compiled;
        test::CompileProfile(dir / c.files[0].name, c.files[0].text, compiled);
        EXPECT_EQ(compiled.bOk, c.code != nullptr);
        if (c.code) {
            EXPECT_EQ(test::Hex(compiled.code), c.code);
        }
        EXPECT_EQ(test::AllMessages(compiled.messages), c.messages);
    }
}

// Dot segments are resolved, so strFile holds dir/sub/a.ev, not the name as written.
TEST(Includes, MessagesCarryTheIncludedFilesFullPath) {
    test::TempDir dir;
    dir.Write("sub/a.ev", ";");
    test::Compiled compiled;
    test::CompileProfile(dir / "dev.ev", "#F \"sub/../sub/./a.ev\"", compiled);
    ASSERT_FALSE(compiled.bOk);
    EXPECT_EQ(compiled.messages.back().strFile, dir / "sub/a.ev");
}

TEST(Includes, Errors) {
    test::TempDir dir;
    // nul.ev holds A { 1 }, a NUL, then ';'. The case below compiles only because the text ends at
    // the NUL.
    dir.Write("a.ev", "A { 1 }");
    dir.Write("empty.ev", "");
    dir.Write("nul.ev", std::string("A { 1 }\0;", 9));
    dir.Write("sub/x.ev", "");
    // A name's span covers its quotes, so "none.ev" quoted runs from 3 to 11. With a comment
    // before the name, the comment (3-9) is reported as the bad name.
    test::CheckCodeCases({
        {"missing file, named with its quotes", "#F \"none.ev\"", nullptr,
         {"t.ev:3-11: Ошибка: не удалось открыть файл \"none.ev\"."}},
        {"a folder is not a file", "#F \"sub\"", nullptr,
         {"t.ev:3-7: Ошибка: не удалось открыть файл \"sub\"."}},
        {"an empty name", "#F \"\"", nullptr, {"t.ev:3-4: Ошибка: не удалось открыть файл \"\"."}},
        {"the name must follow directly", "#F /* c */ \"a.ev\"", nullptr,
         {"t.ev:3-9: Ошибка: ожидается имя файла в кавычках."}},
        {"the name must be a string", "#F a", nullptr,
         {"t.ev:3-3: Ошибка: ожидается имя файла в кавычках."}},
        {"include at the end", "#F", nullptr, {"t.ev:-1--1: Ошибка: ожидается имя файла в кавычках."}},
        {"empty file", "#F \"empty.ev\" 1", "81 01"},
        {"included text ends at its first NUL", "#F \"nul.ev\" A", "81 01"},
        {"included macros are used", "#F \"a.ev\" A", "81 01"},
    }, dir);
}

// Names in a profile are code page 1251: the UTF-8 name on disk is tried first,
// then the name's raw bytes; a backslash separates folders.
TEST(Includes, CyrillicNamesAndBackslashes) {
    // Every file has a UTF-8 name except старый.ev, stored under code page 1251 bytes, so only the
    // raw-byte attempt can find it.
    test::TempDir dir;
    dir.Write("файл.ев", "A { 1 }");
    dir.WriteBytes(Utf8ToCp1251("старый.ev"), "B { 2 }");
    dir.Write("lib/common.ev", "C { 3 }");
    dir.Write("lib/подпапка/общий.ev", "D { 4 }");
    test::CheckCodeCases({
        {"UTF-8 name on disk", "#F \"файл.ев\" A", "81 01"},
        {"code page 1251 name on disk", "#F \"старый.ev\" B", "81 02"},
        {"backslash as folder separator", "#F \"lib\\common.ev\" C", "81 03"},
        {"both", "#F \"lib\\подпапка\\общий.ev\" D", "81 04"},
        {"missing Cyrillic name", "#F \"нет\\файла.ев\"", nullptr,
         {"t.ev:3-16: Ошибка: не удалось открыть файл \"нет\\файла.ев\"."}},
    }, dir);
}

// Message texts are code page 1251, so a file name in them is converted from
// UTF-8; strFile keeps the real path.
TEST(Includes, FileNamesInMessageTexts) {
    test::TempDir dir;
    dir.Write("файл.ев", "1");
    test::Compiled compiled;
    test::CompileProfile(dir / "профиль.ev", "#F \"файл.ев\" 2", compiled);
    ASSERT_TRUE(compiled.bOk);
    EXPECT_EQ(test::AllMessages(compiled.messages),
              (std::vector<std::string>{
                  "профиль.ev:-1--1: --------------------------------- запуск ---------------------------------",
                  ":-1--1: cmpl_StringToTags", ":-1--1: cmpl_Compile", "файл.ев:-1--1: файл.ев",
                  "профиль.ev:-1--1: профиль.ev",
                  ":-1--1: Скомпилированный файл профиля: 'профиль.evc', размер 4 байт."}));
    // Message 3 is the included file's name line, and it keeps the real path.
    EXPECT_EQ(compiled.messages[3].strFile, dir / "файл.ев");
    EXPECT_EQ(compiled.strCompiledFile, dir / "профиль.evc");

    test::Compiled foreign;
    test::CompileProfile(dir / "日本.ev", "1", foreign);
    ASSERT_TRUE(foreign.bOk);
    EXPECT_EQ(Cp1251ToUtf8(foreign.messages[3].strText), "??.ev");
    EXPECT_EQ(foreign.messages[3].strFile, dir / "日本.ev");
}

// A name that only a file including this one defines is not visible here: the
// message says so instead of calling the name undefined.
TEST(Includes, NameDefinedOnlyByTheIncludingFile) {
    test::TempDir dir;
    // a.ev uses P and c.ev uses L, and neither file defines them. The profile does, P before #F
    // and L after, and each case expects the not-visible message at the use; a name defined
    // nowhere gets the plain undefined message.
    dir.Write("a.ev", "P 1");
    dir.Write("b.ev", "#F \"c.ev\"");
    dir.Write("c.ev", "2 L");
    struct NameCase {
        const char* name;
        const char* profile;
        std::string diagnostic;
    };
    const std::vector<NameCase> cases = {
        {"a macro of the profile", "P { 5 } #F \"a.ev\" P",
         "a.ev:0-0: Ошибка: 'P': макрос или ссылка определена только во включающем файле и здесь не видна."},
        {"a label two files up", "#F \"b.ev\" L: 1",
         "c.ev:2-2: Ошибка: 'L': макрос или ссылка определена только во включающем файле и здесь не видна."},
        {"defined nowhere", "#F \"a.ev\"", "a.ev:0-0: Ошибка: 'P': макрос или ссылка не определена."},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::Compiled compiled;
        test::CompileProfile(dir / "dev.ev", c.profile, compiled);
        EXPECT_FALSE(compiled.bOk);
        EXPECT_EQ(test::Diagnostics(compiled.messages), std::vector<std::string>{c.diagnostic});
    }
}

TEST(Includes, OwnDefinitionsWinAndTheEditorSeesBoth) {
    test::TempDir dir;
    dir.Write("a.ev", "/*! a */ A { 1 } B { A }");
    test::Compiled compiled;
    test::CompileProfile(dir / "dev.ev", "#F \"a.ev\" A { 2 } A B", compiled);
    ASSERT_TRUE(compiled.bOk);
    // A is dev.ev's own; B comes from a.ev and is expanded in the pass over the
    // included macros, so the A in its body is a.ev's.
    EXPECT_EQ(test::Hex(compiled.code), "81 02 81 01");
    ASSERT_EQ(compiled.macros.size(), 3u);
    EXPECT_EQ(compiled.macros[0].strName, "A");
    EXPECT_EQ(compiled.macros[0].strFile, dir / "a.ev");
    EXPECT_EQ(compiled.macros[0].strDescription, " a ");
    EXPECT_EQ(compiled.macros[1].strName, "B");
    EXPECT_EQ(compiled.macros[2].strFile, dir / "dev.ev");
    EXPECT_EQ(compiled.macros.FindMacro("A")->strBody, " 1 ");
}

TEST(Includes, ReferencesStayInTheirFile) {
    test::TempDir dir;
    dir.Write("a.ev", "J { x } x: J");
    test::Compiled compiled;
    test::CompileProfile(dir / "dev.ev", "#F \"a.ev\" y: y", compiled);
    ASSERT_TRUE(compiled.bOk);
    // a.ev's label x is at 0, so its J emits 8A 00 00, and dev.ev's y is at 3. Only y, the
    // profile's own, is listed in references.
    EXPECT_EQ(test::Hex(compiled.code), "8A 00 00 8A 03 00");
    ASSERT_EQ(compiled.references.size(), 1u);
    EXPECT_EQ(compiled.references[0].strName, "y");
}

// A name that comes from an included macro and means nothing in the including
// file is reported there, instead of code being skipped up to the next brace.
TEST(Includes, NameFromAnIncludedMacroThatTheFileDoesNotKnow) {
    test::TempDir dir;
    dir.Write("a.ev", "J { GO x } GO { 1 } x: 2");
    test::Compiled compiled;
    // J's body uses GO, defined beside it in a.ev, and x, a label only a.ev has. The one
    // diagnostic lands on J at offset 12, and no compiled file is written.
    test::CompileProfile(dir / "dev.ev", "#F \"a.ev\" 7 J 8 D { 9 } 10", compiled);
    EXPECT_FALSE(compiled.bOk);
    EXPECT_EQ(test::Diagnostics(compiled.messages),
              (std::vector<std::string>{"dev.ev:12-12: Ошибка: 'x': макрос или ссылка не определена."}));
    EXPECT_FALSE(test::Exists(dir / "dev.evc"));
}

// An own macro whose body uses an included macro that uses the own macro's name:
// a recursion, whether or not the included macro was used on its own before.
TEST(Includes, RecursionThroughAnIncludedMacroAtEveryUse) {
    test::TempDir dir;
    dir.Write("a.ev", "M { Y } Y { 1 }");
    // Y at 18 and at 20 is the use of the own macro, and the chain Y > M > Y is reported in both
    // orders.
    test::CheckCodeCases(
        {
            {"own macro used alone", "#F \"a.ev\" Y { M } Y", nullptr,
             {"t.ev:18-18: Ошибка: Y > 'M' > 'Y': рекурсивное переопределение макросов."}},
            {"after a use of the included macro", "#F \"a.ev\" Y { M } M Y", nullptr,
             {"t.ev:20-20: Ошибка: Y > 'M' > 'Y': рекурсивное переопределение макросов."}},
        },
        dir);
}

TEST(Includes, Cycles) {
    test::TempDir dir;
    dir.Write("self.ev", "#F \"self.ev\"");
    dir.Write("a.ev", "#F \"b.ev\"");
    dir.Write("b.ev", "1 #F \"a.ev\"");
    dir.Write("back.ev", "#F \"dev.ev\"");
    dir.Write("dev.ev", "#F \"back.ev\"");
    // The error is reported in the file whose #F closes the cycle. In the second case t.ev
    // includes a.ev, a.ev includes b.ev, and b.ev's include of a.ev at 5-10 is refused.
    test::CheckCodeCases({
        {"a file including itself", "#F \"self.ev\"", nullptr,
         {"self.ev:3-11: Ошибка: циклическое включение файла \"self.ev\"."}},
        {"two files including each other", "#F \"a.ev\"", nullptr,
         {"b.ev:5-10: Ошибка: циклическое включение файла \"a.ev\"."}},
    }, dir);
    test::Compiled compiled;
    // dev.ev is both the profile and the target of back.ev's include, so the profile itself counts
    // as on the chain.
    test::CompileProfile(dir / "dev.ev", "#F \"back.ev\"", compiled);
    EXPECT_EQ(test::Diagnostics(compiled.messages),
              (std::vector<std::string>{"back.ev:3-10: Ошибка: циклическое включение файла \"dev.ev\"."}));
}

TEST(Includes, SymbolicLinkToAFileOnTheChainIsACycle) {
    test::TempDir dir;
    dir.Write("a.ev", "#F \"link.ev\"");
    // link.ev leads to a.ev, which is already being compiled, so the chain is checked by file, not
    // by name.
    ASSERT_EQ(symlink((dir / "a.ev").c_str(), (dir / "link.ev").c_str()), 0);
    test::Compiled compiled;
    test::CompileProfile(dir / "dev.ev", "#F \"a.ev\"", compiled);
    EXPECT_EQ(test::Diagnostics(compiled.messages),
              (std::vector<std::string>{"a.ev:3-11: Ошибка: циклическое включение файла \"link.ev\"."}));
}

// Restores the current directory that a test changes.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& path) {
        // Saves the current directory in m_saved before changing it, and the destructor changes
        // back, so the change lasts only for the object's scope.
        EXPECT_NE(getcwd(m_saved, sizeof m_saved), nullptr);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~CurrentDirectory() { EXPECT_EQ(chdir(m_saved), 0); }

private:
    char m_saved[4096] = {};
};

TEST(Includes, RelativeNamesResolveAgainstTheProfilesFolder) {
    test::TempDir profileDir;
    test::TempDir elsewhere;
    profileDir.Write("a.ev", "1");
    profileDir.Write("sub/b.ev", "#F \"c.ev\"");
    profileDir.Write("c.ev", "2");
    profileDir.Write("sub/c.ev", "3");
    elsewhere.Write("a.ev", "9");
    elsewhere.Write("c.ev", "9");
    // The current directory holds an a.ev and a c.ev that give 9. The image 81 01 81 02 shows that
    // c.ev comes from the profile's folder (2), not from sub, whose c.ev would give 3.
    const CurrentDirectory cwd(elsewhere.Path());
    test::Compiled compiled;
    test::CompileProfile(profileDir / "dev.ev", "#F \"a.ev\" #F \"sub/b.ev\"", compiled);
    ASSERT_TRUE(compiled.bOk) << ::testing::PrintToString(test::Diagnostics(compiled.messages));
    // Nested names resolve against the profile's folder too, as the editor's
    // current directory does.
    EXPECT_EQ(test::Hex(compiled.code), "81 01 81 02");
}

TEST(Includes, UnsavedProfileUsesTheCurrentDirectory) {
    test::TempDir dir;
    dir.Write("a.ev", "A { 4 }");
    const CurrentDirectory cwd(dir.Path());
    test::Compiled compiled;
    // With no path, includes resolve from the current directory. The image 81 04 is built and
    // message 3 names dir/a.ev, but bOk is false.
    test::CompileProfile("", "#F \"a.ev\" A", compiled);
    EXPECT_FALSE(compiled.bOk);
    EXPECT_EQ(test::Hex(compiled.code), "81 04");
    EXPECT_EQ(Cp1251ToUtf8(compiled.messages.back().strText), "Компиляция невозможна. Сохраните профиль.");
    EXPECT_EQ(compiled.messages[3].strFile, dir / "a.ev");
}

TEST(Includes, DevicesAndPipesAreRefusedWithoutBlocking) {
    test::TempDir dir;
    // Opening a FIFO for reading without O_NONBLOCK blocks until a writer opens it, so such an
    // open would hang the test. Both the device and the pipe must give the plain cannot-open
    // error.
    ASSERT_EQ(mkfifo((dir / "pipe.ev").c_str(), 0600), 0);
    test::CheckCodeCases({{"device", "#F \"/dev/null\"", nullptr,
                           {"t.ev:3-13: Ошибка: не удалось открыть файл \"/dev/null\"."}}});
    test::Compiled compiled;
    test::CompileProfile(dir / "dev.ev", "#F \"pipe.ev\"", compiled);
    EXPECT_EQ(test::Diagnostics(compiled.messages),
              (std::vector<std::string>{"dev.ev:3-11: Ошибка: не удалось открыть файл \"pipe.ev\"."}));
}

}  // namespace
