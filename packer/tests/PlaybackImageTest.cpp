// The 44-byte WAV header a sound is played from.

#include <gtest/gtest.h>

#include "packer/PlaybackImage.h"
#include "packer/WavReader.h"

namespace {

std::vector<uint8_t> Header(uint32_t samples, uint32_t rate)
{
    // Returns v as n little-endian bytes, lowest byte first.
    auto le = [](uint32_t v, int n) {
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return out;
    };
    std::vector<uint8_t> header;
    auto add = [&](std::vector<uint8_t> part) { header.insert(header.end(), part.begin(), part.end()); };
    add({'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its own 8 bytes: the 36 further header bytes plus the
    // samples.
    add(le(36 + samples, 4));
    add({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    add(le(16, 4));
    // Format 1 and one channel, then the rate twice, as sample rate and as byte rate, which match
    // for 8-bit mono; block align 1 and 8 bits follow.
    add(le(1, 2));
    add(le(1, 2));
    add(le(rate, 4));
    add(le(rate, 4));
    add(le(1, 2));
    add(le(8, 2));
    add({'d', 'a', 't', 'a'});
    add(le(samples, 4));
    return header;
}

TEST(PlaybackImage, HeaderForEightThousandSamplesAtSixteenKilohertz)
{
    SoundEntry sound{"bell", RATE_CODE_16K, std::vector<uint8_t>(8000, 0x42)};
    const std::vector<uint8_t> image = BuildPlaybackImage(sound);
    // 44 header bytes plus 8000 samples gives 8044.
    ASSERT_EQ(image.size(), 8044u);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 44), Header(8000, 16000));
    // "RIFF", 8036, "WAVE"
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 12),
              (std::vector<uint8_t>{'R', 'I', 'F', 'F', 0x64, 0x1F, 0, 0, 'W', 'A', 'V', 'E'}));
    // The samples follow the header unchanged.
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 44, image.end()), sound.samples);
}

TEST(PlaybackImage, RateFollowsTheRateCode)
{
    const struct {
        uint8_t rateCode;
        uint32_t rate;
    } cases[] = {{8, 8000}, {16, 16000}, {0, 8000}, {11, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.rateCode});
        const SoundEntry sound{"a", c.rateCode, {1, 2}};
        const std::vector<uint8_t> image = BuildPlaybackImage(sound);
        EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 44), Header(2, c.rate));
    }
}

TEST(PlaybackImage, ImagePassesTheWavChecks)
{
    const SoundEntry sound{"a", RATE_CODE_16K, {0x10, 0x20, 0x30}};
    SoundEntry read;
    std::string message;
    // Reading the image back through the WAV checks must give the same rate code and samples.
    ASSERT_TRUE(CheckWavBytes(BuildPlaybackImage(sound), read, message)) << message;
    EXPECT_EQ(read.rateCode, sound.rateCode);
    EXPECT_EQ(read.samples, sound.samples);
}

}  // namespace
