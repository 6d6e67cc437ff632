// Finding and starting another program without a shell.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestFiles.h"
#include "packer/ProgramLauncher.h"

namespace {

void WriteScript(const std::string& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

// Waits, bounded, until the file exists and is not empty.
std::string AwaitFile(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<uint8_t> bytes = ReadBytes(path);
        if (!bytes.empty() && bytes.back() == '\n')
            return {bytes.begin(), bytes.end()};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(ProgramLauncher, FindsBesideFirstThenOnTheSearchPath)
{
    TempDir beside, first, second;
    WriteScript(second.File("kestova"), "");
    WriteScript(first.File("other"), "");
    std::ofstream(first.File("kestova")) << "not executable";
    const std::string searchPath = first.Path() + "::" + second.Path();

    EXPECT_EQ(FindProgram("kestova", beside.Path(), searchPath), second.File("kestova"));
    WriteScript(beside.File("kestova"), "");
    EXPECT_EQ(FindProgram("kestova", beside.Path(), searchPath), beside.File("kestova"));
    EXPECT_EQ(FindProgram("kestova", "", first.Path()), "");
    EXPECT_EQ(FindProgram("kestova", "", ""), "");
}

TEST(ProgramLauncher, ArgumentReachesTheProgramUnchanged)
{
    TempDir dir;
    const std::string out = dir.File("args.txt");
    WriteScript(dir.File("show"), "printf '%s|%s\\n' \"$#\" \"$1\" > '" + out + "'\n");
    const std::string argument = dir.File("my pack; $(touch x) `id`.psnd");
    std::string error;
    ASSERT_TRUE(StartProgram(dir.File("show"), {argument}, error)) << error;
    EXPECT_EQ(AwaitFile(out), "1|" + argument + "\n");
}

TEST(ProgramLauncher, MissingProgramFailsWithAReason)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(StartProgram(dir.File("kestova"), {"pack.psnd"}, error));
    EXPECT_EQ(error, "No such file or directory");
}

TEST(ProgramLauncher, ExecutableDirIsThisTestsFolder)
{
    EXPECT_TRUE(std::filesystem::exists(ExecutableDir() + "/harlune_core_tests"));
}

}  // namespace
