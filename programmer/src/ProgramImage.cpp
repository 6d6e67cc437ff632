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

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_nFd(fd) {}
    ~FileDescriptor()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_nFd; }

private:
    int m_nFd = -1;
};

}  // namespace

bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info{};
    if (fstat(file.Get(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > MAX_FILE_SIZE) {
        reason = std::strerror(EFBIG);
        return false;
    }

    std::vector<uint8_t> content;
    try {
        content.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        for (;;) {
            if (done == content.size())
                content.resize(done + 65536);
            ssize_t n = read(file.Get(), content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                reason = std::strerror(errno);
                return false;
            }
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
            if (done > MAX_FILE_SIZE) {
                reason = std::strerror(EFBIG);
                return false;
            }
        }
        content.resize(done);
    } catch (const std::bad_alloc&) {
        reason = std::strerror(ENOMEM);
        return false;
    }
    bytes = std::move(content);
    return true;
}

std::vector<uint8_t> MakeProgramImage(std::string_view path, std::span<const uint8_t> fileBytes)
{
    std::vector<uint8_t> image;
    if (path.find(SOUND_CONTAINER_MARK) != std::string_view::npos) {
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
    return {IMAGE_OK, length, length + 1};
}

}  // namespace kestova
