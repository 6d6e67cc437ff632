#pragma once
// One sound of the packer: its name, rate code and 8-bit unsigned mono samples.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

constexpr uint8_t RATE_CODE_8K = 8;
constexpr uint8_t RATE_CODE_16K = 16;

// Longest name a container field holds: 20 bytes, zero-ended when shorter.
constexpr size_t SOUND_NAME_FIELD = 20;

struct SoundEntry {
    std::string name;  // code page 1251, 1 to 20 bytes, never empty
    uint8_t rateCode = RATE_CODE_8K;
    std::vector<uint8_t> samples;

    uint32_t size() const { return static_cast<uint32_t>(samples.size()); }
};

// The packer's sounds in container order. A list keeps each entry at one
// address, so windows can refer to entries while others come and go.
using SoundList = std::list<SoundEntry>;
