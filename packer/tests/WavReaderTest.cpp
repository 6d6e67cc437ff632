// WAV checks: each step's message in order, accepted layouts, truncated files, names.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "TestFiles.h"
#include "packer/WavReader.h"

namespace {

// change edits a default valid layout, so each case differs from an accepted file only in what it
// sets.
struct WavCase {
    const char* name;
    std::function<void(WavLayout&)> change;
    const char* message;  // nullptr: accepted
};

// A 12-byte LIST chunk (size 4, payload INFO) to place between fmt and data.
std::vector<uint8_t> ListChunk()
{
    return {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
}

// Cases follow the reader's step order, and the stereo 16-bit case shows that the earlier step's
// message wins when two steps fail. A data size of 2 over 3 sample bytes is accepted and the third
// byte is ignored. A size of 4 over the same 3 bytes is a format error.
const std::vector<WavCase> WAV_CASES = {
    {"valid 8 kHz", [](WavLayout&) {}, nullptr},
    {"valid 16 kHz", [](WavLayout& w) { w.rate = 16000; }, nullptr},
    {"18-byte fmt chunk: data found at 38", [](WavLayout& w) { w.fmtSize = 18; }, nullptr},
    {"no samples", [](WavLayout& w) { w.samples.clear(); }, nullptr},
    {"bytes after the data chunk are ignored",
     [](WavLayout& w) { w.dataSize = 2; }, nullptr},
    {"step 1: not RIFF", [](WavLayout& w) { w.riff = "RIFX"; }, MSG_NOT_WAV},
    {"step 2: RIFF with another form type", [](WavLayout& w) { w.wave = "AVI "; }, MSG_NOT_WAV},
    {"step 2: first chunk is not fmt", [](WavLayout& w) { w.fmt = "JUNK"; }, MSG_NOT_WAV},
    {"step 3: IEEE float", [](WavLayout& w) { w.format = 3; }, MSG_NOT_PCM},
    {"step 3: ADPCM", [](WavLayout& w) { w.format = 0x11; }, MSG_NOT_PCM},
    {"step 4: stereo", [](WavLayout& w) { w.channels = 2; }, MSG_NOT_MONO},
    {"step 4 before step 6: stereo 16-bit",
     [](WavLayout& w) { w.channels = 2, w.bits = 16; }, MSG_NOT_MONO},
    {"step 5: 11025 Hz", [](WavLayout& w) { w.rate = 11025; }, MSG_NOT_RATE},
    {"step 5: 44100 Hz", [](WavLayout& w) { w.rate = 44100; }, MSG_NOT_RATE},
    {"step 6: 16-bit", [](WavLayout& w) { w.bits = 16; }, MSG_NOT_8BIT},
    {"step 7: LIST chunk before data", [](WavLayout& w) { w.between = ListChunk(); }, MSG_WAV_ERROR},
    {"step 7: no data tag", [](WavLayout& w) { w.data = "fact"; }, MSG_WAV_ERROR},
    {"fmt size points beyond the end", [](WavLayout& w) { w.fmtSizeField = 1000; }, MSG_WAV_ERROR},
    {"fmt size near 4 GiB", [](WavLayout& w) { w.fmtSizeField = 0xFFFFFFF0; }, MSG_WAV_ERROR},
    {"data size points beyond the end", [](WavLayout& w) { w.dataSize = 4; }, MSG_WAV_ERROR},
    {"data size near 4 GiB", [](WavLayout& w) { w.dataSize = 0xFFFFFFFF; }, MSG_WAV_ERROR},
};

TEST(WavReader, ChecksInOrderWithTheirMessages)
{
    for (const WavCase& c : WAV_CASES) {
        SCOPED_TRACE(c.name);
        WavLayout layout;
        c.change(layout);
        SoundEntry entry;
        std::string message;
        // MakeWav's bytes go straight to the checker, with no file involved.
        const bool accepted = CheckWavBytes(MakeWav(layout), entry, message);
        if (!c.message) {
            ASSERT_TRUE(accepted) << message;
            // Rate codes are 16 for 16000 Hz and 8 for the other accepted layouts.
            EXPECT_EQ(entry.rateCode, layout.rate == 16000 ? 16 : 8);
            const auto expected = std::vector<uint8_t>(
                layout.samples.begin(), layout.samples.begin() + layout.dataSize.value_or(layout.samples.size()));
            EXPECT_EQ(entry.samples, expected);
            EXPECT_EQ(entry.size(), expected.size());
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(message, c.message);
        }
    }
}

TEST(WavReader, EveryTruncatedFileIsAFormatError)
{
    // Both fmt sizes are tried, since 18 moves every later field by two bytes.
    for (const uint32_t fmtSize : {16u, 18u}) {
        WavLayout layout;
        layout.fmtSize = fmtSize;
        const std::vector<uint8_t> full = MakeWav(layout);
        // Every prefix, from empty up to one byte short of the whole file.
        for (size_t length = 0; length < full.size(); ++length) {
            SCOPED_TRACE("fmt " + std::to_string(fmtSize) + ", cut to " + std::to_string(length));
            SoundEntry entry;
            std::string message;
            EXPECT_FALSE(CheckWavBytes({full.data(), length}, entry, message));
            // Even prefixes too short to hold the RIFF tag give the format error, not MSG_NOT_WAV.
            EXPECT_EQ(message, MSG_WAV_ERROR);
        }
    }
}

TEST(WavReader, ShortFileWithWrongTagFailsAtItsStep)
{
    const std::vector<uint8_t> text = {'a', 'b', 'c', 'd', 'e'};
    SoundEntry entry;
    std::string message;
    // Unlike a cut file, these five bytes fail at step 1, because their first four are there and
    // are not RIFF.
    EXPECT_FALSE(CheckWavBytes(text, entry, message));
    EXPECT_EQ(message, MSG_NOT_WAV);
}

struct NameCase {
    const char* name;
    std::string fileName;
    std::string soundName;  // code page 1251
};

// File titles lose everything from the first dot and keep 19 bytes after conversion, one fewer
// than typed names. A title that is not valid UTF-8 keeps its bytes unconverted. The 20-letter
// case is 40 UTF-8 bytes, which become 20 after conversion, of which 19 are kept.
const std::vector<NameCase> NAME_CASES = {
    {"extension removed", "bell.wav", "bell"},
    {"cut at the first dot", "door.bell.wav", "door"},
    {"no extension", "chime", "chime"},
    {"long title keeps 19 characters", "abcdefghijklmnopqrstuvwxyz.wav", "abcdefghijklmnopqrs"},
    {"Cyrillic title converted before cutting",
     "\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA.wav",  // звонок
     "\xE7\xE2\xEE\xED\xEE\xEA"},
    {"20 Cyrillic letters keep 19 bytes",
     "\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0"
     "\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0\xD0\xB0.wav",
     std::string(19, '\xE0')},
    {"character without a code becomes ?", "ma\xC3\xB1" "ana.wav", "ma?ana"},
    {"spaces stay", "front door.wav", "front door"},
    {"code page 1251 bytes kept as they are", "\xE7\xE2\xEE\xED\xEE\xEA.wav", "\xE7\xE2\xEE\xED\xEE\xEA"},
    {"code page 1251 title cut at its first dot", "\xE4\xE2\xE5\xF0\xFC.2.wav", "\xE4\xE2\xE5\xF0\xFC"},
    {"code page 1251 title keeps 19 bytes", std::string(25, '\xFF') + ".wav", std::string(19, '\xFF')},
    {"one byte that is not UTF-8 makes the title 1251", "bell\xB9" "5.wav", "bell\xB9" "5"},
};

TEST(WavReader, NamesComeFromTheFileTitle)
{
    // One folder serves all cases; the file names differ, so the files do not collide.
    TempDir dir;
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.fileName);
        // The default layout is used, so only the name varies.
        WriteBytes(path, MakeWav({}));
        SoundEntry entry;
        std::string message;
        ASSERT_TRUE(ReadWavFile(path, entry, message)) << message;
        EXPECT_EQ(entry.name, c.soundName);
        EXPECT_EQ(entry.samples, (std::vector<uint8_t>{0x80, 0x81, 0x7F}));
    }
}

