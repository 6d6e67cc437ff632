// Finding and starting another program without a shell.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TestFiles.h"
#include "platform/ProgramLauncher.h"

namespace {

void WriteScript(const std::string& path, const std::string& body)
{
    // The shell line and mode 0755 let the file be run directly.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

TEST(ProgramLauncher, FindsBesideFirstThenOnTheSearchPath)
{
    TempDir beside, first, second;
    WriteScript(second.File("kestova"), "");
    WriteScript(first.File("other"), "");
    // A non-executable file of the same name in the first path folder must be passed over in
    // favour of the script in second.
    std::ofstream(first.File("kestova")) << "not executable";
    // The search path has an empty element between the two folders.
    const std::string searchPath = first.Path() + "::" + second.Path();

    EXPECT_EQ(FindProgram("kestova", beside.Path(), searchPath), second.File("kestova"));
    WriteScript(beside.File("kestova"), "");
    // Once a script exists in the beside folder it wins over the search path.
    EXPECT_EQ(FindProgram("kestova", beside.Path(), searchPath), beside.File("kestova"));
    // With only the non-executable copy on the path, nothing is found and the result is an empty
    // string.
    EXPECT_EQ(FindProgram("kestova", "", first.Path()), "");
    EXPECT_EQ(FindProgram("kestova", "", ""), "");
}

TEST(ProgramLauncher, ArgumentReachesTheProgramUnchanged)
{
    TempDir dir;
    const std::string out = dir.File("args.txt");
    WriteArgsRecorder(dir.File("show"), out);
    // Spaces, a semicolon, $( ) and backticks would all be changed by a shell; the recorded line
    // must hold the argument exactly.
    const std::string argument = dir.File("my pack; $(touch x) `id`.psnd");
    std::string error;
    ASSERT_TRUE(StartProgram(dir.File("show"), {argument}, error)) << error;
    EXPECT_EQ(AwaitLine(out), "1|" + argument + "\n");
}

TEST(ProgramLauncher, MissingProgramFailsWithAReason)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(StartProgram(dir.File("kestova"), {"pack.psnd"}, error));
    // The error is the system's own text for a missing file.
    EXPECT_EQ(error, "No such file or directory");
}

TEST(ProgramLauncher, ExecutableDirIsThisTestsFolder)
{
    // The test binary must be found in the folder ExecutableDir returns.
    EXPECT_TRUE(std::filesystem::exists(ExecutableDir() + "/harlune_core_tests"));
}

}  // namespace
