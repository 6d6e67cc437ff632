// The sound container: layout byte for byte, reading back, and damaged files.

#include <gtest/gtest.h>

#include <functional>

#include "TestFiles.h"
#include "packer/SoundContainer.h"

namespace {

// Builds a SoundEntry by moving the name and samples in, keeping each test's sound list short.
SoundEntry Sound(std::string name, uint8_t rateCode, std::vector<uint8_t> samples)
{
    return SoundEntry{std::move(name), rateCode, std::move(samples)};
}

// Uses EXPECT, so a failed build is reported with its error and the test carries on with whatever
// bytes came back.
std::vector<uint8_t> Build(const SoundList& sounds)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(BuildContainer(sounds, bytes, error)) << error;
    return bytes;
}

SoundList Parse(const std::vector<uint8_t>& bytes)
{
    SoundList sounds;
    std::string error;
    EXPECT_TRUE(ParseContainer(bytes, sounds, error)) << error;
    return sounds;
}

std::vector<std::string> Names(const SoundList& sounds)
{
    std::vector<std::string> names;
    for (const SoundEntry& sound : sounds)
        names.push_back(sound.name);
    return names;
}

// Writes the offset little-endian into bytes 21 to 24 of the given directory entry. For example,
// entry 2 with offset 81 sets bytes 71 to 74 to 0x51, 0, 0, 0.
void PutOffset(std::vector<uint8_t>& bytes, size_t entry, uint32_t offset)
{
    for (int i = 0; i < 4; ++i)
        bytes[entry * CONTAINER_ENTRY_SIZE + 21 + i] = static_cast<uint8_t>(offset >> (8 * i));
}

TEST(SoundContainer, OneSoundOfThreeSamplesIsFiftyThreeBytes)
{
    // Two 25-byte entries come first. Sound "a" has its name at 0, rate code 8 at 20, and sample
    // offset 50 at 21. The end entry at 25 has an empty name, and its offset of 53 at byte 46 is
    // the file length. The three samples fill bytes 50 to 52.
    std::vector<uint8_t> expected(53, 0);
    expected[0] = 'a';
    expected[20] = 8;
    expected[21] = 50;
    expected[25 + 21] = 53;
    expected[50] = 0x80, expected[51] = 0x81, expected[52] = 0x7F;

    const SoundList sounds = {Sound("a", 8, {0x80, 0x81, 0x7F})};
    EXPECT_EQ(Build(sounds), expected);
    EXPECT_EQ(ContainerSize(sounds), 53u);
}

TEST(SoundContainer, EmptyContainerIsTheEndEntryAlone)
{
    // With no sounds, only the end entry remains, and its offset 25 is both where the samples
    // would start and the file length.
    std::vector<uint8_t> expected(25, 0);
    expected[21] = 25;
    EXPECT_EQ(Build({}), expected);
    EXPECT_TRUE(Parse(expected).empty());
}

TEST(SoundContainer, SizeCountsEntriesAndSamples)
{
    const SoundList sounds = {Sound("a", 8, std::vector<uint8_t>(1000, 0x80)),
                              Sound("b", 16, std::vector<uint8_t>(2000, 0x80))};
    // 3075 is three entries of 25 bytes, plus 1000 and 2000 samples.
    EXPECT_EQ(ContainerSize(sounds), 3075u);
    EXPECT_EQ(Build(sounds).size(), 3075u);
}

// A 20-character name fills the whole field with no terminating zero. Parsing keeps at most 19
// characters, so "t" is lost.
TEST(SoundContainer, TwentyCharacterNameFillsItsFieldAndReadsBackAsNineteen)
{
    const std::string name = "abcdefghijklmnopqrst";
    const std::vector<uint8_t> bytes = Build({Sound(name, 8, {1})});
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 20), name);
    EXPECT_EQ(bytes[20], 8);
    EXPECT_EQ(Names(Parse(bytes)), std::vector<std::string>{name.substr(0, 19)});
}

// Entries sit at 0, 25 and 50 in the order given, not sorted by name, and parsing returns that
// same order.
TEST(SoundContainer, KeepsTheOrderOfAdding)
{
    const std::vector<uint8_t> bytes =
        Build({Sound("b", 8, {2}), Sound("a", 8, {1}), Sound("c", 8, {3})});
    EXPECT_EQ(bytes[0], 'b');
    EXPECT_EQ(bytes[25], 'a');
    EXPECT_EQ(bytes[50], 'c');
    EXPECT_EQ(Names(Parse(bytes)), (std::vector<std::string>{"b", "a", "c"}));
}

TEST(SoundContainer, RoundTripKeepsNamesRatesAndSamples)
{
    TempDir dir;
    // The list covers a name made of bytes above 0x7F, a sound with no samples, and two sounds
    // sharing a name. All must survive a write to disk and a read back.
    const SoundList sounds = {
        Sound("bell", 8, RampSamples(1000)),
        Sound("\xE7\xE2\xEE\xED\xEE\xEA", 16, RampSamples(3)),
        Sound("silent", 16, {}),
        Sound("bell", 8, {0xFF, 0x00}),
    };
    std::string error;
    ASSERT_TRUE(WriteContainer(dir.File("pack.psnd"), sounds, error)) << error;
    SoundList read;
    ASSERT_TRUE(ReadContainer(dir.File("pack.psnd"), read, error)) << error;
    ASSERT_EQ(read.size(), sounds.size());
    auto b = read.begin();
    for (auto a = sounds.begin(); a != sounds.end(); ++a, ++b) {
        EXPECT_EQ(b->name, a->name);
        EXPECT_EQ(b->rateCode, a->rateCode);
        EXPECT_EQ(b->samples, a->samples);
    }
}

