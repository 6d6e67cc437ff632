// Playback through SDL's disk driver, which writes exactly what is played.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "SoundPlayer.h"
#include "TestFiles.h"

namespace {

// The midpoint of unsigned 8-bit samples; the disk driver's output holds it wherever nothing
// plays.
constexpr uint8_t SILENCE = 0x80;

size_t CountNotSilent(const std::vector<uint8_t>& bytes)
{
    size_t count = 0;
    for (uint8_t b : bytes)
        count += b != SILENCE;
    return count;
}

// SetUp points SDL at its disk driver and at the output file before any player is made in the test
// body.
class SoundPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_strOut.c_str(), 1);
    }

    TempDir m_dir;
    // This member is initialized after m_dir because members are built in declaration order; File
    // needs the folder's path to exist already.
    std::string m_strOut = m_dir.File("played.raw");
};

TEST_F(SoundPlayerTest, StopCutsTheSoundAndSilenceFollows)
{
    const SoundEntry sound{"long", RATE_CODE_8K, RampSamples(16000)};  // two seconds
    {
        CSoundPlayer player;
        std::string error;
        ASSERT_TRUE(player.Play(sound, error)) << error;
        // Waits for a quarter second of sound (2000 samples at 8 kHz), so Stop lands well inside
        // the two seconds.
        const auto started = AwaitFile(m_strOut, [](const auto& b) { return CountNotSilent(b) >= 2000; });
        ASSERT_GE(CountNotSilent(started), 2000u);
        player.Stop();
        const size_t stoppedAt = started.size();
        // Another 8000 bytes, one second at this rate, gives any sound that kept playing after
        // Stop time to show up as non-silent bytes.
        AwaitFile(m_strOut, [&](const auto& b) { return b.size() >= stoppedAt + 8000; });
    }
    // The player was destroyed when its block closed, before this final read.
    const std::vector<uint8_t> played = ReadBytes(m_strOut);

    // Silence while the device opened, the first samples in order, then silence to the end.
    size_t first = 0;
    while (first < played.size() && played[first] == SILENCE)
        ++first;
    size_t cut = 0;
    // RampSamples never holds 0x80, so the first non-silent byte is sample 0; cut counts how many
    // samples match in order from there.
    while (first + cut < played.size() && cut < sound.samples.size() && played[first + cut] == sound.samples[cut])
        ++cut;
    EXPECT_GE(cut, 2000u);
    EXPECT_LT(cut, sound.samples.size());
    // Every non-silent byte must lie in that matched run, so nothing sounds after the cut.
    EXPECT_EQ(CountNotSilent(played), cut);
}

TEST_F(SoundPlayerTest, WholeSoundPlaysToItsEnd)
{
    const SoundEntry sound{"short", RATE_CODE_16K, RampSamples(1600)};
    {
        CSoundPlayer player;
        std::string error;
        ASSERT_TRUE(player.Play(sound, error)) << error;
        AwaitFile(m_strOut, [](const auto& b) { return CountNotSilent(b) >= 1600; });
    }
    const std::vector<uint8_t> played = ReadBytes(m_strOut);
    size_t first = 0;
    while (first < played.size() && played[first] == SILENCE)
        ++first;
    // Keeps std::equal below from running past the end of what was played.
    ASSERT_GE(played.size(), first + sound.samples.size());
    EXPECT_TRUE(std::equal(sound.samples.begin(), sound.samples.end(), played.begin() + first));
    EXPECT_EQ(CountNotSilent(played), sound.samples.size());
}

// This test is not a fixture. An unknown driver name makes opening fail, and Play must report that
// through error.
TEST(SoundPlayer, NoDeviceIsReported)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    CSoundPlayer player;
    std::string error;
    EXPECT_FALSE(player.Play({"a", RATE_CODE_8K, {1, 2, 3}}, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
