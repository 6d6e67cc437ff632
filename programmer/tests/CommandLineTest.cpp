/*
 * Checks the three command-line helpers against tables of cases. PathFromCommandLine takes one
 * whole command line and returns what follows the program. JoinArguments turns an argument list
 * into the same path that whole-line rule would give. ParseProgrammerArguments accepts an optional
 * leading "--port VALUE" and joins the rest into the path.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programmer/CommandLine.h"

using namespace kestova;

namespace {

TEST(PathFromCommandLine, TakesWhatFollowsTheProgram)
{
    // Each row pairs a command line with the path expected after the program. Its name is streamed
    // into the failure message, so a failing row identifies itself.
    const struct {
        const char* name;
        const char* commandLine;
        const char* path;
    } cases[] = {
        {"a quoted program path, a blank and a path with a blank",
         R"("C:\Program Files\vexlar_.exe" C:\My files\p.evc)", R"(C:\My files\p.evc)"},
        {"the unquoted program path alone", R"(C:\Program Files\vexlar_.exe)", ""},
        {"the program path and one blank", "vexlar_.exe ", ""},
        {"as the profile editor starts it", "vexlar_.exe /home/u/My files/dev.evc",
         "/home/u/My files/dev.evc"},
        {"blanks before the path are skipped", "vexlar_.exe    /tmp/a.evc", "/tmp/a.evc"},
        {"quotes and trailing blanks are kept", R"(vexlar_.exe "/tmp/a b.evc"  )", R"("/tmp/a b.evc"  )"},
        {"the first .exe counts", "a.exe b.exe c", "b.exe c"},
        {".exe compares with case", "kestova.EXE /tmp/a.evc", "/tmp/a.evc"},
        {"no .exe: what follows the first word", "kestova /tmp/a.evc", "/tmp/a.evc"},
        {"no .exe: a quoted first word", R"("/opt/my tools/kestova" /tmp/a b.evc)", "/tmp/a b.evc"},
        {"no .exe: an unclosed quote", R"("/opt/kestova /tmp/a.evc)", ""},
        {"no .exe: the program alone", "kestova", ""},
        {"empty", "", ""},
    };
    // Traced cases: in "a.exe b.exe c" the cut falls after the first ".exe" and the blank that
    // follows, leaving "b.exe c". An unclosed leading quote yields "", because no end of the
    // program word is ever found.
    for (const auto& c : cases)
        EXPECT_EQ(PathFromCommandLine(c.commandLine), c.path) << c.name;
}

// Each case is checked twice. JoinArguments must give the path directly, and prefixing
// "vexlar_.exe " to its result must give the same path again through PathFromCommandLine.
TEST(JoinArguments, GivesWhatTheWholeLineRuleGivesForTheProgramAndTheArguments)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* path;
    } cases[] = {
        {"none", {}, ""},
        {"one path with blanks", {"/home/u/My files/dev.evc"}, "/home/u/My files/dev.evc"},
        {"a path split by a shell", {"/home/u/My", "files/dev.evc"}, "/home/u/My files/dev.evc"},
        {"leading blanks", {"  /tmp/a.evc"}, "/tmp/a.evc"},
        {"an empty first argument", {"", "/tmp/a.evc"}, "/tmp/a.evc"},
        {"trailing blanks stay", {"/tmp/a.evc "}, "/tmp/a.evc "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinArguments(c.arguments), c.path) << c.name;
        // For {"", "/tmp/a.evc"} a plain join with one blank would start with a blank. Both checks
        // still expect "/tmp/a.evc", so leading blanks must disappear on both routes while
        // trailing ones stay.
        EXPECT_EQ(PathFromCommandLine("vexlar_.exe " + JoinArguments(c.arguments)), c.path) << c.name;
    }
}

// "--port" counts only as the first argument. Later on it is ordinary path text, as in "/tmp/a
// --port x". A missing or empty port value makes parsing fail.
TEST(ParseProgrammerArguments, TakesAPortFirstAndThePathAfterIt)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool ok;
        std::optional<std::string> port;
        const char* path;
    } cases[] = {
        {"a path", {"/tmp/a.evc"}, true, std::nullopt, "/tmp/a.evc"},
        {"a port and a path", {"--port", "/dev/pts/3", "/tmp/a b.evc"}, true, "/dev/pts/3", "/tmp/a b.evc"},
        {"a port alone", {"--port", "/dev/ttyUSB0"}, true, "/dev/ttyUSB0", ""},
        {"--port later is part of the path", {"/tmp/a", "--port", "x"}, true, std::nullopt, "/tmp/a --port x"},
        {"--port without its value", {"--port"}, false, std::nullopt, ""},
        {"--port with an empty value", {"--port", ""}, false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgrammerArguments parsed;
        std::string error;
        // On failure only the error text is checked, and it must not be empty; the fields of
        // parsed are not inspected then.
        ASSERT_EQ(ParseProgrammerArguments(c.arguments, parsed, error), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(parsed.port, c.port);
        EXPECT_EQ(parsed.strPath, c.path);
    }
}

}  // namespace
