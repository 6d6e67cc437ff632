// The compile driver: the compiled profile on disk, the message list around the
// stages, and failures of the output file.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "TestSupport.h"
#include "compiler/Cp1251.h"

namespace {

// A profile and the whole compiled file it gives, with the result line.
struct FileCase {
    const char* name;
    const char* text;
    std::string evc;  // whole compiled file
    const char* result;
};

// The file holds the title in code page 1251, a NUL, then the image; with no title the name part
// is "unknown". The result line counts only the image, so "table of three" writes 14 bytes (8 + 6)
// but reports 6.
TEST(Driver, CompiledFileBytes) {
    const std::vector<FileCase> cases = {
        {"no code", "", std::string("unknown\0", 8),
         "Скомпилированный файл профиля: 't.evc', размер 0 байт."},
        {"title only", "##T \"abc\"", std::string("abc\0", 4),
         "Скомпилированный файл профиля: 't.evc', размер 0 байт."},
        {"table of three", "##V 3", std::string("unknown\0\0\0\0\0\0\0", 14),
         "Скомпилированный файл профиля: 't.evc', размер 6 байт."},
        {"one event", "##T \"abc\" ##V 2 #S 0 7 #.", std::string("abc\0\x04\0\0\0\x81\x07\xFF", 11),
         "Скомпилированный файл профиля: 't.evc', размер 7 байт."},
        {"Cyrillic title", "##T \"Панель\"", Utf8ToCp1251("Панель") + std::string(1, '\0'),
         "Скомпилированный файл профиля: 't.evc', размер 0 байт."},
    };
    // One folder serves every case, so each compile replaces the t.evc of the case before.
    test::TempDir dir;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::Compiled compiled;
        test::CompileProfile(dir / "t.ev", c.text, compiled);
        ASSERT_TRUE(compiled.bOk);
        EXPECT_EQ(compiled.strCompiledFile, dir / "t.evc");
        EXPECT_EQ(test::Hex(test::ReadBytes(dir / "t.evc")), test::Hex(c.evc));
        EXPECT_EQ(Cp1251ToUtf8(compiled.messages.back().strText), c.result);
    }
}

TEST(Driver, MessageListOfASuccessfulCompile) {
    test::TempDir dir;
    test::Compiled compiled;
    test::CompileProfile(dir / "dev.ev", "1", compiled);
    ASSERT_TRUE(compiled.bOk);
    const MessageList& messages = compiled.messages;
    // The five messages are the start banner, the two stage markers, the profile's name line and
    // the result line.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].strText, std::string(33, '-') + Utf8ToCp1251(" запуск ") + std::string(33, '-'));
    EXPECT_EQ(messages[0].strFile, dir / "dev.ev");
    EXPECT_EQ(messages[1].strText, "cmpl_StringToTags");
    EXPECT_EQ(messages[2].strText, "cmpl_Compile");
    EXPECT_EQ(messages[3].strText, "dev.ev");
    EXPECT_EQ(messages[3].strFile, dir / "dev.ev");
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].nStart, -1);
        EXPECT_EQ(messages[i].nEnd, -1);
        // Here messages 1, 2 and 4 carry no file. No message has a position, and the times never
        // go backwards.
        if (i == 1 || i == 2 || i == 4) {
            EXPECT_EQ(messages[i].strFile, "");
        }
        if (i > 0) {
            EXPECT_GE(messages[i].dwTime, messages[i - 1].dwTime);
        }
    }
    EXPECT_TRUE(cmpl_IsStageMarker(messages[1]));
    EXPECT_TRUE(cmpl_IsStageMarker(messages[2]));
    EXPECT_FALSE(cmpl_IsStageMarker(messages[3]));
}

TEST(Driver, FailedCompileLeavesNoCompiledFile) {
    test::TempDir dir;
    // The old dev.evc must be deleted even though the compile fails. Diagnostics prefixes file and
    // span, while strText holds only the text.
    dir.WriteBytes("dev.evc", "old");
    test::Compiled compiled;
    test::CompileProfile(dir / "dev.ev", ";", compiled);
    EXPECT_FALSE(compiled.bOk);
    EXPECT_FALSE(test::Exists(dir / "dev.evc"));
    EXPECT_EQ(compiled.strCompiledFile, "");
    EXPECT_EQ(test::Diagnostics(compiled.messages).back(), "dev.ev:0-0: Ошибка: неизвестный символ");
    EXPECT_EQ(Cp1251ToUtf8(compiled.messages.back().strText), "Ошибка: неизвестный символ");
}

