/*
 * Checks how a program image is built from a file and taken apart again. MakeProgramImage puts the
 * name "psnd" and a zero byte in front of the file's bytes when the path holds ".psnd".
 * SplitProgramImage looks for the zero byte that ends the name. ReadRegularFile and
 * ReadProgramImage read files from disk and refuse some of them. Each test runs a table of cases
 * in a loop and streams the case name into any failure. The read tests first fill the output with
 * the single byte 0xAA, so a failed read is seen to leave it untouched and a good one is seen to
 * replace it.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProtocolFixture.h"
#include "programmer/ProgramImage.h"

using namespace kestova;

namespace {

using Bytes = std::vector<uint8_t>;

// The iterator-pair constructor copies every byte, zero bytes included, as long as the string was
// built with an explicit length.
Bytes Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(MakeProgramImage, PutsPsndInFrontWhenThePathContainsDotPsnd)
{
    // The explicit length 10 keeps the embedded zero: 5 bytes of title, then 0, then 4 bytes of
    // code.
    const Bytes file = Text(std::string("title\0code", 10));
    // The expected sound image is the 5 bytes "psnd" and zero, followed by the whole file
    // unchanged, 15 bytes in all.
    Bytes sound = Text(std::string("psnd\0", 5));
    sound.insert(sound.end(), file.begin(), file.end());
    struct Case {
        const char* name;
        const char* path;
        Bytes expected;
    };
    // The match is a case-sensitive search of the whole path, so a folder name matches and
    // upper-case ".PSND" does not.
    const std::vector<Case> cases = {
        {"a compiled profile goes unchanged", "/home/u/dev.evc", file},
        {"a sound container gets the name psnd", "/home/u/sounds.psnd", sound},
        {".psnd anywhere in the path counts", "/home/u/a.psnd.evc", sound},
        {"even in a folder name", "/home/u/x.psnd/dev.evc", sound},
        {"case counts", "/home/u/A.PSND", file},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeProgramImage(c.path, file), c.expected) << c.name;
}

TEST(SplitProgramImage, FindsTheNameWithinTwentyOneBytes)
{
    struct Case {
        const char* name;
        std::string image;
        ImageLayout nLayout;
        size_t nNameLength;
        size_t nDataStart;
    };
    // The name must end within the first 21 bytes: 20 characters and a zero byte still fit, with
    // data starting at 21. Fewer than 21 bytes with no zero gives IMAGE_TOO_SHORT. No zero within
    // the first 21 of 21 or more bytes gives IMAGE_NAME_TOO_LONG.
    const std::vector<Case> cases = {
        {"a title and code", std::string("main\0code", 9), IMAGE_OK, 4, 5},
        {"an empty name", std::string("\0code", 5), IMAGE_OK, 0, 1},
        {"a sound container with no data", std::string("psnd\0", 5), IMAGE_OK, 4, 5},
        {"a name of 20 characters", std::string(20, 'n') + std::string("\0data", 5), IMAGE_OK, 20, 21},
        {"an empty file", "", IMAGE_TOO_SHORT, 0, 0},
        {"a name without its zero byte", "abc", IMAGE_TOO_SHORT, 0, 0},
        {"20 bytes and no zero byte", std::string(20, 'n'), IMAGE_TOO_SHORT, 0, 0},
        {"no zero byte in 21 bytes", std::string(21, 'n'), IMAGE_NAME_TOO_LONG, 0, 0},
        {"a name of 25 characters", std::string(25, 'n') + std::string("\0data", 5),
         IMAGE_NAME_TOO_LONG, 0, 0},
    };
    for (const Case& c : cases) {
        ImageParts parts = SplitProgramImage(Text(c.image));
        EXPECT_EQ(parts.nLayout, c.nLayout) << c.name;
        // Name length and data start are compared only for IMAGE_OK; the values in the error rows
        // are not checked.
        if (c.nLayout == IMAGE_OK) {
            EXPECT_EQ(parts.nNameLength, c.nNameLength) << c.name;
            EXPECT_EQ(parts.nDataStart, c.nDataStart) << c.name;
        }
    }
}

TEST(ReadRegularFile, ReadsRegularFilesCompletelyAndNothingElse)
{
    CTempFolder folder;
    // MakeImage adds "big" and a zero byte, so the file holds 1048583 bytes, a little over 1 MiB.
    const Bytes big = MakeImage("big", 1024 * 1024 + 3);
    WriteFile(folder.Path("big.evc"), big);
    WriteFile(folder.Path("empty.evc"), {});
    // Opening a FIFO for reading can block until a writer appears; the case expects the refusal to
    // come without that wait.
    ASSERT_EQ(mkfifo(folder.Path("pipe.evc").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.Path("folder.evc").c_str(), 0700), 0);

    struct Case {
        const char* name;
        std::string path;
        bool bRead;
        Bytes expected;
        std::string reason;
    };
    // Missing and folder paths report the system's error text, while a FIFO and /dev/null, which
    // do exist, get the fixed text "not a regular file".
    const std::vector<Case> cases = {
        {"a file of a little over 1 MiB", folder.Path("big.evc"), true, big, ""},
        {"an empty file", folder.Path("empty.evc"), true, {}, ""},
        {"a missing file", folder.Path("missing.evc"), false, {}, std::strerror(ENOENT)},
        {"a folder", folder.Path("folder.evc"), false, {}, std::strerror(EISDIR)},
        {"a FIFO, without waiting for a writer", folder.Path("pipe.evc"), false, {}, "not a regular file"},
        {"a character device", "/dev/null", false, {}, "not a regular file"},
    };
    for (const Case& c : cases) {
        Bytes bytes{0xAA};
        std::string reason;
        EXPECT_EQ(ReadRegularFile(c.path, bytes, reason), c.bRead) << c.name;
        if (c.bRead) {
            EXPECT_EQ(bytes, c.expected) << c.name;
        } else {
            EXPECT_EQ(reason, c.reason) << c.name;
            EXPECT_EQ(bytes, Bytes{0xAA}) << c.name << ": nothing changes on failure";
        }
    }
}

TEST(ReadProgramImage, ReadsTheImageInOneGoAndRefusesTooMuchDataUnread)
{
    CTempFolder folder;
    const Bytes profile = MakeImage("main", 3000);
    const Bytes container = {0x01, 0x00, 0x02, 0x00, 0x41};
    WriteFile(folder.Path("dev.evc"), profile);
    WriteFile(folder.Path("s.psnd"), container);
    WriteFile(folder.Path("empty.psnd"), {});
    // Sparse: too long by their size alone, and nothing of them is read.
    const uint64_t over = 0x100000000;
    WriteFile(folder.Path("over.psnd"), {});
    // truncate grows the empty file to that size without writing, so the file is sparse and the
    // refusal has to come from its size alone.
    ASSERT_EQ(truncate(folder.Path("over.psnd").c_str(), static_cast<off_t>(over)), 0);
    WriteFile(folder.Path("over.evc"), {});
    // After the longest header of 21 bytes (20 name characters and a zero), 4294967318 leaves
    // 4294967297 data bytes, still too many.
    ASSERT_EQ(truncate(folder.Path("over.evc").c_str(), static_cast<off_t>(over + 22)), 0);

    struct Case {
        const char* name;
        std::string path;
        ReadResult nResult;
        Bytes image;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a compiled profile", folder.Path("dev.evc"), READ_OK, profile, ""},
        {"a sound container", folder.Path("s.psnd"), READ_OK, MakeProgramImage("s.psnd", container), ""},
        {"an empty sound container", folder.Path("empty.psnd"), READ_OK, Text(std::string("psnd\0", 5)), ""},
        {"a missing file", folder.Path("none.psnd"), READ_FAILED, {}, std::strerror(ENOENT)},
        {"a folder", folder.Path(""), READ_FAILED, {}, std::strerror(EISDIR)},
        {"a sound container over 32 bits", folder.Path("over.psnd"), READ_TOO_LONG, {},
         "4294967296 bytes; no device takes more than 4294967295 bytes of data"},
        {"a profile whose data would be over 32 bits behind the longest name", folder.Path("over.evc"),
         READ_TOO_LONG, {}, "4294967318 bytes; no device takes more than 4294967295 bytes of data"},
    };
    for (const Case& c : cases) {
        Bytes image{0xAA};
        std::string reason;
        EXPECT_EQ(ReadProgramImage(c.path, image, reason), c.nResult) << c.name;
        if (c.nResult == READ_OK) {
            EXPECT_EQ(image, c.image) << c.name;
        } else {
            EXPECT_EQ(reason, c.reason) << c.name;
            EXPECT_EQ(image, Bytes{0xAA}) << c.name << ": nothing changes on failure";
        }
    }
}

}  // namespace
