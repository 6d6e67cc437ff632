/*
 * Implements whole-file reading and writing over POSIX descriptors and turns every failure into a
 * readable sentence through Fail and FailErrno. ReadFileBytes checks the opened file's kind and
 * length with fstat before reading, then keeps reading past the measured length while data still
 * comes. WriteNewFileBytes creates a file exclusively and removes it again if writing fails.
 * CReplacingFile writes into a hidden temporary file beside the target, copies the target's owner
 * and permissions onto it, and renames it over the target in Commit. Abandon closes and deletes
 * any pending temporary file; Open and the destructor both call it.
 */
#include "packer/FileBytes.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

// Closes the descriptor when the scope ends, so each early return in ReadFileBytes releases it.
class FdCloser {
public:
    explicit FdCloser(int fd) : m_nFd(fd) {}
    ~FdCloser()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_nFd;
};

// Sets error and returns false, so a caller can fail with a single return statement.
bool Fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

bool FailErrno(std::string& error, int code)
{
    return Fail(error, std::strerror(code));
}

// Why a file of this kind is not read or replaced; empty for a regular file.
std::string NotAFileReason(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    // A folder gets the system's own text for EISDIR.
    if (S_ISDIR(mode))
        return std::strerror(EISDIR);
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a file";
    return "it is not a regular file";
}

// Used both for the measured length and for a file that grows past the limit while it is read.
std::string TooLongReason(uint64_t length, uint64_t maxSize)
{
    return "it is " + std::to_string(length) + " bytes long, more than the " + std::to_string(maxSize) +
           " bytes a sound container can hold";
}

bool WriteAll(int fd, std::span<const uint8_t> bytes, std::string& error)
{
    while (!bytes.empty()) {
        // write may take fewer bytes than asked; the loop resumes after the part written and
        // retries when a signal interrupts it.
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return FailErrno(error, errno);
        }
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

mode_t NewFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and put straight back; a mask of
    // 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, uint64_t maxSize)
{
    // O_NONBLOCK: opening a pipe with no writer would otherwise wait for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FailErrno(error, errno);
    FdCloser closer(fd);
    struct stat info {};
    // fstat on the open descriptor checks the very file that will be read, whatever the name
    // points to afterwards.
    if (fstat(fd, &info) != 0)
        return FailErrno(error, errno);
    if (std::string reason = NotAFileReason(info.st_mode); !reason.empty())
        return Fail(error, std::move(reason));
    const auto length = static_cast<uint64_t>(info.st_size);
    if (length > maxSize)
        return Fail(error, TooLongReason(length, maxSize));

    // resize and insert may throw bad_alloc for a huge file; catching it turns that into a failure
    // instead of ending the program.
    try {
        bytes.resize(length);
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t count = read(fd, bytes.data() + got, bytes.size() - got);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return FailErrno(error, errno);
            // A file shorter than measured stops at its end, and bytes is then cut to what was
            // read.
            if (count == 0)
                break;
            got += static_cast<size_t>(count);
        }
        bytes.resize(got);
        // The file may have grown since it was measured, or report no length
        // at all, as some files of the kernel do.
        uint8_t chunk[65536];
        // Runs only when the first loop filled the whole measured length; a file that reports
        // length 0 always enters it.
        while (bytes.size() >= length) {
            const ssize_t count = read(fd, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return FailErrno(error, errno);
            if (count == 0)
                break;
            // The total is held to maxSize before each chunk is kept, even while the file grows.
            if (bytes.size() + static_cast<uint64_t>(count) > maxSize)
                return Fail(error, TooLongReason(bytes.size() + static_cast<uint64_t>(count), maxSize));
            bytes.insert(bytes.end(), chunk, chunk + count);
        }
    } catch (const std::bad_alloc&) {
        // Releases any partly filled buffer.
        bytes = {};
        return Fail(error, "there is not enough memory for its " + std::to_string(length) + " bytes");
    }
    return true;
}

bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    CReplacingFile file;
    return file.Open(path, error) && file.Write(bytes, error) && file.Commit(error);
}

