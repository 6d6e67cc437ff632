/*
 * Builds the 44-byte WAV header of 8-bit mono PCM and appends a sound's samples after it. Rate
 * code 16 maps to 16000 samples per second and any other code to 8000.
 */
#include "packer/PlaybackImage.h"

#include <algorithm>
#include <cstring>

#include "LittleEndian.h"

namespace {

void PutTag(uint8_t* at, const char* tag)
{
    std::memcpy(at, tag, 4);
}

}  // namespace

uint32_t PlaybackRate(uint8_t rateCode)
{
    return rateCode == RATE_CODE_16K ? 16000 : 8000;
}

std::vector<uint8_t> BuildPlaybackHeader(uint8_t rateCode, uint32_t samples)
{
    const uint32_t rate = PlaybackRate(rateCode);
    std::vector<uint8_t> image(PLAYBACK_HEADER_SIZE);
    uint8_t* header = image.data();
    PutTag(header, "RIFF");
    // The RIFF size counts everything after this field: 36 header bytes plus the samples, so 1000
    // samples give 1036.
    PutLe(header + 4, 36 + samples, 4);
    PutTag(header + 8, "WAVE");
    PutTag(header + 12, "fmt ");
    PutLe(header + 16, 16, 4);
    PutLe(header + 20, 1, 2);  // PCM
    PutLe(header + 22, 1, 2);  // one channel
    PutLe(header + 24, rate, 4);
    // With one byte per sample and one channel, bytes per second equal the sample rate.
    PutLe(header + 28, rate, 4);  // bytes per second
    PutLe(header + 32, 1, 2);  // block alignment
    PutLe(header + 34, 8, 2);  // bits per sample
    PutTag(header + 36, "data");
    PutLe(header + 40, samples, 4);
    return image;
}

std::vector<uint8_t> BuildPlaybackImage(const SoundEntry& sound)
{
    std::vector<uint8_t> image = BuildPlaybackHeader(sound.rateCode, sound.size());
    image.insert(image.end(), sound.samples.begin(), sound.samples.end());
    return image;
}
