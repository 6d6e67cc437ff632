#pragma once
// Whole-file reads and writes with a readable reason on failure.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Longest file the packer reads: a sound container's offsets are 32-bit, so
// no container, and no WAV file whose sound would fit one, is longer.
constexpr uint64_t MAX_PACKER_FILE = 0xFFFFFFFF;

// Reads the whole of a regular file of at most maxSize bytes. Folders, pipes,
// devices and longer files are refused before anything is read, and a file
// that does not fit in memory fails instead of ending the program. On failure
// returns false and sets error to the reason.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   uint64_t maxSize = MAX_PACKER_FILE);

// Creates or replaces the file with bytes, through CReplacingFile. On failure
// returns false, sets error and leaves an earlier file as it was.
bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// Creates the file with bytes only if nothing of that name exists; alreadyExists
// tells that case from other failures. A failed write leaves no file behind.
bool WriteNewFileBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                       bool& alreadyExists);

// A file written in a temporary file beside it and renamed over it once
// complete, so a failed or abandoned write never damages what was there.
// A symbolic link is followed and its target replaced; the target's
// permissions are kept. Only a regular file is replaced.
class CReplacingFile {
public:
    CReplacingFile() = default;
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    bool Open(const std::string& path, std::string& error);
    bool Write(std::span<const uint8_t> bytes, std::string& error);
    // Writes over bytes written before (a header whose sizes are known at the end).
    bool WriteAt(uint64_t offset, std::span<const uint8_t> bytes, std::string& error);
    // Flushes the temporary file and renames it into place.
    bool Commit(std::string& error);

private:
    void Abandon();

    int m_nFd = -1;
    std::string m_strTarget;
    std::string m_strTemp;
};