TEST(Driver, UnsavedProfile) {
    test::Compiled failing;
    // Without a path an error is still reported. A clean text still yields its image, 00 00 for
    // one slot, yet bOk is false since there is nowhere to write it.
    test::CompileProfile("", "##A", failing);
    EXPECT_FALSE(failing.bOk);
    EXPECT_EQ(test::AllMessages(failing.messages).back(), ":-1--1: Ошибка: ожидается числовой параметр.");

    test::Compiled clean;
    test::CompileProfile("", "##V 1", clean);
    EXPECT_FALSE(clean.bOk);
    EXPECT_EQ(test::Hex(clean.code), "00 00");
    EXPECT_EQ(test::AllMessages(clean.messages).back(),
              ":-1--1: Компиляция невозможна. Сохраните профиль.");
}

TEST(Driver, ProfileWithoutExtensionOrWithSeveralDots) {
    test::TempDir dir;
    // Only the last extension is replaced by .evc, and a name without one gets .evc appended.
    test::Compiled plain;
    test::CompileProfile(dir / "dev", "", plain);
    EXPECT_EQ(plain.strCompiledFile, dir / "dev.evc");
    test::Compiled dotted;
    test::CompileProfile(dir / "a.b.ev", "", dotted);
    EXPECT_EQ(dotted.strCompiledFile, dir / "a.b.evc");
    EXPECT_EQ(Cp1251ToUtf8(dotted.messages.back().strText),
              "Скомпилированный файл профиля: 'a.b.evc', размер 0 байт.");
}

// Compiling a compiled profile must neither delete nor overwrite it.
TEST(Driver, CompilingACompiledProfileLeavesItAlone) {
    test::TempDir dir;
    // The profile is x.evc itself, so its output name is its own name. The compile must fail and
    // leave the content 1.
    const std::string path = dir.WriteBytes("x.evc", "1");
    test::Compiled compiled;
    test::CompileProfile(path, "1", compiled);
    EXPECT_FALSE(compiled.bOk);
    EXPECT_EQ(test::ReadBytes(path), "1");
    EXPECT_EQ(test::AllMessages(compiled.messages).back(),
              ":-1--1: Ошибка! Не удалось создать выходной файл.");

    // The same file under two names.
    const std::string profile = dir / "y.ev";
    // The hard link makes y.ev and x.evc one file, which is then renamed y.evc. The output of y.ev
    // is thus its own input under another name, and it must be refused.
    ASSERT_EQ(link(path.c_str(), profile.c_str()), 0);
    ASSERT_EQ(rename(path.c_str(), (dir / "y.evc").c_str()), 0);
    test::Compiled linked;
    test::CompileProfile(profile, "1", linked);
    EXPECT_FALSE(linked.bOk);
    EXPECT_EQ(test::ReadBytes(profile), "1");
}

TEST(Driver, SymbolicLinkAtTheOutputIsReplacedNotFollowed) {
    test::TempDir dir;
    const std::string profile = dir.WriteBytes("dev.ev", "1");
    // dev.evc is a symbolic link to the profile, so writing through it would replace the profile's
    // 1. The result expected is a regular dev.evc with the new image.
    ASSERT_EQ(symlink(profile.c_str(), (dir / "dev.evc").c_str()), 0);
    test::Compiled compiled;
    test::CompileProfile(profile, "1", compiled);
    EXPECT_TRUE(compiled.bOk);
    EXPECT_EQ(test::ReadBytes(profile), "1");
    EXPECT_EQ(test::Hex(test::ReadBytes(dir / "dev.evc")), test::Hex(std::string("unknown\0\x81\x01", 10)));
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    // Only file names are kept, and they are sorted, so the checks do not depend on the order the
    // folder lists them in.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Driver, OutputThatCannotBeCreated) {
    test::TempDir dir;
    // A folder in the output's place cannot be replaced: the compile fails, the folder stays, and
    // no other entry appears beside it.
    ASSERT_EQ(mkdir((dir / "dev.evc").c_str(), 0700), 0);
    test::Compiled compiled;
    test::CompileProfile(dir / "dev.ev", "1", compiled);
    EXPECT_FALSE(compiled.bOk);
    EXPECT_EQ(test::AllMessages(compiled.messages).back(),
              ":-1--1: Ошибка! Не удалось создать выходной файл.");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"dev.evc"});
}

