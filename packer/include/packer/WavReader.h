#pragma once
// Reads a WAV file and checks that a device can play it as it stands.

#include <cstdint>
#include <span>
#include <string>

#include "packer/SoundEntry.h"

inline constexpr const char* MSG_NOT_WAV = "is not WAV format!!!";
inline constexpr const char* MSG_NOT_PCM = "is not WAV PCM format!!!";
inline constexpr const char* MSG_NOT_MONO = "is not WAV mono format!!!";
inline constexpr const char* MSG_NOT_RATE = "is not WAV 8 KHz or 16 KHz format!!!";
inline constexpr const char* MSG_NOT_8BIT = "is not WAV 8 bit format!!!";
inline constexpr const char* MSG_WAV_ERROR = "WAV format ERROR!!!";

// Checks the bytes of a WAV file field by field. On success fills the entry's
// rate code and samples (not its name); otherwise sets message to the first
// failed check's text.
bool CheckWavBytes(std::span<const uint8_t> bytes, SoundEntry& entry, std::string& message);

// Reads and checks the file at path (as the file system spells it) and names
// the sound after the file's title. On failure sets message: a check's text,
// or a sentence naming the file when it cannot be read, gives no name or holds
// more than a sound container can.
bool ReadWavFile(const std::string& path, SoundEntry& entry, std::string& message);

enum class WavFileResult {
    ACCEPTED,
    REJECTED,    // read, but not a sound the packer takes
    UNREADABLE,  // missing, not a regular file, too long to read, or an I/O error
};

// As ReadWavFile, telling a file that could not be read from a rejected one.
WavFileResult ReadWavFileResult(const std::string& path, SoundEntry& entry, std::string& message);

// True for the text of a failed check, which does not name the file.
bool IsWavCheckMessage(const std::string& message);