TEST(SoundContainer, UnknownRateCodeReadsAsEight)
{
    // Rate code 11 is placed only in the first entry. It reads back as 8, while the second entry
    // keeps its 16.
    std::vector<uint8_t> bytes = Build({Sound("a", 16, {1}), Sound("b", 16, {2})});
    bytes[20] = 11;
    const SoundList read = Parse(bytes);
    EXPECT_EQ(read.front().rateCode, 8);
    EXPECT_EQ(read.back().rateCode, 16);
}

TEST(SoundContainer, SoundsWithoutANameAreNeverWritten)
{
    // Both an empty name and one that starts with a zero byte count as having no name. A single
    // nameless sound fails the whole build, even though the first sound is valid.
    for (const std::string& name : {std::string(), std::string("\0x", 2)}) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(BuildContainer({Sound("a", 8, {1}), Sound(name, 8, {2})}, bytes, error));
        EXPECT_NE(error.find("without a name"), std::string::npos) << error;
    }
}

// The damage function changes a copy of the good bytes, and error is a fragment the parse error
// must contain.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* error;
};

// Two sounds: directory 0..74, samples 75..77 and 78..79.
const std::vector<DamageCase> DAMAGE_CASES = {
    {"empty file", [](auto& b) { b.clear(); }, "entry 1 lies beyond the end"},
    {"directory cut inside the first entry", [](auto& b) { b.resize(20); }, "entry 1 lies beyond"},
    {"directory cut inside the end entry", [](auto& b) { b.resize(60); }, "entry 3 lies beyond"},
    {"end entry missing, names run to the end",
     [](auto& b) { b.resize(75); b[50] = 'x'; }, "entry 4 lies beyond"},
    {"first offset beyond the end", [](auto& b) { PutOffset(b, 0, 1000); },
     "offset of entry 1 points beyond"},
    {"end offset beyond the end", [](auto& b) { PutOffset(b, 2, 81); },
     "offset of entry 3 points beyond"},
    {"offsets decrease", [](auto& b) { PutOffset(b, 1, 70); }, "offset of entry 2 is smaller"},
    {"offset near 4 GiB", [](auto& b) { PutOffset(b, 1, 0xFFFFFFFF); },
     "offset of entry 2 points beyond"},
    {"samples cut short", [](auto& b) { b.pop_back(); }, "offset of entry 3 points beyond"},
    {"first offset at the file's start", [](auto& b) { PutOffset(b, 0, 0); },
     "offset of entry 1 is 0, not the end of the directory at 75"},
    {"first offset inside the first entry", [](auto& b) { PutOffset(b, 0, 10); },
     "offset of entry 1 is 10, not the end of the directory at 75"},
    {"first offset inside the end entry", [](auto& b) { PutOffset(b, 0, 74); },
     "offset of entry 1 is 74, not the end of the directory"},
    {"first offset skips a sample", [](auto& b) { PutOffset(b, 0, 76); },
     "offset of entry 1 is 76, not the end of the directory"},
    {"a byte after the last sound", [](auto& b) { b.push_back(0x80); },
     "the end entry gives the file length as 80, but the file has 81 bytes"},
    {"end offset short of the end", [](auto& b) { PutOffset(b, 2, 79); },
     "the end entry gives the file length as 79, but the file has 80 bytes"},
    {"empty container with a trailing byte", [](auto& b) { b.assign(26, 0); b[21] = 25; },
     "the end entry gives the file length as 25, but the file has 26 bytes"},
};

TEST(SoundContainer, DamagedContainersFailAndKeepTheCurrentSounds)
{
    // 80 bytes is three entries of 25 bytes plus 3 and 2 samples, matching the layout the damage
    // cases assume.
    const std::vector<uint8_t> good = Build({Sound("a", 8, {1, 2, 3}), Sound("b", 8, {4, 5})});
    ASSERT_EQ(good.size(), 80u);
    for (const DamageCase& c : DAMAGE_CASES) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        SoundList current = {Sound("kept", 16, {9})};
        std::string error;
        // Each damaged file must fail and leave current exactly as it was. A parse that fails
        // partway must not have cleared or filled the list.
        EXPECT_FALSE(ParseContainer(bytes, current, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(Names(current), std::vector<std::string>{"kept"});
    }
}

TEST(SoundContainer, EveryTruncationOfAContainerFails)
{
    const std::vector<uint8_t> good = Build({Sound("a", 8, {1, 2, 3}), Sound("b", 16, {4, 5})});
    // Every prefix from 0 to 79 bytes must fail: any cut either breaks the directory or makes the
    // end entry's length disagree with the file's.
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        SoundList sounds;
        std::string error;
        EXPECT_FALSE(ParseContainer({good.data(), length}, sounds, error));
    }
}

// Both read failures must include the path, so the user can tell which file was meant. Writing
// into a folder that does not exist fails with its own message.
TEST(SoundContainer, FileErrorsNameTheFile)
{
    TempDir dir;
    WriteBytes(dir.File("damaged.psnd"), {'a'});
    const struct {
        const char* name;
        std::string path;
        const char* containing;
    } cases[] = {
        {"missing", dir.File("none.psnd"), "Cannot read the sound container"},
        {"damaged", dir.File("damaged.psnd"), "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundList sounds;
        std::string error;
        EXPECT_FALSE(ReadContainer(c.path, sounds, error));
        EXPECT_NE(error.find(c.containing), std::string::npos) << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(WriteContainer(dir.File("no/such/folder.psnd"), {}, error));
    EXPECT_NE(error.find("Cannot write the sound container"), std::string::npos) << error;
}

}  // namespace