TEST(WavReader, FilesThatCannotBeAddedAreNamedInTheMessage)
{
    TempDir dir;
    // Each path below fails for a different reason; .stereo.wav breaks both the format check and
    // the dot rule.
    WriteBytes(dir.File(".chime.wav"), MakeWav({}));
    std::filesystem::create_directory(dir.File("folder.wav"));
    WavLayout stereo;
    stereo.channels = 2;
    WriteBytes(dir.File(".stereo.wav"), MakeWav(stereo));
    ASSERT_EQ(mkfifo(dir.File("pipe.wav").c_str(), 0644), 0);
    WriteBytes(dir.File("huge.wav"), MakeWav({}));
    // 6 << 30 is 6442450944 bytes, the length the message must quote.
    std::filesystem::resize_file(dir.File("huge.wav"), 6ull << 30);  // sparse: takes no disk

    using enum WavFileResult;
    // ReadWavFileResult and ReadWavFile both run on each path, and the first must sort the failure
    // as REJECTED or UNREADABLE.
    const struct {
        const char* name;
        std::string path;
        std::string containing;
        WavFileResult result;
    } cases[] = {
        {"title beginning with a dot gives no name", dir.File(".chime.wav"), "begins with \".\"", REJECTED},
        {"missing file", dir.File("gone.wav"), "No such file", UNREADABLE},
        {"a folder", dir.File("folder.wav"), "Is a directory", UNREADABLE},
        {"a named pipe", dir.File("pipe.wav"), "named pipe", UNREADABLE},
        {"an endless device", "/dev/zero", "device", UNREADABLE},
        {"larger than any container", dir.File("huge.wav"), "6442450944 bytes long", UNREADABLE},
        {"format checks come before the name", dir.File(".stereo.wav"), MSG_NOT_MONO, REJECTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEntry entry;
        // A failed read must leave the entry as it was, which is checked at the end.
        entry.name = "kept";
        std::string message;
        EXPECT_EQ(ReadWavFileResult(c.path, entry, message), c.result);
        // Only the format-check message counts as a check message; the others describe a file
        // problem.
        EXPECT_EQ(IsWavCheckMessage(message), c.containing == MSG_NOT_MONO);
        EXPECT_FALSE(ReadWavFile(c.path, entry, message));
        EXPECT_NE(message.find(c.containing), std::string::npos) << message;
        // Format-check messages need not include the path, but every other message must.
        if (c.containing != MSG_NOT_MONO) {
            EXPECT_NE(message.find(c.path), std::string::npos) << message;
        }
        EXPECT_EQ(entry.name, "kept");
    }
}

}  // namespace

namespace {

// The example sounds must pass, with names taken from their titles and rate codes of 8 or 16.
TEST(WavReader, ExampleSoundsAreAccepted)
{
    const struct {
        const char* file;
        const char* name;
        uint8_t rateCode;
    } cases[] = {{"beep.wav", "beep", 8}, {"chirp.wav", "chirp", 16}, {"knock.wav", "knock", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SoundEntry entry;
        std::string message;
        ASSERT_TRUE(ReadWavFile(std::string(EXAMPLE_SOUNDS) + "/" + c.file, entry, message)) << message;
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.rateCode, c.rateCode);
        EXPECT_GT(entry.size(), 0u);
    }
}

}  // namespace
