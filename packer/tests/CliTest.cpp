// harlune-cli: pack, list and unpack, their output and exit codes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "CliRun.h"
#include "TestFiles.h"
#include "packer/PlaybackImage.h"
#include "packer/SoundContainer.h"
#include "packer/WavReader.h"

namespace {

// Writes a WAV built from the layout into the temporary folder and returns its full path, so a
// test can pass it straight to the command line. The default layout is one that pack accepts: the
// "all accepted" case below expects it packed as an 8 kHz sound with the samples 0x80, 0x81 and
// 0x7F.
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
    // b.wav is passed first although "a" sorts before it, so the container must follow the order
    // of the command line rather than the order of the names.
    const std::string b = WriteWav(dir, "b.wav", fast);
    const std::string a = WriteWav(dir, "a.wav");
    // The name bytes are not valid UTF-8; the sound name is the file name without ".wav", and it
    // must come back byte for byte.
    const std::string cp1251 = WriteWav(dir, "\xE7\xE2\xEE\xED\xEE\xEA.wav");  // a name from Windows
    const CliRun run = RunCli({"pack", dir.File("out.psnd"), b, a, cp1251});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    SoundList sounds;
    std::string error;
    ASSERT_TRUE(ReadContainer(dir.File("out.psnd"), sounds, error)) << error;
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds.front().name, "b");
    // A source at 16000 samples per second is stored with rate code 16, the rate in thousands.
    EXPECT_EQ(sounds.front().rateCode, 16);
    EXPECT_EQ(sounds.front().samples, fast.samples);
    EXPECT_EQ(std::next(sounds.begin())->name, "a");
    EXPECT_EQ(sounds.back().name, "\xE7\xE2\xEE\xED\xEE\xEA");
}

// Builds the expected container bytes in memory, to compare with what the CLI leaves on disk. It
// uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions that
// return void.
std::vector<uint8_t> ContainerOf(const SoundList& sounds)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(BuildContainer(sounds, bytes, error)) << error;
    return bytes;
}

