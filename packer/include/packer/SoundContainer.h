#pragma once
// The sound container (.psnd): a directory of 25-byte entries, an end entry,
// then every sound's samples back to back.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packer/SoundEntry.h"

constexpr uint32_t CONTAINER_ENTRY_SIZE = 25;

// Length of the container the sounds make: 25 + the sum of (25 + size).
uint64_t ContainerSize(const SoundList& sounds);

// Lays out the container. Fails, with error set, for a sound without a name
// (it would end the directory early) or a container past 32-bit offsets.
bool BuildContainer(const SoundList& sounds, std::vector<uint8_t>& bytes, std::string& error);

// Reads a container's sounds. A damaged directory (an entry past the end, an
// offset past the end, offsets that decrease, a first offset other than the
// directory's end, an end offset other than the file's length) fails with
// error set and leaves sounds untouched.
bool ParseContainer(std::span<const uint8_t> bytes, SoundList& sounds, std::string& error);

// Creates or replaces the container file at path, through a temporary file
// renamed into place: a failed write leaves an earlier file as it was.
bool WriteContainer(const std::string& path, const SoundList& sounds, std::string& error);

// Reads the container file at path; sounds are replaced only when it succeeds.
// error names the file.
bool ReadContainer(const std::string& path, SoundList& sounds, std::string& error);
