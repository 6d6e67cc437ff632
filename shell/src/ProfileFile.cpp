#include "shell/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "codeeditor/ColorEditModel.h"

namespace {

std::string SystemReason()
{
    return std::strerror(errno);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

bool ReadProfileFile(const std::string& path, std::string& bytes, FileError& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = {false, SystemReason()};
        return false;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = {false, SystemReason()};
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    bytes = std::move(content);
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileError& error)
{
    // Through a symbolic link the link stays and the file it names gets the new text.
    std::string target = path;
    if (char* const resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat old {};
    const bool bExists = ::stat(target.c_str(), &old) == 0;
    if (bExists && !S_ISREG(old.st_mode)) {
        error = {false, std::strerror(EISDIR)};
        return false;
    }
    if (bExists && ::access(target.c_str(), W_OK) != 0) {
        error = {true, SystemReason()};
        return false;
    }

    const std::filesystem::path targetPath(target);
    std::filesystem::path folder = targetPath.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string temp = (folder / ("." + targetPath.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = {false, SystemReason()};
        return false;
    }
    const mode_t mode = bExists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    bool bOk = WriteAll(fd, bytes) && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
    if (bOk && bExists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Only possible for a privileged user; others keep their own ownership.
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    if (!bOk) {
        error = {false, SystemReason()};
    }
    if (::close(fd) != 0 && bOk) {
        error = {false, SystemReason()};
        bOk = false;
    }
    if (bOk && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = {false, SystemReason()};
        bOk = false;
    }
    if (!bOk) {
        ::unlink(temp.c_str());
        return false;
    }
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::string ToDiskText(std::string_view text)
{
    std::string disk;
    disk.reserve(text.size() + text.size() / 16);
    char previous = '\0';
    for (const char c : text) {
        if (c == '\n' && previous != '\r') {
            disk += '\r';
        }
        disk += c;
        previous = c;
    }
    return disk;
}

std::string RemoveCarriageReturns(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (c != '\r') {
            clean += c;
        }
    }
    return clean;
}

ProfileFit CheckProfileFits(std::string_view bytes)
{
    if (bytes.find('\0') != std::string_view::npos) {
        return PROFILE_HOLDS_NUL;
    }
    return RemoveControlChars(bytes).size() > static_cast<size_t>(COLOREDIT_MAX_TEXT) ? PROFILE_TOO_LONG
                                                                                      : PROFILE_FITS;
}
