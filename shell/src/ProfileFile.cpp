/*
 * Reads and writes profile files on disk with POSIX calls, and reports each failure as a FileError
 * holding a reason text. Reading takes only regular files and holds them to a byte limit, both up
 * front and while reading. Writing goes to a hidden temporary file in the same folder and renames
 * it over the target, and it rewrites the target in place when no temporary file can be created.
 * ToDiskText turns bare LF into CRLF, and CheckProfileFits tests a text against the editor's
 * limit.
 */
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

// Gives the text for the current errno, so it must be called before anything else can change
// errno.
std::string SystemReason()
{
    return std::strerror(errno);
}

// A write may take fewer bytes than asked, so it loops, dropping the written prefix; EINTR is
// retried and any other error returns false with errno set.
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

// For example a folder gives "not a regular file (a folder)".
std::string DescribeNotRegular(mode_t mode)
{
    const char* const kind = S_ISDIR(mode)                    ? "a folder"
                           : S_ISFIFO(mode)                   ? "a pipe"
                           : S_ISCHR(mode) || S_ISBLK(mode)   ? "a device"
                           : S_ISSOCK(mode)                   ? "a socket"
                                                              : "not a plain file";
    return std::string("not a regular file (") + kind + ")";
}

// Rewrites an existing file where it lies. The new size is reserved first, so a full disk is
// found before the old text is touched.
bool WriteInPlace(const std::string& target, std::string_view bytes, std::string& reason)
{
    // O_NONBLOCK stops the open from waiting on a pipe, and the fstat below then turns away
    // anything that is not a regular file.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = SystemReason();
        return false;
    }
    struct stat st {};
    bool bOk = ::fstat(fd, &st) == 0;
    if (bOk && !S_ISREG(st.st_mode)) {
        // Setting errno lets SystemReason below report the cause.
        errno = EINVAL;
        bOk = false;
    }
    if (bOk && !bytes.empty()) {
        const int nError = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
        // Only a lack of room stops here; a file system without reservation writes as it can.
        if (nError == ENOSPC || nError == EFBIG || nError == EDQUOT || nError == EIO) {
            errno = nError;
            bOk = false;
        }
    }
    // The truncate comes after the write so a longer old file loses its tail: with 10 old bytes
    // and 6 new ones, bytes 6 to 9 are cut off; fsync then makes the new text durable.
    bOk = bOk && WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0
       && ::fsync(fd) == 0;
    if (!bOk) {
        reason = SystemReason();
    }
    // A failing close is reported only if nothing failed before, so the first reason is the one
    // kept.
    if (::close(fd) != 0 && bOk) {
        reason = SystemReason();
        bOk = false;
    }
    return bOk;
}

// The umask can only be read by setting it, so the old mask is put back at once.
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

// On any failure bytes is left untouched; the second member of error is true only when the size
// limit is what failed.
bool ReadProfileFile(const std::string& path, std::string& bytes, FileError& error, long long nMaxBytes)
{
    // Not blocking: opening a pipe that nobody writes to would otherwise wait for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = {false, false, SystemReason()};
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = {false, false, SystemReason()};
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = {false, false, DescribeNotRegular(st.st_mode)};
        ::close(fd);
        return false;
    }
    if (st.st_size > nMaxBytes) {
        error = {false, true, "the file is " + std::to_string(st.st_size) + " bytes long"};
        ::close(fd);
        return false;
    }
    std::string content;
    content.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = {false, false, SystemReason()};
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        // A file that grows while it is read is held to the same limit.
        if (static_cast<long long>(content.size()) + got > nMaxBytes) {
            error = {false, true, "the file grew past " + std::to_string(nMaxBytes) + " bytes while it was read"};
            ::close(fd);
            return false;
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
    // realpath fails for a file that does not exist yet, and the path is then used as given.
    if (char* const resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat old {};
    const bool bExists = ::stat(target.c_str(), &old) == 0;
    if (bExists && !S_ISREG(old.st_mode)) {
        error = {false, false, DescribeNotRegular(old.st_mode)};
        return false;
    }
    // The rename needs only write access to the folder, so without this check a file the user may
    // not write could still be replaced; this is the only case where error's first member is true.
    if (bExists && ::access(target.c_str(), W_OK) != 0) {
        error = {true, false, SystemReason()};
        return false;
    }

    const std::filesystem::path targetPath(target);
    std::filesystem::path folder = targetPath.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // For dir/a.ev the temporary file is dir/.a.ev.XXXXXX, and mkostemp replaces the X's; being in
    // the same folder keeps it on the same file system for the rename.
    std::string temp = (folder / ("." + targetPath.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const std::string tempReason = "cannot create a temporary file in " + folder.string() + ": " + SystemReason();
        // A new file has no old file to rewrite in place, so it fails here.
        if (!bExists) {
            error = {false, false, tempReason};
            return false;
        }
        std::string inPlaceReason;
        if (WriteInPlace(target, bytes, inPlaceReason)) {
            return true;
        }
        error = {false, false, tempReason + "; writing the file in place failed: " + inPlaceReason};
        return false;
    }
    // An existing file keeps its permission bits, setuid, setgid and sticky included; a new file
    // gets 0666 less the umask, so umask 022 gives 0644.
    const mode_t mode = bExists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    bool bOk = WriteAll(fd, bytes) && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
    if (bOk && bExists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Only possible for a privileged user; others keep their own ownership.
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    if (!bOk) {
        error = {false, false, SystemReason()};
    }
    if (::close(fd) != 0 && bOk) {
        error = {false, false, SystemReason()};
        bOk = false;
    }
    if (bOk && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = {false, false, SystemReason()};
        bOk = false;
    }
    // On failure the temporary file is removed and the target has not been touched.
    if (!bOk) {
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename durable; a failure here is ignored because the new file
    // is already in place.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Adds CR before each LF that lacks one: "a\nb\r\nc" becomes "a\r\nb\r\nc"; the reserve allows one
// extra byte per 16.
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

// A NUL byte is checked first; length is measured only after control characters are removed and
// then compared with the editor's maximum.
ProfileFit CheckProfileFits(std::string_view bytes)
{
    if (bytes.find('\0') != std::string_view::npos) {
        return PROFILE_HOLDS_NUL;
    }
    return RemoveControlChars(bytes).size() > static_cast<size_t>(COLOREDIT_MAX_TEXT) ? PROFILE_TOO_LONG
                                                                                      : PROFILE_FITS;
}