// An existing container is replaced only when every file packs, or when
// --skip-bad asks to pack the rest; an unreadable file exits 2, a rejected one 1.
TEST(Cli, PackWritesNothingWhileAFileFails)
{
    TempDir dir;
    WavLayout stereo;
    stereo.channels = 2;
    const std::string good = WriteWav(dir, "good.wav");
    const std::string stereoWav = WriteWav(dir, "stereo.wav", stereo);
    const std::string typo = dir.File("typo.wav");
    const std::string cannotRead = "Cannot read the file \"" + typo + "\": No such file or directory.\n";
    const std::string notMono = stereoWav + ": " + MSG_NOT_MONO + "\n";
    const std::vector<uint8_t> kept = ContainerOf({{"old", 16, {1, 2, 3, 4}}});
    const std::vector<uint8_t> packed = ContainerOf({{"good", 8, {0x80, 0x81, 0x7F}}});
    // A FIFO with no writer would block a reader that opens it, so this case shows the CLI refuses
    // it with exit 2 instead of running into the 60 second limit of RunCli, which would give -1.
    ASSERT_EQ(mkfifo(dir.File("pipe.wav").c_str(), 0644), 0);

    // Each case gives the arguments after "pack", the exit code, the start of stderr and the
    // container that must be on disk afterwards. container is a reference, which works because
    // kept and packed outlive the table. When a file is both rejected and unreadable, the
    // unreadable one decides the exit code, which is 2.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;  // what stderr begins with
        const std::vector<uint8_t>& container;
    } cases[] = {
        {"all accepted", {good}, 0, "", packed},
        {"a typo", {good, typo}, 2, cannotRead + "harlune-cli: ", kept},
        {"a rejected file", {stereoWav, good}, 1, notMono + "harlune-cli: ", kept},
        {"rejected and unreadable", {stereoWav, typo, good}, 2, notMono + cannotRead, kept},
        {"a typo skipped", {"--skip-bad", good, typo}, 2, cannotRead, packed},
        {"a rejected file skipped", {"--skip-bad", stereoWav, good}, 1, notMono, packed},
        {"nothing left after skipping", {"--skip-bad", stereoWav, typo}, 2, notMono + cannotRead, kept},
        {"an endless device", {good, "/dev/zero"}, 2, "Cannot read the file \"/dev/zero\": it is a device", kept},
        {"a pipe without a writer", {dir.File("pipe.wav")}, 2, "Cannot read the file", kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // keep.psnd is rewritten with the old container before every case, so each case starts
        // from the same file and can show that it was left untouched.
        WriteBytes(dir.File("keep.psnd"), kept);
        std::vector<std::string> args = {"pack"};
        // --skip-bad must come before the container path. When a case starts with it, the option
        // is moved ahead of keep.psnd and the remaining entries follow as sound files.
        auto wav = c.args.begin();
        if (*wav == "--skip-bad")
            args.push_back(*wav++);
        args.push_back(dir.File("keep.psnd"));
        args.insert(args.end(), wav, c.args.end());

        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, c.status);
        // Only the start of stderr is compared, and whatever follows the prefix is not checked. An
        // empty prefix instead requires stderr to be empty.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_EQ(ReadBytes(dir.File("keep.psnd")), c.container);
        // The file is named once in its line, and no temporary file is left.
        EXPECT_EQ(run.err.find(typo), run.err.rfind(typo)) << run.err;
        // Any entry whose name begins with a dot counts as a leftover temporary file. The folder
        // should hold only the WAVs, keep.psnd and pipe.wav.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

// A file too large to hold in memory fails with a message, never an abort.
TEST(Cli, PackOutOfMemoryIsAnError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run under a memory limit";
#else
    TempDir dir;
    const std::string big = WriteWav(dir, "big.wav");
    // 3ull << 30 is 3 GiB. Resizing makes a sparse file of that size, far above the 1000000 KiB
    // address space that ulimit -v allows below.
    std::filesystem::resize_file(big, 3ull << 30);  // sparse: takes no disk
    // sh -c sets $0 to the first argument after the script (HARLUNE_CLI) and $@ to the rest. After
    // the limit is lowered, exec starts the CLI with "pack out.psnd big.wav" unchanged.
    const std::string script = "ulimit -v 1000000; exec \"$0\" \"$@\"";
    std::vector<std::string> args = {"pack", dir.File("out.psnd"), big};
    args.insert(args.begin(), {"-c", script, HARLUNE_CLI});
    CliRun run = RunCli(args, "/bin/sh");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("not enough memory"), std::string::npos) << run.err;
    // Running out of memory must also leave no container behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.psnd")));
#endif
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
        {"pack with an unknown option", {"pack", "--skip", dir.File("out.psnd"), wav}, "usage:"},
        {"pack into a device", {"pack", "/dev/null", wav}, "device"},
        {"unwritable container", {"pack", dir.File("none/out.psnd"), wav}, "Cannot write the sound container"},
        {"list of a missing file", {"list", dir.File("none.psnd")}, "cannot read"},
        {"list of an endless device", {"list", "/dev/zero"}, "cannot read \"/dev/zero\": it is a device"},
        {"unpack into a file", {"unpack", dir.File("empty.psnd"), wav}, "cannot create"},
    };
    std::string error;
    // The empty container lets "unpack into a file" get past reading the container, so its failure
    // comes from a.wav, an existing file given where the output folder goes.
    ASSERT_TRUE(WriteContainer(dir.File("empty.psnd"), {}, error)) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

