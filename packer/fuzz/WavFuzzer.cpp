// Any bytes given to the WAV checks: no read outside them, and an accepted
// file's samples lie inside it.

#include <cstdlib>

#include "packer/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoundEntry entry;
    std::string message;
    if (CheckWavBytes({data, size}, entry, message)) {
        if (entry.samples.size() > size || (entry.rateCode != 8 && entry.rateCode != 16))
            std::abort();
    } else if (message.empty()) {
        std::abort();
    }
    return 0;
}
