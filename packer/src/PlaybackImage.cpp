#include "packer/PlaybackImage.h"

#include <algorithm>
#include <cstring>

namespace {

void PutLe(std::vector<uint8_t>& image, size_t offset, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutTag(std::vector<uint8_t>& image, size_t offset, const char* tag)
{
    std::memcpy(image.data() + offset, tag, 4);
}

}  // namespace

uint32_t PlaybackRate(uint8_t rateCode)
{
    return rateCode == RATE_CODE_16K ? 16000 : 8000;
}

std::vector<uint8_t> BuildPlaybackImage(const SoundEntry& sound)
{
    const uint32_t rate = PlaybackRate(sound.rateCode);
    std::vector<uint8_t> image(PLAYBACK_HEADER_SIZE + sound.samples.size());
    PutTag(image, 0, "RIFF");
    PutLe(image, 4, 36 + sound.size(), 4);
    PutTag(image, 8, "WAVE");
    PutTag(image, 12, "fmt ");
    PutLe(image, 16, 16, 4);
    PutLe(image, 20, 1, 2);  // PCM
    PutLe(image, 22, 1, 2);  // one channel
    PutLe(image, 24, rate, 4);
    PutLe(image, 28, rate, 4);  // bytes per second
    PutLe(image, 32, 1, 2);  // block alignment
    PutLe(image, 34, 8, 2);  // bits per sample
    PutTag(image, 36, "data");
    PutLe(image, 40, sound.size(), 4);
    std::copy(sound.samples.begin(), sound.samples.end(), image.begin() + PLAYBACK_HEADER_SIZE);
    return image;
}
