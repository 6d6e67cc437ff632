// Any bytes read as a sound container: no read outside them, and what was
// read lays out again into a container of the same length that reads back
// the same.

#include <cstdlib>

#include "packer/SoundContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SoundList sounds;
    std::string error;
    if (!ParseContainer({data, size}, sounds, error))
        return 0;
    std::vector<uint8_t> bytes;
    // An accepted container has no bytes the directory does not account for.
    if (!BuildContainer(sounds, bytes, error) || bytes.size() != size)
        std::abort();
    SoundList again;
    if (!ParseContainer(bytes, again, error) || again.size() != sounds.size())
        std::abort();
    for (auto a = sounds.cbegin(), b = again.cbegin(); a != sounds.cend(); ++a, ++b)
        if (a->name != b->name || a->rateCode != b->rateCode || a->samples != b->samples)
            std::abort();
    return 0;
}
