// belvane-cli, run as users run it: its output formats and exit codes.

#include <sys/wait.h>

#include <cstdlib>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "compiler/Cp1251.h"
#include "compiler/ProfileFiles.h"

namespace {

// What one run of belvane-cli left: its exit status and its two output streams.
struct CliRun {
    // Stays -1 unless the process exited normally.
    int nStatus = -1;
    std::string strOut;
    std::string strErr;
};

// Runs belvane-cli with args (already quoted for the shell) in folder cwd.
CliRun RunCli(const std::string& args, const std::string& cwd = ".") {
    // A fresh temporary folder for the captured streams, so runs never read each other's output.
    const test::TempDir output;
    // The shell changes to cwd before starting the program, so relative profile paths in args
    // resolve there.
    const std::string command = "cd '" + cwd + "' && '" BELVANE_CLI "' " + args + " >'" +
                                (output / "out") + "' 2>'" + (output / "err") + "'";
    const int status = std::system(command.c_str());
    CliRun run;
    run.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.strOut = test::ReadBytes(output / "out");
    run.strErr = test::ReadBytes(output / "err");
    return run;
}

// Wraps a path in single quotes for the shell, as RunCli expects of its args.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

TEST(Cli, UsageAndBadArguments) {
    const CliRun help = RunCli("--help");
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_TRUE(help.strOut.starts_with("Usage: belvane-cli compile [--json] [-v] PROFILE.ev\n"));
    EXPECT_EQ(help.strErr, "");
    // A subcommand that takes --help shows the same text; one that does not refuses it.
    const CliRun compileHelp = RunCli("compile --json -h x.ev");
    EXPECT_EQ(compileHelp.nStatus, 0);
    EXPECT_EQ(compileHelp.strOut, help.strOut);

    // Arguments refused before anything is compiled.
    struct BadCase {
        const char* name;
        std::string args;
        std::string problem;
    };
    // Each refusal exits with 2, prints its problem first on stderr followed by the usage text,
    // and writes nothing to stdout. Help does not rescue a command line that has already failed,
    // and form accepts nothing but one profile.
    const std::vector<BadCase> cases = {
        {"no command", "", "belvane-cli: no command given\n"},
        {"unknown command", "build x.ev", "belvane-cli: unknown command 'build'\n"},
        {"no profile", "compile --json", "belvane-cli: no profile given\n"},
        {"unknown option", "compile --fast x.ev", "belvane-cli: unknown option '--fast'\n"},
        {"two profiles", "compile a.ev b.ev", "belvane-cli: more than one profile given\n"},
        {"help after a bad option", "compile --fast --help", "belvane-cli: unknown option '--fast'\n"},
        {"help beside the command", "--help compile", "belvane-cli: unknown command '--help'\n"},
        {"form without a profile", "form", "belvane-cli: form takes one profile\n"},
        {"form with an option", "form --help", "belvane-cli: form takes one profile\n"},
        {"form with two profiles", "form a.ev b.ev", "belvane-cli: form takes one profile\n"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.nStatus, 2);
        EXPECT_TRUE(run.strErr.starts_with(c.problem)) << run.strErr;
        EXPECT_NE(run.strErr.find("Usage:"), std::string::npos);
        EXPECT_EQ(run.strOut, "");
    }
}

TEST(Cli, UnreadableProfile) {
    test::TempDir dir;
    // The profile is named relative to the folder, but the message gives its full path followed by
    // the system's error text.
    const CliRun missing = RunCli("compile missing.ev", dir.Path());
    EXPECT_EQ(missing.nStatus, 2);
    EXPECT_EQ(missing.strErr,
              "belvane-cli: cannot read '" + (dir / "missing.ev") + "': No such file or directory\n");
    const CliRun folder = RunCli("compile .", dir.Path());
    EXPECT_EQ(folder.nStatus, 2);
    EXPECT_EQ(folder.strErr, "belvane-cli: cannot read '" + dir.Path() + "': Is a directory\n");
}

TEST(Cli, SuccessfulCompile) {
    test::TempDir dir;
    dir.Write("a.ev", "A { 1 }\r\n");
    // The profile includes a.ev, so the expected log names a.ev before dev.ev.
    const std::string profile = dir.Write("dev.ev", "#F \"a.ev\"\r\n##V 1\r\n#S 0 A #.\r\n");
    const std::vector<std::string> lines = {
        "--------------------------------- запуск ---------------------------------",
        "a.ev",
        "dev.ev",
        "Скомпилированный файл профиля: 'dev.evc', размер 5 байт.",
    };
    std::string expected;
    for (const std::string& line : lines) {
        expected += line + "\n";
    }
    const CliRun run = RunCli("compile " + Quoted(profile));
    EXPECT_EQ(run.nStatus, 0);
    // In text mode every line, including the success line, goes to stderr, and stdout stays empty.
    EXPECT_EQ(run.strErr, expected);
    EXPECT_EQ(run.strOut, "");
    // The reported size of 5 is the 13 bytes written minus the leading "unknown" and its zero
    // byte.
    EXPECT_EQ(test::Hex(test::ReadBytes(dir / "dev.evc")),
              test::Hex(std::string("unknown\0\x02\0\x81\x01\xFF", 13)));

    // -v adds the two stage names right after the separator.
    const CliRun verbose = RunCli("compile -v " + Quoted(profile));
    EXPECT_EQ(verbose.nStatus, 0);
    EXPECT_EQ(verbose.strErr, lines[0] + "\ncmpl_StringToTags\ncmpl_Compile\n" + lines[1] + "\n" +
                                  lines[2] + "\n" + lines[3] + "\n");
}

TEST(Cli, LoneCarriageReturnsEndLines) {
    // Line ends as saved by other editors: each must end a line, so "#S 0 A #." and "##V 1"
    // stay apart and the profile compiles to the same bytes as with CR LF.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"CR LF", "##V 1\r\n#S 0 A #.\r\nA { 1 }\r\n"},
        {"lone CR", "##V 1\r#S 0 A #.\rA { 1 }\r"},
        {"LF", "##V 1\n#S 0 A #.\nA { 1 }\n"},
        {"mixed", "##V 1\r\r\n#S 0 A #.\n\rA { 1 }"},
    };
    // Each case gets its own folder, so an output file left by one case cannot satisfy the next.
    for (const auto& [name, profile] : cases) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        dir.Write("dev.ev", profile);
        const CliRun run = RunCli("compile dev.ev", dir.Path());
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_EQ(test::Hex(test::ReadBytes(dir / "dev.evc")),
                  test::Hex(std::string("unknown\0\x02\0\x81\x01\xFF", 13)));
    }
}

