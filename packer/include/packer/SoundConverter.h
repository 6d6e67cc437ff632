#pragma once
// Turns any sound file the decoder reads (WAV of any kind, FLAC, Ogg Vorbis,
// Opus, MP3, ...) into a device sound: one channel, 8000 or 16000 samples per
// second, unsigned 8-bit samples with triangular dither.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "packer/SoundEntry.h"

// Most samples one sound can have in a container: its 32-bit offsets must
// still reach past the sound's own and the end entry's directory entries.
constexpr uint64_t CONVERT_MAX_SAMPLES = 0xFFFFFFFFull - 2 * 25;

constexpr uint32_t CONVERT_RATE_AUTO = 0;

struct ConvertOptions {
    // 8000 or 16000; CONVERT_RATE_AUTO takes 8000 for sources at 8000 samples
    // per second or less, else 16000.
    uint32_t nRate = CONVERT_RATE_AUTO;
    // Scales the loudest sample to just under full scale.
    bool bNormalize = true;
    // Longer sources are refused, before their samples are decoded when their
    // length is known from the header.
    uint64_t nMaxSamples = CONVERT_MAX_SAMPLES;
};

enum ConvertStatus {
    CONVERT_DONE,
    CONVERT_FAILED,
    CONVERT_CANCELLED,
};

// Told the source frames decoded so far and their total (0 when the file does
// not say); returning false cancels the conversion.
using ConvertProgress = std::function<bool(uint64_t nDone, uint64_t nTotal)>;

// Samples per second that options give for a source at sourceRate.
uint32_t ConvertedRate(const ConvertOptions& options, uint32_t sourceRate);

// Converts the file at path (as the file system spells it) and names the sound
// after the file's title, as a WAV file's sound is named. Folders, pipes and
// devices are refused unopened. On failure sets message to a sentence naming
// the file and the reason. Never throws.
ConvertStatus ConvertSoundFile(const std::string& path, const ConvertOptions& options, SoundEntry& entry,
                               std::string& message, const ConvertProgress& progress = {});

// The same for a file's bytes already in memory; title names the sound and
// stands for the file in messages.
ConvertStatus ConvertSoundBytes(std::span<const uint8_t> bytes, const std::string& title,
                                const ConvertOptions& options, SoundEntry& entry, std::string& message,
                                const ConvertProgress& progress = {});
