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
    CONVERT_UNREADABLE,  // missing, not allowed, or not a regular file
};

// Told the source frames decoded so far and their total (0 when the file does
// not say), over both passes when normalising (the file is decoded twice: once
// for its peak, once to convert); returning false cancels the conversion.
using ConvertProgress = std::function<bool(uint64_t nDone, uint64_t nTotal)>;

// Receives the converted samples in order, a block at a time; returning false
// (with message set) stops the conversion, which then fails.
using ConvertSink = std::function<bool(std::span<const uint8_t> samples, std::string& message)>;

// What a conversion gave besides its samples.
struct ConvertReport {
    uint8_t rateCode = RATE_CODE_8K;
    uint64_t nSamples = 0;
    // The source has sound (its peak is above -60 dB) but the result is silent:
    // its sound is above what the rate carries, or its channels cancel out.
    bool bSilenced = false;
};

// A sentence for a report's bSilenced, naming the file.
std::string SilencedWarning(const std::string& file, uint8_t rateCode);

// Samples per second that options give for a source at sourceRate.
uint32_t ConvertedRate(const ConvertOptions& options, uint32_t sourceRate);

// Converts the file at path (as the file system spells it) into sink, holding
// only a few blocks of sound whatever the file's length. Folders, pipes and
// devices are refused unopened. On failure sets message to a sentence naming
// the file and the reason. Never throws.
ConvertStatus ConvertSoundStream(const std::string& path, const ConvertOptions& options, const ConvertSink& sink,
                                 ConvertReport& report, std::string& message, const ConvertProgress& progress = {});

// Converts the file into a sound named after the file's title, as a WAV file's
// sound is named (a title beginning with "." gives no name and is refused).
ConvertStatus ConvertSoundFile(const std::string& path, const ConvertOptions& options, SoundEntry& entry,
                               std::string& message, const ConvertProgress& progress = {},
                               ConvertReport* report = nullptr);

// The same for a file's bytes already in memory; title names the sound and
// stands for the file in messages.
ConvertStatus ConvertSoundBytes(std::span<const uint8_t> bytes, const std::string& title,
                                const ConvertOptions& options, SoundEntry& entry, std::string& message,
                                const ConvertProgress& progress = {}, ConvertReport* report = nullptr);
