// Whole-file reads that refuse what is not a file, and writes that never
// damage what was there.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "TestFiles.h"
#include "packer/FileBytes.h"
#include "packer/SoundContainer.h"

namespace {

// Collects the bare entry names of a folder and sorts them, so a test can compare the result to a
// fixed vector whatever order the directory iterator yields; tests use it to show no extra file
// was left beside the one written.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every case fails at once, before any byte is read: none of them may hang
// (a pipe without a writer) or try to hold gigabytes.
TEST(FileBytes, WhatIsNotAReadableFileIsRefusedBeforeReading)
{
    TempDir dir;
    // Opening this FIFO for reading with no writer would block, so the case passes only if the
    // path is refused before it is read.
    ASSERT_EQ(mkfifo(dir.File("pipe.wav").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.File("folder.wav"));
    WriteBytes(dir.File("huge.wav"), {});
    // 5ull << 30 is 5 × 1073741824 = 5368709120 bytes, the figure the expected message names; the
    // sparse file costs no disk space.
    std::filesystem::resize_file(dir.File("huge.wav"), 5ull << 30);  // sparse: takes no disk
    // This link to an endless device must be judged by its target, so it is refused like /dev/zero
    // itself.
    std::filesystem::create_symlink("/dev/zero", dir.File("zero.wav"));
    // Eleven bytes against a limit of 10 tests the first size past the allowed maximum.
    WriteBytes(dir.File("eleven.psnd"), std::vector<uint8_t>(11, 1));

    // Each case pairs a path and size limit with a fragment that must appear in the error; the
    // first two fragments are the system's own texts for a missing file and a folder.
    const struct {
        const char* name;
        std::string path;
        uint64_t maxSize;
        std::string reason;
    } cases[] = {
        {"missing", dir.File("none.wav"), MAX_PACKER_FILE, "No such file or directory"},
        {"folder", dir.File("folder.wav"), MAX_PACKER_FILE, "Is a directory"},
        {"named pipe without a writer", dir.File("pipe.wav"), MAX_PACKER_FILE, "it is a named pipe, not a file"},
        {"endless device", "/dev/zero", MAX_PACKER_FILE, "it is a device, not a file"},
        {"link to a device", dir.File("zero.wav"), MAX_PACKER_FILE, "it is a device, not a file"},
        {"5 GiB file", dir.File("huge.wav"), MAX_PACKER_FILE,
         "it is 5368709120 bytes long, more than the 4294967295 bytes a sound container can hold"},
        {"one byte over a limit", dir.File("eleven.psnd"), 10,
         "it is 11 bytes long, more than the 10 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        std::string error;
        // A fresh vector and string for each case keep one case's output from standing in for the
        // next one's.
        EXPECT_FALSE(ReadFileBytes(c.path, bytes, error, c.maxSize));
        // Only a substring is required, so wording around the reason, such as the path, does not
        // fail the check.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(FileBytes, ReadsWholeFilesAndFilesThatGiveNoLength)
{
    TempDir dir;
    const std::vector<uint8_t> ramp = RampSamples(200000);
    WriteBytes(dir.File("ramp"), ramp);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ReadFileBytes(dir.File("ramp"), bytes, error)) << error;
    EXPECT_EQ(bytes, ramp);
    // The limit here equals the size, 200000, so the limit is inclusive; the reused vector must
    // hold the file once more, so a read replaces what it held rather than appending.
    ASSERT_TRUE(ReadFileBytes(dir.File("ramp"), bytes, error, ramp.size())) << error;
    EXPECT_EQ(bytes, ramp);

    // A kernel file reports a length of 0 and still has text.
    ASSERT_TRUE(ReadFileBytes("/proc/self/stat", bytes, error)) << error;
    // The reported length is 0, so getting text shows reading does not stop at the length the file
    // system gives.
    EXPECT_FALSE(bytes.empty());
}

TEST(FileBytes, NewFilesNeverReplaceAnything)
{
    TempDir dir;
    WriteBytes(dir.File("kept.wav"), {1, 2, 3});
    std::filesystem::create_symlink(dir.File("target.wav"), dir.File("link.wav"));
    for (const char* name : {"kept.wav", "link.wav"}) {
        SCOPED_TRACE(name);
        bool exists = false;
        std::string error;
        // kept.wav is a real file and link.wav a link whose target does not exist; both must fail
        // with exists set, and the target must not be created through the link.
        EXPECT_FALSE(WriteNewFileBytes(dir.File(name), std::vector<uint8_t>{9}, error, exists));
        EXPECT_TRUE(exists) << error;
    }
    EXPECT_EQ(ReadBytes(dir.File("kept.wav")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("target.wav")));

    // exists starts true so the check below proves a successful write clears it.
    bool exists = true;
    std::string error;
    ASSERT_TRUE(WriteNewFileBytes(dir.File("new.wav"), std::vector<uint8_t>{7}, error, exists)) << error;
    EXPECT_FALSE(exists);
    EXPECT_EQ(ReadBytes(dir.File("new.wav")), std::vector<uint8_t>{7});
}

TEST(FileBytes, ReplacingFollowsLinksAndKeepsPermissions)
{
    TempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    WriteBytes(dir.File("real/pack.psnd"), {1});
    chmod(dir.File("real/pack.psnd").c_str(), 0640);
    std::filesystem::create_symlink("real/pack.psnd", dir.File("pack.psnd"));

    std::string error;
    // The link's target is relative to the link's folder; the write must reach real/pack.psnd
    // through it and leave the link in place.
    ASSERT_TRUE(WriteFileBytes(dir.File("pack.psnd"), std::vector<uint8_t>{4, 5}, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("pack.psnd")));
    EXPECT_EQ(ReadBytes(dir.File("real/pack.psnd")), (std::vector<uint8_t>{4, 5}));
    struct stat info {};
    ASSERT_EQ(stat(dir.File("real/pack.psnd").c_str(), &info), 0);
    // The 0640 mode set before the write must survive, and the folder listing that follows proves
    // no spare file is left beside the replaced one.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(dir.File("real")), std::vector<std::string>{"pack.psnd"});
}

TEST(FileBytes, AbandonedOrRefusedWritesLeaveTheOldFile)
{
    TempDir dir;
    WriteBytes(dir.File("pack.psnd"), {1, 2});
    {
        // The file is opened and written, but nothing more is called before it leaves the scope;
        // the original two bytes must still be there afterwards.
        CReplacingFile file;
        std::string error;
        ASSERT_TRUE(file.Open(dir.File("pack.psnd"), error)) << error;
        ASSERT_TRUE(file.Write(std::vector<uint8_t>{9, 9, 9}, error)) << error;
    }
    EXPECT_EQ(ReadBytes(dir.File("pack.psnd")), (std::vector<uint8_t>{1, 2}));

    // Only a regular file is replaced: never a pipe, a device node or a folder.
    ASSERT_EQ(mkfifo(dir.File("pipe.psnd").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.File("folder.psnd"));
    for (const char* name : {"pipe.psnd", "folder.psnd"}) {
        SCOPED_TRACE(name);
        std::string error;
        // Each write must fail with an error text, and the checks after the loop show the FIFO and
        // the folder are left as they were.
        EXPECT_FALSE(WriteFileBytes(dir.File(name), std::vector<uint8_t>{1}, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("pipe.psnd")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.psnd")));

    // A container that cannot be laid out is never started.
    std::string error;
    // The one sound has an empty name; the write must fail and leave pack.psnd's old bytes and the
    // folder's three entries untouched, with no partial file.
    EXPECT_FALSE(WriteContainer(dir.File("pack.psnd"), {{"", 8, {1}}}, error));
    EXPECT_EQ(ReadBytes(dir.File("pack.psnd")), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"folder.psnd", "pack.psnd", "pipe.psnd"}));
}

}  // namespace
