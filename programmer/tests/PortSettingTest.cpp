/*
 * Checks how a saved port choice is stored. EncodePortSetting writes the index as four
 * little-endian bytes, then the path only for PATH_SETTING_INDEX (0xFF), with each 0x0A written as
 * 0D 0A as a text stream does. DecodePortSetting reverses that and accepts short or odd input.
 * Further tests write and read a real file, refuse folders and fifos, and choose the file: the
 * user's config folder unless the current folder has its own PORT_SETTING_FILE. CEnvironment sets
 * HOME and XDG_CONFIG_HOME for one scope only.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProtocolFixture.h"
#include "programmer/PortSetting.h"

using namespace kestova;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the path's bytes after the four index bytes.
Bytes WithPath(Bytes index, const std::string& path)
{
    index.insert(index.end(), path.begin(), path.end());
    return index;
}

TEST(PortSetting, IsWrittenAsATextStream)
{
    // COM n is index n − 1, so COM 11 is 0x0A and gains a 0D in front; a 0D not followed by 0A is
    // left alone.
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
        // A path comes back only with PATH_SETTING_INDEX; with a COM index it is never written.
        EXPECT_EQ(back.strPath, c.setting.nIndex == PATH_SETTING_INDEX ? c.setting.strPath : "");
    }
}

TEST(PortSetting, ReadsWhatAnyTextStreamWriterLeft)
{
    // Fewer than four bytes give index 0. Worked case: 0D 0D 0A 00 00 keeps the first 0D and reads
    // 0D 0A as one 0A, giving 0D 0A 00 00, which is 0x0A0D.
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
        // The index is not checked against the list: 2C 01 00 00 reads as 0x012C = 300.
        EXPECT_EQ(setting.nIndex, c.index);
        EXPECT_EQ(setting.strPath, c.path);
    }
}

TEST(PortSetting, RoundTripsThroughTheFile)
{
    CTempFolder folder;
    const std::string file = folder.Path(PORT_SETTING_FILE);
    PortSetting setting;
    // ReadPortSetting returns false when there is no file.
    EXPECT_FALSE(ReadPortSetting(file, setting)) << "no file";

    std::string reason;
    // 26 is 0x1A and 10 is 0x0A, the bytes a text stream may treat specially, and the path holds a
    // newline.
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
    // Opening a fifo for reading can block until a writer appears; the read must return false at
    // once instead.
    EXPECT_FALSE(ReadPortSetting(folder.Path("fifo.ini"), setting)) << "and it does not wait for a writer";

    std::string reason;
    EXPECT_FALSE(WritePortSetting(folder.Path("dir.ini"), {1, ""}, reason));
    // The reason is the system's text for the error.
    EXPECT_EQ(reason, "Is a directory");
}

// Sets or unsets an environment variable for one scope.
class CEnvironment {
public:
    // Saves any old value first, so the destructor can put it back, or unset the variable if it
    // was unset.
    CEnvironment(const char* name, std::optional<std::string> value) : m_strName(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Objects are destroyed in reverse order, so with two of them each restores its own variable.
    ~CEnvironment()
    {
        if (m_old)
            setenv(m_strName.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName;
    // Empty when the variable was unset, which keeps an unset variable apart from one set to an
    // empty string.
    std::optional<std::string> m_old;
};

TEST(PortSetting, TheFileFollowsTheUserUnlessTheCurrentFolderHasOne)
{
    // XDG_CONFIG_HOME is used only when it is an absolute path; otherwise the file goes under
    // HOME's .config folder.
    const struct {
        const char* name;
        std::optional<std::string> config;
        std::optional<std::string> home;
        std::string file;
    } cases[] = {
        {"XDG_CONFIG_HOME", "/cfg", "/home/u", "/cfg/kestova/kestova.ini"},
        {"no XDG_CONFIG_HOME: ~/.config", std::nullopt, "/home/u", "/home/u/.config/kestova/kestova.ini"},
        {"a relative XDG_CONFIG_HOME is not used", "cfg", "/home/u", "/home/u/.config/kestova/kestova.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEnvironment config("XDG_CONFIG_HOME", c.config);
        CEnvironment home("HOME", c.home);
        EXPECT_EQ(UserPortSettingFile(), c.file);
    }

    CTempFolder folder;
    const std::string old = std::filesystem::current_path().string();
    // This changes the working folder for the whole process; it is restored at the end.
    std::filesystem::current_path(folder.Path(""));
    const std::string user = folder.Path("config/kestova/kestova.ini");
    // Without a file in the current folder, the user file is the one in use.
    EXPECT_EQ(PortSettingFileInUse(user), user);
    std::string reason;
    // WritePortSetting makes the missing config/kestova folders.
    EXPECT_TRUE(WritePortSetting(user, {2, ""}, reason)) << "its folder is made: " << reason;
    PortSetting setting;
    EXPECT_TRUE(ReadPortSetting(user, setting));
    EXPECT_EQ(setting.nIndex, 2u);
    WriteFile(folder.Path(PORT_SETTING_FILE), {4, 0, 0, 0});
    // Once the current folder holds PORT_SETTING_FILE, that relative name wins over the user file.
    EXPECT_EQ(PortSettingFileInUse(user), PORT_SETTING_FILE) << "the current folder's file pins the port";
    std::filesystem::current_path(old);
}

}  // namespace
