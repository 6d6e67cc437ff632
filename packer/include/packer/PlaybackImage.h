#pragma once
// The WAV image a sound is played from: a 44-byte header and its samples.

#include <cstdint>
#include <vector>

#include "packer/SoundEntry.h"

constexpr size_t PLAYBACK_HEADER_SIZE = 44;

// Samples per second of a rate code: 16000 for 16, else 8000.
uint32_t PlaybackRate(uint8_t rateCode);

// The 44-byte header of an 8-bit mono PCM WAV file of samples at rateCode.
std::vector<uint8_t> BuildPlaybackHeader(uint8_t rateCode, uint32_t samples);

// Header and samples of the sound as one 8-bit mono PCM WAV file.
std::vector<uint8_t> BuildPlaybackImage(const SoundEntry& sound);