// The compiled profile is written beside its place and renamed into it; nothing
// else is left beside it.
TEST(Driver, OutputIsRenamedIntoPlace) {
    test::TempDir dir;
    const std::string profile = dir.WriteBytes("dev.ev", "1");
    test::Compiled first;
    test::CompileProfile(profile, "1", first);
    ASSERT_TRUE(first.bOk);
    test::Compiled second;
    // The second compile replaces the first output with 81 02. The entry list shows that no other
    // file is left behind.
    test::CompileProfile(profile, "2", second);
    ASSERT_TRUE(second.bOk);
    EXPECT_EQ(test::Hex(test::ReadBytes(dir / "dev.evc")), test::Hex(std::string("unknown\0\x81\x02", 10)));
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"dev.ev", "dev.evc"}));
}

// Limits the size of files this process may write, for one test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // SIGXFSZ is ignored first, because a write past RLIMIT_FSIZE otherwise ends the process.
        // Ignored, the write fails with EFBIG instead. Only the soft limit changes; the hard limit
        // is kept from the saved value.
        m_previousHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Restores the limit before the handler, the reverse of the constructor's order.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_previousHandler);
    }

private:
    // The limits as found, which the destructor puts back.
    rlimit m_saved{};
    sighandler_t m_previousHandler = SIG_DFL;
};

// A write that fails after the file was created is a failure, and the partial
// file is removed.
TEST(Driver, FailedWriteIsReportedAndThePartialFileRemoved) {
    test::TempDir dir;
    test::Compiled compiled;
    {
        // 100 bytes is far below the 2000-byte table of ##V 1000 (two bytes per slot), so the
        // write fails after the file exists. The block ends the limit before the checks run.
        const FileSizeLimit limit(100);
        test::CompileProfile(dir / "dev.ev", "##V 1000", compiled);
    }
    EXPECT_FALSE(compiled.bOk);
    EXPECT_FALSE(test::Exists(dir / "dev.evc"));
    EXPECT_EQ(compiled.strCompiledFile, "");
    EXPECT_EQ(test::AllMessages(compiled.messages).back(),
              ":-1--1: Ошибка! Не удалось создать выходной файл.");
    // Neither dev.evc nor any partial file may remain.
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{});
}

// The compile itself writes and deletes nothing, and returns what it learned.
TEST(Driver, CompileTextLeavesTheFilesAlone) {
    test::TempDir dir;
    dir.Write("a.ev", "##A 1 A { 5 }");
    const std::string profile = dir / "dev.ev";
    const std::string old = dir.WriteBytes("dev.evc", "old");

    // a.ev's ##A 1 holds for the rest of the profile, so ##V 2 gives one-byte slots, and #S 1
    // stores 02, the offset of 81 05 FF. Title and settings are returned rather than written.
    CompileResult compiled = cmpl_CompileText(Utf8ToCp1251("#F \"a.ev\" ##T \"abc\" ##V 2 #S 1 A #."), profile);
    EXPECT_TRUE(compiled.bOk);
    EXPECT_EQ(test::ReadBytes(old), "old");
    EXPECT_EQ(compiled.settings.strTitle, "abc");
    EXPECT_EQ(compiled.settings.nEventCount, 2);
    EXPECT_EQ(compiled.settings.nAddrWidth, 1);
    EXPECT_EQ(test::Hex(compiled.code), "00 02 81 05 FF");
    EXPECT_EQ(compiled.arrCompiledFiles, (std::vector<std::string>{profile, dir / "a.ev"}));
    // The included file's name line comes before the profile's, since its contents are compiled
    // first.
    EXPECT_EQ(test::AllMessages(compiled.messages),
              (std::vector<std::string>{"dev.ev:-1--1: " + std::string(33, '-') + " запуск " + std::string(33, '-'),
                                        ":-1--1: cmpl_StringToTags", ":-1--1: cmpl_Compile", "a.ev:-1--1: a.ev",
                                        "dev.ev:-1--1: dev.ev"}));
    ASSERT_EQ(compiled.macros.size(), 1u);
    EXPECT_EQ(compiled.macros[0].strFile, dir / "a.ev");
    const Tag* use = nullptr;
    // Tags end at a TAG_END entry. The loop keeps the last tag whose text is A, and the expansion
    // it points to starts with the body's 5.
    for (size_t i = 0; compiled.tags[i].nKind != TAG_END; ++i) {
        if (compiled.tags[i].strText == "A") {
            use = &compiled.tags[i];
        }
    }
    ASSERT_NE(use, nullptr);
    ASSERT_NE(use->pExpansion, nullptr);
    EXPECT_EQ(use->pExpansion->strText, "5");

    // A failed compile also leaves the old file alone.
    const CompileResult failed = cmpl_CompileText(";", profile);
    EXPECT_FALSE(failed.bOk);
    EXPECT_EQ(test::ReadBytes(old), "old");

    // Writing is the step after it, and adds the closing line.
    ASSERT_TRUE(cmpl_WriteCompiledProfile(profile, compiled));
    EXPECT_EQ(test::Hex(test::ReadBytes(old)), "61 62 63 00 00 02 81 05 FF");
    EXPECT_EQ(Cp1251ToUtf8(compiled.messages.back().strText),
              "Скомпилированный файл профиля: 'dev.evc', размер 5 байт.");
}

