#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProtocolFixture.h"
#include "programmer/PortSetting.h"

using namespace kestova;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes WithPath(Bytes index, const std::string& path)
{
    index.insert(index.end(), path.begin(), path.end());
    return index;
}

TEST(PortSetting, IsWrittenAsATextStream)
{
    const struct {
        const char* name;
        PortSetting setting;
        Bytes bytes;
    } cases[] = {
        {"COM 1", {0, ""}, {0, 0, 0, 0}},
        {"COM 11: 0A gets a 0D in front", {10, ""}, {0x0D, 0x0A, 0, 0, 0}},
        {"COM 14: a lone 0D stays", {13, ""}, {0x0D, 0, 0, 0}},
        {"COM 27: 1A is written like any byte", {26, ""}, {0x1A, 0, 0, 0}},
        {"COM 255", {254, ""}, {0xFE, 0, 0, 0}},
        {"a device path", {PATH_SETTING_INDEX, "/dev/ttyUSB0"}, WithPath({0xFF, 0, 0, 0}, "/dev/ttyUSB0")},
        {"a path with 0A in it", {PATH_SETTING_INDEX, "/a\nb"}, WithPath({0xFF, 0, 0, 0}, "/a\r\nb")},
        {"a COM index ignores a path", {3, "/dev/ttyUSB0"}, {3, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodePortSetting(c.setting), c.bytes);
        PortSetting back = DecodePortSetting(c.bytes);
        EXPECT_EQ(back.nIndex, c.setting.nIndex);
        EXPECT_EQ(back.strPath, c.setting.nIndex == PATH_SETTING_INDEX ? c.setting.strPath : "");
    }
}

TEST(PortSetting, ReadsWhatAnyTextStreamWriterLeft)
{
    const struct {
        const char* name;
        Bytes bytes;
        uint32_t index;
        std::string path;
    } cases[] = {
        {"nothing: COM 1", {}, 0, ""},
        {"three bytes: COM 1", {5, 0, 0}, 0, ""},
        {"0D 0A is one 0A", {0x0D, 0x0A, 0x0D, 0x0A, 0, 0}, 0x0A0A, ""},
        {"1A does not end the data", {0x1A, 0x1A, 0, 0}, 0x1A1A, ""},
        {"0D before another byte stays", {0x0D, 0x0D, 0x0A, 0, 0}, 0x0A0D, ""},
        {"a 0D at the end stays", {0x0D, 0, 0, 0x0D}, 0x0D00000D, ""},
        {"an index out of range is kept as read", {0x2C, 0x01, 0, 0}, 300, ""},
        {"a path with 1A and a translated 0A", WithPath({0xFF, 0, 0, 0}, "/x\x1A\r\ny"), PATH_SETTING_INDEX,
         "/x\x1A\ny"},
        {"index 255 with nothing after it", {0xFF, 0, 0, 0}, PATH_SETTING_INDEX, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortSetting setting = DecodePortSetting(c.bytes);
        EXPECT_EQ(setting.nIndex, c.index);
        EXPECT_EQ(setting.strPath, c.path);
    }
}

TEST(PortSetting, RoundTripsThroughTheFile)
{
    CTempFolder folder;
    const std::string file = folder.Path(PORT_SETTING_FILE);
    PortSetting setting;
    EXPECT_FALSE(ReadPortSetting(file, setting)) << "no file";

    std::string reason;
    for (PortSetting written : {PortSetting{26, ""}, PortSetting{10, ""},
                                PortSetting{PATH_SETTING_INDEX, "/dev/serial/by-id/usb-Maker_\n_1a"}}) {
        SCOPED_TRACE(written.nIndex);
        ASSERT_TRUE(WritePortSetting(file, written, reason)) << reason;
        ASSERT_TRUE(ReadPortSetting(file, setting));
        EXPECT_EQ(setting.nIndex, written.nIndex);
        EXPECT_EQ(setting.strPath, written.strPath);
    }
}

TEST(PortSetting, AFileThatIsNoFileIsNotRead)
{
    CTempFolder folder;
    std::filesystem::create_directory(folder.Path("dir.ini"));
    ASSERT_EQ(mkfifo(folder.Path("fifo.ini").c_str(), 0600), 0);
    PortSetting setting;
    EXPECT_FALSE(ReadPortSetting(folder.Path("dir.ini"), setting));
    EXPECT_FALSE(ReadPortSetting(folder.Path("fifo.ini"), setting)) << "and it does not wait for a writer";

    std::string reason;
    EXPECT_FALSE(WritePortSetting(folder.Path("dir.ini"), {1, ""}, reason));
    EXPECT_EQ(reason, "Is a directory");
}

}  // namespace