TEST(Cli, ListPrintsContainerOrderAndSize)
{
    TempDir dir;
    const SoundList sounds = {{"b", 16, RampSamples(1000)},
                              {"\xE7\xE2\xEE\xED\xEE\xEA", 8, RampSamples(2000)},
                              {"t\tl\nb\\s\x7F", 8, {}}};
    std::string error;
    ASSERT_TRUE(WriteContainer(dir.File("p.psnd"), sounds, error)) << error;
    const CliRun run = RunCli({"list", dir.File("p.psnd")});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each line holds the position counted from 1, the name, the rate code and the sample count,
    // separated by tabs. The second name is printed as different bytes from those it was stored
    // with. In the third, tab, newline and DEL become \xNN escapes and the backslash is doubled,
    // so no name can break the layout. 3100 is the 3000 samples plus 100 bytes.
    EXPECT_EQ(run.out, "1\tb\t16\t1000\n"
                       "2\t\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA\t8\t2000\n"
                       "3\tt\\x09l\\x0Ab\\\\s\\x7F\t8\t0\n"
                       "Pack file size: 3100\n");
}

TEST(Cli, DamagedContainerExitsOne)
{
    TempDir dir;
    // Two bytes are too short for any container. Both list and unpack must call this damaged and
    // exit 1, which differs from the 2 given for a file that cannot be read.
    WriteBytes(dir.File("bad.psnd"), {'a', 'b'});
    for (const char* command : {"list", "unpack"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, dir.File("bad.psnd")};
        // unpack also needs an output folder; list takes only the container.
        if (args[0] == "unpack")
            args.push_back(dir.File("out"));
        const CliRun run = RunCli(args);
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
        {"two\nlines", 8, {3}},
    };
    std::string error;
    ASSERT_TRUE(WriteContainer(dir.File("p.psnd"), sounds, error)) << error;
    // A file already in the folder is never replaced.
    std::filesystem::create_directory(dir.File("out"));
    WriteBytes(dir.File("out/bell.wav"), {'m', 'i', 'n', 'e'});
    const CliRun run = RunCli({"unpack", dir.File("p.psnd"), dir.File("out")});
    EXPECT_EQ(run.status, 0) << run.err;

    // The shown name escapes a newline as \x0A, as list does. In the file name, the slash and the
    // newline become '_', so "../up" stays inside the folder, as the up.wav check below confirms.
    const struct {
        const char* shown;
        std::string file;
    } written[] = {
        {"bell", "bell-2.wav"},
        {"bell", "bell-3.wav"},
        {"../up", ".._up.wav"},
        {"\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA", "\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA.wav"},
        {"two\\x0Alines", "two_lines.wav"},
    };
    std::string listed;
    int index = 1;
    auto sound = sounds.begin();
    for (const auto& w : written) {
        SCOPED_TRACE(w.file);
        const std::string path = dir.File("out/" + w.file);
        // stdout gives one line per sound in container order: the index, the shown name and the
        // full path written.
        listed += std::to_string(index++) + "\t" + w.shown + "\t" + path + "\n";
        EXPECT_EQ(ReadBytes(path), BuildPlaybackImage(*sound++));
    }
    EXPECT_EQ(run.out, listed);
    EXPECT_EQ(ReadBytes(dir.File("out/bell.wav")), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("up.wav")));

    SoundEntry back;
    std::string message;
    // Reading bell-2.wav back through the WAV reader gives rate code 16 and the original samples,
    // so the image round-trips.
    ASSERT_TRUE(ReadWavFile(dir.File("out/bell-2.wav"), back, message)) << message;
    EXPECT_EQ(back.rateCode, 16);
    EXPECT_EQ(back.samples, sounds.front().samples);

    // Unpacking again adds files beside the first ones.
    const CliRun again = RunCli({"unpack", dir.File("p.psnd"), dir.File("out")});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("\t" + dir.File("out/bell-4.wav") + "\n"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("\t" + dir.File("out/.._up-2.wav") + "\n"), std::string::npos) << again.out;
    // 1 existing file + 5 from the first unpack + 5 from the second = 11. The second run takes
    // bell-4, bell-5 and .._up-2 instead of overwriting.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("out")),
                            std::filesystem::directory_iterator()), 11);
}

}  // namespace