// The old compiled profile is gone before the compile reads any file.
TEST(Driver, OldCompiledProfileIsRemovedBeforeTheCompile) {
    test::TempDir dir;
    dir.WriteBytes("dev.evc", "A");
    test::Compiled compiled;
    // The profile includes dev.evc, which holds A. Because that file is deleted first, the include
    // fails at the quoted name, offsets 11-19.
    test::CompileProfile(dir / "dev.ev", "A { 1 } #F \"dev.evc\"", compiled);
    EXPECT_FALSE(compiled.bOk);
    EXPECT_EQ(test::Diagnostics(compiled.messages),
              std::vector<std::string>{"dev.ev:11-19: Ошибка: не удалось открыть файл \"dev.evc\"."});
    EXPECT_FALSE(test::Exists(dir / "dev.evc"));
}

TEST(Driver, CompileOptions) {
    test::TempDir dir;
    dir.Write("lib/a.ev", "A { 1 }");
    dir.Write("a.ev", "A { 2 }");
    CompileOptions library;
    // Relative includes resolve from lib, so "a.ev" finds lib/a.ev (1) and "../a.ev" finds the
    // folder's own a.ev (2).
    library.strIncludeFolder = dir / "lib";
    CompileOptions narrow;
    // Width 1 makes ##V 2 two one-byte slots until a ##A directive changes it.
    narrow.settings.nAddrWidth = 1;
    CompileOptions titled;
    titled.settings.strTitle = "x";
    // An editor's reader: its own text for a.ev, nothing else.
    dir.Write("b.ev", "B { 4 }");
    CompileOptions held;
    // The reader answers only for a.ev, with its own text A { 3 }, and fills the FileId when
    // asked. It returns ENOENT for any other path, so b.ev on disk is not found.
    held.fnReadFile = [file = dir / "a.ev"](const std::string& path, std::string& bytes, FileId* id) {
        if (path != file) {
            return ENOENT;
        }
        bytes = "A { 3 }";
        if (id) {
            *id = FileId{1, 1};
        }
        return 0;
    };
    test::CheckCodeCases(
        {
            {"includes from the folder given, not the profile's", "#F \"a.ev\" A", "81 01", {}, library},
            {"the folder's own parent", "#F \"../a.ev\" A", "81 02", {}, library},
            {"offset width before the directives", "##V 2", "00 00", {}, narrow},
            {"a directive still changes it", "##A 2 ##V 2", "00 00 00 00", {}, narrow},
            {"a title set before the text", "1", "81 01", {}, titled},
            {"an included file as the reader holds it", "#F \"a.ev\" A", "81 03", {}, held},
            {"a file on disk the reader does not hold", "#F \"b.ev\"", nullptr,
             {"t.ev:3-8: Ошибка: не удалось открыть файл \"b.ev\"."}, held},
        },
        dir);
    test::Compiled compiled;
    // A title from the options reaches the file header as x and a NUL, though the image is empty.
    test::CompileProfile(dir / "t.ev", "", compiled, titled);
    EXPECT_EQ(test::ReadBytes(dir / "t.evc"), std::string("x\0", 2));
}

}  // namespace
