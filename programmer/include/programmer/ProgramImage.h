#pragma once
// The program image: a program name ended by a zero byte, then the data.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestova {

constexpr size_t MAX_PROGRAM_NAME = 20;
constexpr char SOUND_CONTAINER_MARK[] = ".psnd";
constexpr char SOUND_PROGRAM_NAME[] = "psnd";

// Reads a regular file completely. On false, reason says why (the system's reason, or
// that the path is not a regular file) and bytes are unchanged.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason);

enum ReadResult {
    READ_OK,
    READ_FAILED,    // reason: the system's reason, or that the path is not a regular file
    READ_TOO_LONG,  // reason: the file's size and the limit; nothing was read
};

// Reads the file to program straight into its program image (see MakeProgramImage). A
// file with more data than a device's 32-bit capacity could take is refused from its
// size, before any of it is read; so is one that memory cannot hold.
ReadResult ReadProgramImage(const std::string& path, std::vector<uint8_t>& image, std::string& reason);

// The image to program from a file's bytes: a path containing ".psnd" anywhere (case
// counts) puts "psnd" and a zero byte in front; any other file goes unchanged.
std::vector<uint8_t> MakeProgramImage(std::string_view path, std::span<const uint8_t> fileBytes);

enum ImageLayout {
    IMAGE_OK,
    IMAGE_TOO_SHORT,      // no zero byte in an image shorter than 21 bytes
    IMAGE_NAME_TOO_LONG,  // no zero byte in the first 21 bytes
};

// Where an image's name ends and its data begins.
struct ImageParts {
    ImageLayout nLayout = IMAGE_TOO_SHORT;
    size_t nNameLength = 0;
    size_t nDataStart = 0;
};

ImageParts SplitProgramImage(std::span<const uint8_t> image);

}  // namespace kestova