TEST(Cli, EditorTextOfFileBytes) {
    // The editor text turns CR LF, a lone CR and each CR of a CR CR pair into LF. It drops control
    // bytes other than tab, such as 0x01 and form feed, and it ends at the first NUL, so "a\0\rb"
    // keeps only a.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\r\nb", "a\nb"},         {"a\rb", "a\nb"},     {"a\r\rb", "a\n\nb"},
        {"a\r", "a\n"},              {"\r\n\r", "\n\n"}, {"a\tb\x01\x0C", "a\tb"},
        {std::string("a\0\rb", 4), "a"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(test::Hex(bytes));
        // The view overload and the owned-string overload must give the same text.
        EXPECT_EQ(cmpl_EditorText(std::string_view(bytes)), text);
        EXPECT_EQ(cmpl_EditorText(std::string(bytes)), text);
    }
}

TEST(Cli, ErrorsAndWarningsWithTheirPositions) {
    test::TempDir dir;
    dir.Write("a.ev", "\r\n\r\n x;\r\n");
    // A profile whose message points into a file.
    struct PositionCase {
        const char* name;
        const char* profile;
        int status;
        std::string diagnostic;  // after the folder
    };
    // The warning's column 5 is where the quoted title starts after "##T ", and the missing
    // include gives 1:4 because its quoted name starts at byte 3. A message with no position
    // prints the file alone before "error:".
    const std::vector<PositionCase> cases = {
        {"error in the profile, lines ended by CR LF", "1\r\n  ;\r\n", 1,
         "/dev.ev:2:3: error: Ошибка: неизвестный символ\n"},
        {"error in an included file, counted in its text on disk", "#F \"a.ev\"", 1,
         "/a.ev:3:3: error: Ошибка: неизвестный символ\n"},
        {"error without a position", "1\r\n#F", 1,
         "/dev.ev: error: Ошибка: ожидается имя файла в кавычках.\n"},
        {"warning", "\r\n##T \"123456789012345678901\"", 0,
         "/dev.ev:2:5: warning: Предупреждение: название профиля длиннее 20 байт, программатор не сможет его выделить.\n"},
        {"file named in code page 1251", "#F \"нет.ev\"", 1,
         "/dev.ev:1:4: error: Ошибка: не удалось открыть файл \"нет.ev\".\n"},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("dev.ev", c.profile);
        const CliRun run = RunCli("compile dev.ev", dir.Path());
        EXPECT_EQ(run.nStatus, c.status);
        // Matching from a newline checks that the diagnostic starts its own line and names the
        // file by its full path.
        EXPECT_NE(run.strErr.find("\n" + dir.Path() + c.diagnostic), std::string::npos) << run.strErr;
        // An error leaves no .evc behind, while a warning alone still lets it be written.
        EXPECT_EQ(test::Exists(dir / "dev.evc"), c.status == 0);
    }
}