bool WriteNewFileBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                       bool& alreadyExists)
{
    alreadyExists = false;
    // O_EXCL makes creation fail with EEXIST when anything, even a dangling link, has the name, so
    // nothing is overwritten.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        alreadyExists = errno == EEXIST;
        return FailErrno(error, errno);
    }
    bool written = WriteAll(fd, bytes, error);
    // A failed close after a good write still counts as failure, since data may be lost; an
    // earlier write error is kept as it is.
    if (close(fd) != 0 && written)
        written = FailErrno(error, errno);
    // Removes the partial file.
    if (!written)
        unlink(path.c_str());
    return written;
}

CReplacingFile::~CReplacingFile()
{
    Abandon();
}

bool CReplacingFile::Open(const std::string& path, std::string& error)
{
    // Reopening drops any earlier pending temporary file.
    Abandon();
    std::error_code ec;
    std::filesystem::path target = path;
    // A link is resolved so that the rename replaces its target and keeps the link; if resolving
    // fails, the link itself is replaced.
    if (std::filesystem::is_symlink(target, ec)) {
        const auto resolved = std::filesystem::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    mode_t mode = NewFileMode();
    struct stat info {};
    // stat follows links; ENOENT means a new file, which keeps the default mode from the umask.
    const bool replacing = stat(target.c_str(), &info) == 0;
    if (replacing) {
        if (std::string reason = NotAFileReason(info.st_mode); !reason.empty())
            return Fail(error, std::move(reason));
        // Keeps the existing file's permission bits, including setuid, setgid and sticky.
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return FailErrno(error, errno);
    }

    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // The temporary file stays in the same folder so the rename stays on one file system:
    // "pack.psnd" gives ".pack.psnd.XXXXXX", and mkostemp fills the six X's.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return FailErrno(error, errno);
    m_nFd = fd;
    m_strTemp = temp;
    m_strTarget = target.string();
    // Only a privileged user can give the file to another owner; others replace their own.
    if (replacing && fchown(fd, info.st_uid, info.st_gid) != 0 && errno != EPERM)
        return FailErrno(error, errno);
    if (fchmod(fd, mode) != 0)
        return FailErrno(error, errno);
    return true;
}

bool CReplacingFile::Write(std::span<const uint8_t> bytes, std::string& error)
{
    if (m_nFd < 0)
        return FailErrno(error, EBADF);
    return WriteAll(m_nFd, bytes, error);
}

bool CReplacingFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes, std::string& error)
{
    if (m_nFd < 0)
        return FailErrno(error, EBADF);
    size_t done = 0;
    // pwrite leaves the file position alone, so later Write calls still append.
    while (done < bytes.size()) {
        const ssize_t n = pwrite(m_nFd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes zero bytes would loop forever, so it is reported as EIO.
        if (n <= 0)
            return FailErrno(error, n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
    return true;
}

bool CReplacingFile::Commit(std::string& error)
{
    if (m_nFd < 0)
        return FailErrno(error, EBADF);
    // Flushed before the rename so the new contents are on disk before they replace the old file;
    // errno is saved before close can change it.
    const bool flushed = fsync(m_nFd) == 0;
    const int flushErrno = errno;
    const bool closed = close(m_nFd) == 0;
    const int closeErrno = errno;
    // The descriptor is gone after close either way, so Abandon then only deletes the temporary
    // file.
    m_nFd = -1;
    if (!flushed || !closed) {
        Abandon();
        return FailErrno(error, !flushed ? flushErrno : closeErrno);
    }
    // rename replaces the target in one step; if it fails, the old file stays as it was.
    if (rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        const int renameErrno = errno;
        Abandon();
        return FailErrno(error, renameErrno);
    }
    // Clearing the name keeps Abandon in the destructor from deleting the file now in place.
    m_strTemp.clear();
    return true;
}

void CReplacingFile::Abandon()
{
    if (m_nFd >= 0)
        close(m_nFd);
    m_nFd = -1;
    if (!m_strTemp.empty())
        unlink(m_strTemp.c_str());
    m_strTemp.clear();
}
