#pragma once
// Whole-file reads and writes with a readable reason on failure.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Reads the whole file. On failure returns false and sets error to the system's reason.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Creates or replaces the file with bytes. On failure returns false and sets error.
bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
