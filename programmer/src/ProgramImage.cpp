/*
 * Loads program files into memory for transfer. ReadInto opens without blocking, accepts only
 * regular files up to a limit, and reads into a buffer that starts with an optional prefix,
 * growing it if the file grows. A path containing SOUND_CONTAINER_MARK gets SOUND_PROGRAM_NAME in
 * front; other files may be longer by the room a name and its zero take. SplitProgramImage finds
 * the zero that ends the name ahead of the data.
 */
#include "programmer/ProgramImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova {
namespace {

// The data size travels as 32 bits; leave room for the name in front.
constexpr uint64_t MAX_FILE_SIZE = std::numeric_limits<uint32_t>::max() - sizeof SOUND_PROGRAM_NAME;
// A device's capacity is a 32-bit number of data bytes.
constexpr uint64_t MAX_DATA_SIZE_IN_FILE = std::numeric_limits<uint32_t>::max();

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_nFd(fd) {}
    ~FileDescriptor()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    // Copying is deleted so that no two objects close the same descriptor.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_nFd; }

private:
    int m_nFd = -1;
};

}  // namespace

namespace {

// Reads a regular file of at most limit bytes into bytes after prefix. On READ_TOO_LONG
// size is the file's size.
ReadResult ReadInto(const std::string& path, std::span<const uint8_t> prefix, uint64_t limit,
                    std::vector<uint8_t>& bytes, std::string& reason, uint64_t& size)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) {
        reason = std::strerror(errno);
        return READ_FAILED;
    }
    struct stat info{};
    if (fstat(file.Get(), &info) != 0) {
        reason = std::strerror(errno);
        return READ_FAILED;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return READ_FAILED;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return READ_FAILED;
    }
    size = static_cast<uint64_t>(info.st_size);
    // The fstat size is checked first; the read loop checks the limit again in case the file grew.
    if (size > limit) {
        reason = std::strerror(EFBIG);
        return READ_TOO_LONG;
    }

    std::vector<uint8_t> content;
    try {
        // reserve and resize may throw bad_alloc for a huge file, which is caught below and
        // reported as ENOMEM.
        content.reserve(prefix.size() + static_cast<size_t>(size));
        content.assign(prefix.begin(), prefix.end());
        content.resize(prefix.size() + static_cast<size_t>(size));
        size_t done = prefix.size();
        for (;;) {
            // The file may have grown since it was measured.
            if (done == content.size())
                content.resize(done + 65536);
            ssize_t n = read(file.Get(), content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                reason = std::strerror(errno);
                return READ_FAILED;
            }
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
            // A file that grew past the limit while being read reports the byte count read so far.
            if (done - prefix.size() > limit) {
                size = done - prefix.size();
                reason = std::strerror(EFBIG);
                return READ_TOO_LONG;
            }
        }
        // Trims the unused part of a 64 KiB extension, or the shortfall if the file shrank.
        content.resize(done);
    } catch (const std::bad_alloc&) {
        reason = std::strerror(ENOMEM);
        return READ_FAILED;
    }
    // bytes changes only on success.
    bytes = std::move(content);
    return READ_OK;
}

bool IsSoundContainerPath(std::string_view path)
{
    return path.find(SOUND_CONTAINER_MARK) != std::string_view::npos;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason)
{
    uint64_t size = 0;
    return ReadInto(path, {}, MAX_FILE_SIZE, bytes, reason, size) == READ_OK;
}

ReadResult ReadProgramImage(const std::string& path, std::vector<uint8_t>& image, std::string& reason)
{
    // A compiled profile carries its name and terminator in front of the data.
    const bool sound = IsSoundContainerPath(path);
    std::span<const uint8_t> prefix;
    if (sound)
        prefix = {reinterpret_cast<const uint8_t*>(SOUND_PROGRAM_NAME), sizeof SOUND_PROGRAM_NAME};
    // A sound file is all data, its name being supplied; any other file carries a name of up to
    // MAX_PROGRAM_NAME bytes and its zero.
    const uint64_t limit = MAX_DATA_SIZE_IN_FILE + (sound ? 0 : MAX_PROGRAM_NAME + 1);
    uint64_t size = 0;
    ReadResult result = ReadInto(path, prefix, limit, image, reason, size);
    // The size found replaces the strerror text in the message.
    if (result == READ_TOO_LONG)
        reason = std::to_string(size) + " bytes; no device takes more than " +
                 std::to_string(MAX_DATA_SIZE_IN_FILE) + " bytes of data";
    return result;
}

std::vector<uint8_t> MakeProgramImage(std::string_view path, std::span<const uint8_t> fileBytes)
{
    std::vector<uint8_t> image;
    if (IsSoundContainerPath(path)) {
        image.reserve(sizeof SOUND_PROGRAM_NAME + fileBytes.size());
        image.assign(std::begin(SOUND_PROGRAM_NAME), std::end(SOUND_PROGRAM_NAME));
    }
    image.insert(image.end(), fileBytes.begin(), fileBytes.end());
    return image;
}

ImageParts SplitProgramImage(std::span<const uint8_t> image)
{
    size_t look = std::min(image.size(), MAX_PROGRAM_NAME + 1);
    auto zero = std::find(image.begin(), image.begin() + look, 0);
    if (zero == image.begin() + look)
        return {look < MAX_PROGRAM_NAME + 1 ? IMAGE_TOO_SHORT : IMAGE_NAME_TOO_LONG, 0, 0};
    auto length = static_cast<size_t>(zero - image.begin());
    // For an image "AB", 0, data..., the name length is 2 and the data starts at offset 3.
    return {IMAGE_OK, length, length + 1};
}

}  // namespace kestova
