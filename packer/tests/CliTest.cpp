// harlune-cli: pack, list and unpack, their output and exit codes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "TestFiles.h"
#include "packer/PlaybackImage.h"
#include "packer/SoundContainer.h"
#include "packer/WavReader.h"

extern char** environ;

namespace {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs harlune-cli with args, collecting what it prints.
CliRun RunCli(const TempDir& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), HARLUNE_CLI);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string outPath = dir.File("cli.out");
    const std::string errPath = dir.File("cli.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    CliRun run;
    if (posix_spawn(&pid, HARLUNE_CLI, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const std::vector<uint8_t> out = ReadBytes(outPath);
    const std::vector<uint8_t> err = ReadBytes(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

std::string WriteWav(const TempDir& dir, const std::string& name, WavLayout layout = {})
{
    WriteBytes(dir.File(name), MakeWav(layout));
    return dir.File(name);
}

TEST(Cli, PackKeepsTheOrderGiven)
{
    TempDir dir;
    WavLayout fast;
    fast.rate = 16000;
    fast.samples = RampSamples(10);
    const std::string b = WriteWav(dir, "b.wav", fast);
    const std::string a = WriteWav(dir, "a.wav");
    const CliRun run = RunCli(dir, {"pack", dir.File("out.psnd"), b, a});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    SoundList sounds;
    std::string error;
    ASSERT_TRUE(ReadContainer(dir.File("out.psnd"), sounds, error)) << error;
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds.front().name, "b");
    EXPECT_EQ(sounds.front().rateCode, 16);
    EXPECT_EQ(sounds.front().samples, fast.samples);
    EXPECT_EQ(sounds.back().name, "a");
}

TEST(Cli, PackReportsEachRejectedFileAndWritesTheRest)
{
    TempDir dir;
    WavLayout stereo, wide;
    stereo.channels = 2;
    wide.bits = 16;
    const std::string good = WriteWav(dir, "good.wav");
    const std::string bad1 = WriteWav(dir, "stereo.wav", stereo);
    const std::string bad2 = WriteWav(dir, "wide.wav", wide);
    const CliRun run = RunCli(dir, {"pack", dir.File("out.psnd"), bad1, good, bad2});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, bad1 + ": " + MSG_NOT_MONO + "\n" + bad2 + ": " + MSG_NOT_8BIT + "\n");
    EXPECT_EQ(ReadBytes(dir.File("out.psnd")).size(), 25u * 2 + 3);
}

TEST(Cli, UsageAndOutputErrorsExitTwo)
{
    TempDir dir;
    const std::string wav = WriteWav(dir, "a.wav");
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {"no command", {}, "usage:"},
        {"unknown command", {"play", wav}, "usage:"},
        {"pack without sounds", {"pack", dir.File("out.psnd")}, "usage:"},
        {"unwritable container", {"pack", dir.File("none/out.psnd"), wav}, "Cannot write the sound container"},
        {"list of a missing file", {"list", dir.File("none.psnd")}, "cannot read"},
        {"unpack into a file", {"unpack", dir.File("empty.psnd"), wav}, "cannot create"},
    };
    ASSERT_EQ(RunCli(dir, {"pack", dir.File("empty.psnd"), dir.File("none.wav")}).status, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(dir, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

TEST(Cli, ListPrintsContainerOrderAndSize)
{
    TempDir dir;
    const SoundList sounds = {{"b", 16, RampSamples(1000)}, {"\xE7\xE2\xEE\xED\xEE\xEA", 8, RampSamples(2000)}};
    std::string error;
    ASSERT_TRUE(WriteContainer(dir.File("p.psnd"), sounds, error)) << error;
    const CliRun run = RunCli(dir, {"list", dir.File("p.psnd")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1\tb\t16\t1000\n"
                       "2\t\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA\t8\t2000\n"
                       "Pack file size: 3075\n");
}

TEST(Cli, DamagedContainerExitsOne)
{
    TempDir dir;
    WriteBytes(dir.File("bad.psnd"), {'a', 'b'});
    for (const char* command : {"list", "unpack"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, dir.File("bad.psnd")};
        if (args[0] == "unpack")
            args.push_back(dir.File("out"));
        const CliRun run = RunCli(dir, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
    }
}

TEST(Cli, UnpackWritesPlaybackImagesWithSafeUniqueNames)
{
    TempDir dir;
    const SoundList sounds = {
        {"bell", 16, RampSamples(5)},
        {"bell", 8, RampSamples(7)},
        {"../up", 8, {1}},
        {"\xE7\xE2\xEE\xED\xEE\xEA", 8, {2}},
    };
    std::string error;
    ASSERT_TRUE(WriteContainer(dir.File("p.psnd"), sounds, error)) << error;
    const CliRun run = RunCli(dir, {"unpack", dir.File("p.psnd"), dir.File("out")});
    EXPECT_EQ(run.status, 0) << run.err;

    const std::string files[] = {"bell.wav", "bell-2.wav", ".._up.wav",
                                 "\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA.wav"};
    std::string listed;
    auto sound = sounds.begin();
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string path = dir.File("out/" + file);
        listed += path + "\n";
        EXPECT_EQ(ReadBytes(path), BuildPlaybackImage(*sound++));
    }
    EXPECT_EQ(run.out, listed);
    EXPECT_FALSE(std::filesystem::exists(dir.File("up.wav")));

    SoundEntry back;
    std::string message;
    ASSERT_TRUE(ReadWavFile(dir.File("out/bell.wav"), back, message)) << message;
    EXPECT_EQ(back.rateCode, 16);
    EXPECT_EQ(back.samples, sounds.front().samples);
}

}  // namespace
