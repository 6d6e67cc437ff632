// Profile files on disk: line ends, the open checks and the save through a temporary file.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "codeeditor/ColorEditModel.h"
#include "shell/ProfileFile.h"

namespace {

// Returns the permission bits, including setuid, setgid and sticky. If stat fails, st stays zeroed
// and the result is 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Counts the folder's entries without descending into subfolders. "." and ".." are not included.
size_t EntriesIn(const std::string& folder)
{
    const std::filesystem::directory_iterator it(folder);
    return static_cast<size_t>(std::distance(begin(it), end(it)));
}

TEST(DiskText, EveryBareLineFeedBecomesCrLf)
{
    struct Case {
        const char* name;
        std::string text;
        std::string disk;
    };
    const std::vector<Case> cases = {
        {"two lines give five bytes", "a\nb", "a\r\nb"},
        {"no line end at the end stays so", "abc", "abc"},
        {"empty text", "", ""},
        {"trailing line end", "a\n", "a\r\n"},
        {"empty lines", "\n\n", "\r\n\r\n"},
        {"CR LF already on disk is not doubled", "a\r\nb\n", "a\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToDiskText(c.text), c.disk) << c.name;
    }
}

TEST(OpenCheck, RefusesWhatTheEditorCannotHold)
{
    // "123456\r\n" is 8 bytes and is appended until the size first reaches COLOREDIT_MAX_TEXT.
    // Dropping the CRs leaves 7 of every 8 bytes, which the editor can hold.
    std::string crlfThatFits;
    while (crlfThatFits.size() < static_cast<size_t>(COLOREDIT_MAX_TEXT)) {
        crlfThatFits += "123456\r\n";
    }
    struct Case {
        const char* name;
        std::string bytes;
        ProfileFit fit;
    };
    const std::vector<Case> cases = {
        {"empty file", "", PROFILE_FITS},
        {"exactly the limit", std::string(COLOREDIT_MAX_TEXT, 'x'), PROFILE_FITS},
        {"one byte over", std::string(COLOREDIT_MAX_TEXT + 1, 'x'), PROFILE_TOO_LONG},
        {"over only by its CRs", crlfThatFits, PROFILE_FITS},
        {"a NUL byte", std::string("ab\0cd", 5), PROFILE_HOLDS_NUL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckProfileFits(c.bytes), c.fit) << c.name;
    }
}

TEST(AtomicWrite, ReplacesTheFileAndKeepsItsPermissions)
{
    CTempFolder folder;
    const std::string path = folder.Path("p.ev");
    WriteBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    FileError error;
    ASSERT_TRUE(WriteFileAtomically(path, "new\r\ntext", error)) << error.strDetail;
    EXPECT_EQ(ReadBytes(path), "new\r\ntext");
    EXPECT_EQ(ModeOf(path), 0640u);
    // Only p.ev is left, so the temporary file was either renamed over it or removed.
    EXPECT_EQ(EntriesIn(folder.Root()), 1u) << "no temporary file is left behind";

    const std::string fresh = folder.Path("new.ev");
    // With umask 022, a newly created file gets 0644. The old mask is put back right after the
    // write.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteFileAtomically(fresh, "", error));
    ::umask(mask);
    EXPECT_EQ(ReadBytes(fresh), "");
    EXPECT_EQ(ModeOf(fresh), 0644u);
}

TEST(AtomicWrite, ThroughALinkTheLinkStays)
{
    CTempFolder folder;
    const std::string target = folder.Path("real.ev");
    const std::string link = folder.Path("link.ev");
    WriteBytes(target, "old");
    // Writing through link.ev must change real.ev and leave link.ev a symbolic link, not replace
    // it with a regular file.
    std::filesystem::create_symlink(target, link);
    FileError error;
    ASSERT_TRUE(WriteFileAtomically(link, "new", error));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "new");
}

TEST(AtomicWrite, AWriteThatFailsHalfWayLeavesTheOldFileWhole)
{
    CTempFolder folder;
    const std::string path = folder.Path("p.ev");
    const std::string old(100, 'o');
    WriteBytes(path, old);
    FileError error;
    bool bWritten = true;
    {
        // The block ends the limit object's lifetime before the file is checked.
        const CFileSizeLimit limit(10);
        bWritten = WriteFileAtomically(path, std::string(1000, 'n'), error);
    }
    EXPECT_FALSE(bWritten);
    EXPECT_FALSE(error.strDetail.empty());
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(EntriesIn(folder.Root()), 1u) << "the temporary file is removed";
}

// Saves in a child process that may write the file but not create files beside it: root's child
// becomes nobody, anyone else's folder loses its write permission. Returns the error's detail, or
// "saved" on success.
std::string SaveWithoutRoomForATemporaryFile(const std::string& path, const std::string& bytes, rlim_t nSizeLimit)
{
    // The pipe carries the result text from the child to the parent. Forking keeps the change of
    // user and the size limit out of the test process.
    int fds[2];
    if (::pipe(fds) != 0) {
        return "no pipe";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        bool bReady = true;
        if (::geteuid() == 0) {
            // The group is changed before the user, because once the user is no longer root the
            // group can no longer be changed.
            bReady = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        }
        std::string result = "could not drop privileges";
        if (bReady) {
            FileError error;
            std::unique_ptr<CFileSizeLimit> pLimit;
            if (nSizeLimit != 0) {
                pLimit = std::make_unique<CFileSizeLimit>(nSizeLimit);
            }
            result = WriteFileAtomically(path, bytes, error) ? "saved" : error.strDetail;
        }
        // _exit ends the forked copy without running the test framework's exit handlers or
        // destructors.
        [[maybe_unused]] const ssize_t written = ::write(fds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[512];
    ssize_t got = 0;
    // Reads until end of file, which comes when the child's write end closes as it exits. The
    // parent closed its own write end first, or the read would never end.
    while ((got = ::read(fds[0], buffer, sizeof(buffer))) > 0) {
        result.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return result;
}

TEST(AtomicWrite, WithoutRoomForATemporaryFileTheFileIsWrittenInPlace)
{
    CTempFolder folder;
    const std::string locked = folder.Path("locked");
    // 0755 lets the child, whatever its user, reach the file through both folders.
    ASSERT_EQ(::chmod(folder.Root().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    const std::string path = locked + "/p.ev";
    struct Case {
        const char* name;
        rlim_t nSizeLimit;
        std::string result;
        std::string disk;
    };
    const std::vector<Case> cases = {
        {"written in place", 0, "saved", "new text\r\n"},
        {"no room in place either: both causes named, old text whole", 4,
         "cannot create a temporary file in " + locked + ": Permission denied; writing the file in place "
         "failed: File too large", "old text"},
    };
    for (const Case& c : cases) {
        WriteBytes(path, "old text");
        // 0666 lets the child write the file itself whatever its user.
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        // A non-root user's folder is made read-only so no temporary file can be created there.
        // Root's child already runs as a user without write permission on the 0755 folder.
        if (::geteuid() != 0) {
            ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        }
        EXPECT_EQ(SaveWithoutRoomForATemporaryFile(path, "new text\r\n", c.nSizeLimit), c.result)
            << c.name;
        ::chmod(locked.c_str(), 0755);
        EXPECT_EQ(ReadBytes(path), c.disk) << c.name;
        // No temporary file is left beside p.ev in either case.
        EXPECT_EQ(EntriesIn(locked), 1u) << c.name;
        EXPECT_EQ(ModeOf(path), 0666u) << c.name;
    }
}

TEST(ReadFile, PipesAndDevicesAreRefusedAtOnceAndSizeIsCheckedBeforeReading)
{
    CTempFolder folder;
    const std::string fifo = folder.Path("pipe.ev");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string big = folder.Path("big.ev");
    WriteBytes(big, std::string(101, 'x'));
    struct Case {
        const char* name;
        std::string path;
        bool bTooLong;
        std::string detail;
    };
    // A pipe with no writer would block an open for reading, so it must be refused without being
    // opened. The 101-byte file exceeds the limit of 100 and is refused as too long.
    const std::vector<Case> cases = {
        {"a pipe nobody writes to", fifo, false, "not a regular file (a pipe)"},
        {"a character device", "/dev/null", false, "not a regular file (a device)"},
        {"over the limit", big, true, "the file is 101 bytes long"},
    };
    for (const Case& c : cases) {
        std::string read = "kept";
        FileError error;
        EXPECT_FALSE(ReadProfileFile(c.path, read, error, 100)) << c.name;
        EXPECT_EQ(error.bTooLong, c.bTooLong) << c.name;
        EXPECT_EQ(error.strDetail, c.detail) << c.name;
        // Every refusal leaves the caller's buffer as it was.
        EXPECT_EQ(read, "kept") << c.name;
    }
    std::string read;
    FileError error;
    // The limit is inclusive: 101 bytes pass a limit of 101.
    EXPECT_TRUE(ReadProfileFile(big, read, error, 101)) << "at the limit";
}

TEST(AtomicWrite, MissingFolderIsReported)
{
    CTempFolder folder;
    FileError error;
    EXPECT_FALSE(WriteFileAtomically(folder.Path("gone/p.ev"), "x", error));
    EXPECT_FALSE(error.strDetail.empty());
}

TEST(ReadFile, ReadsEveryByteAndReportsAMissingFile)
{
    CTempFolder folder;
    const std::string path = folder.Path("p.ev");
    std::string bytes;
    // All 256 byte values, including NUL and CR, must be read back unchanged.
    for (int c = 0; c < 256; ++c) {
        bytes += static_cast<char>(c);
    }
    WriteBytes(path, bytes);
    std::string read;
    FileError error;
    ASSERT_TRUE(ReadProfileFile(path, read, error));
    EXPECT_EQ(read, bytes);
    EXPECT_FALSE(ReadProfileFile(folder.Path("none.ev"), read, error));
    EXPECT_FALSE(error.strDetail.empty());
    EXPECT_EQ(read, bytes) << "a failed read leaves the buffer alone";
}

}  // namespace
