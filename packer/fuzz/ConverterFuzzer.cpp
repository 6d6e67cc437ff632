// Any bytes given to the converter as a sound file: it converts them or says
// why not, and a converted sound is within its bounds and passes the WAV checks.

#include <cstdlib>

#include "packer/PlaybackImage.h"
#include "packer/SoundConverter.h"
#include "packer/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A small bound keeps damaged headers from asking for gigabytes.
    ConvertOptions options;
    options.nMaxSamples = 1 << 20;
    options.nRate = size % 2 ? 8000 : 16000;
    options.bNormalize = size % 3 != 0;
    SoundEntry sound;
    std::string message;
    switch (ConvertSoundBytes({data, size}, "fuzz.wav", options, sound, message)) {
    case CONVERT_DONE: {
        SoundEntry checked;
        if (sound.samples.size() > options.nMaxSamples || sound.rateCode != options.nRate / 1000 ||
            !CheckWavBytes(BuildPlaybackImage(sound), checked, message) || checked.samples != sound.samples)
            std::abort();
        break;
    }
    case CONVERT_FAILED:
    case CONVERT_UNREADABLE:
        if (message.find("fuzz.wav") == std::string::npos)
            std::abort();
        break;
    case CONVERT_CANCELLED:
        std::abort();
    }
    return 0;
}