TEST(Cli, Json) {
    test::TempDir dir;
    const std::string profile = dir.Write("dev.ev", "#F \"нет.ev\"");
    const CliRun run = RunCli("compile --json " + Quoted(profile));
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.strErr, "");
    // Each message becomes one JSON object per line on stdout, with nothing on stderr, and the
    // stage names carry an empty file. Start and end are byte offsets in the code page 1251 text,
    // where each Cyrillic letter is one byte, so the quoted name "нет.ev" spans bytes 3 to 10.
    const std::string expected =
        "{\"text\": \"--------------------------------- запуск ---------------------------------\", "
        "\"start\": -1, \"end\": -1, \"file\": \"" + profile + "\", \"ms\": 0}\n"
        "{\"text\": \"cmpl_StringToTags\", \"start\": -1, \"end\": -1, \"file\": \"\", \"ms\": \n"
        "{\"text\": \"cmpl_Compile\", \"start\": -1, \"end\": -1, \"file\": \"\", \"ms\": \n"
        "{\"text\": \"Ошибка: не удалось открыть файл \\\"нет.ev\\\".\", \"start\": 3, \"end\": 10, "
        "\"file\": \"" + profile + "\", \"ms\": \n";
    // The times after the first depend on the clock: compare each line up to them.
    std::string actual;
    size_t begin = 0;
    for (size_t end; (end = run.strOut.find('\n', begin)) != std::string::npos; begin = end + 1) {
        std::string line = run.strOut.substr(begin, end - begin);
        const size_t ms = line.rfind("\"ms\": ");
        ASSERT_NE(ms, std::string::npos) << line;
        if (begin != 0) {
            // Keeps the line up to and including "\"ms\": ", whose six characters are the 6 added
            // to ms; only the first line's time, 0, is compared in full.
            line.resize(ms + 6);
        }
        actual += line + "\n";
    }
    EXPECT_EQ(actual, expected);
}

TEST(Cli, CompilesTheTextTheEditorWouldHold) {
    test::TempDir dir;
    // The 15 file bytes hold a form feed, which the editor text drops, and a NUL, which ends the
    // text. The unknown ';' characters after the NUL are therefore never compiled, and the run
    // succeeds.
    dir.WriteBytes("dev.ev", std::string("##T \"a\"\f\r\n1\0;;;", 15));
    const CliRun run = RunCli("compile dev.ev", dir.Path());
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(test::Hex(test::ReadBytes(dir / "dev.evc")), "61 00 81 01");
}

TEST(Cli, IncludesDoNotDependOnWhereItWasStarted) {
    test::TempDir parent;
    parent.Write("project/a.ev", "A { 1 }");
    // The two folders define A differently, and the include must resolve against project/, the
    // profile's own folder, not the folder the run started in.
    parent.Write("project/dev.ev", "#F \"a.ev\" A");
    parent.Write("a.ev", "A { 2 }");
    const CliRun run = RunCli("compile project/dev.ev", parent.Path());
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(test::Hex(test::ReadBytes(parent / "project/dev.evc")), "75 6E 6B 6E 6F 77 6E 00 81 01");
}

// Messages that cannot be written fail the run; stdout that receives nothing does not.
TEST(Cli, OutputThatCannotBeWritten) {
    test::TempDir dir;
    const std::string profile = dir.Write("dev.ev", "1");
    struct FullCase {
        const char* name;
        std::string redirect;
        int status;
    };
    // Writes to /dev/full always fail, standing in for a full disk, and such a failure exits with
    // the same status 2 as bad arguments.
    const std::vector<FullCase> cases = {
        {"JSON on a full device", "--json " + Quoted(profile) + " >/dev/full 2>/dev/null", 2},
        {"text on a full device", Quoted(profile) + " 2>/dev/full", 2},
        {"nothing for stdout", Quoted(profile) + " >/dev/full 2>/dev/null", 0},
    };
    for (const FullCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the command directly rather than through RunCli, because each case supplies its own
        // redirections.
        const int status = std::system(("'" BELVANE_CLI "' compile " + c.redirect).c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}

// Paths are UTF-8 on disk and on the terminal; message texts name files in code page 1251.
TEST(Cli, CyrillicFileNames) {
    test::TempDir dir;
    dir.Write("файл.ев", "A { 1 }");
    const std::string profile = dir.Write("профиль.ev", "#F \"файл.ев\"\n A X");
    const CliRun failed = RunCli("compile " + Quoted(profile));
    EXPECT_EQ(failed.nStatus, 1);
    EXPECT_NE(failed.strErr.find("\nфайл.ев\nпрофиль.ev\n" + profile +
                                 ":2:4: error: Ошибка: 'X': макрос или ссылка не определена.\n"),
              std::string::npos)
        << failed.strErr;
    const CliRun json = RunCli("compile --json " + Quoted(profile));
    EXPECT_NE(json.strOut.find("{\"text\": \"профиль.ev\", \"start\": -1, \"end\": -1, \"file\": \"" +
                               profile + "\""),
              std::string::npos)
        << json.strOut;

    // Removing the undefined X lets the same profile compile, and the success line names the
    // output file by its UTF-8 name.
    dir.Write("профиль.ev", "#F \"файл.ев\"\n A");
    const CliRun compiled = RunCli("compile " + Quoted(profile));
    EXPECT_EQ(compiled.nStatus, 0);
    EXPECT_NE(compiled.strErr.find("Скомпилированный файл профиля: 'профиль.evc', размер 2 байт.\n"),
              std::string::npos)
        << compiled.strErr;
    EXPECT_TRUE(test::Exists(dir / "профиль.evc"));
}

}  // namespace
