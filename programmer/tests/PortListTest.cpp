/*
 * Checks the port list. MakePortList puts 255 COM entries built from a device prefix first, then
 * found devices, then user-named ports. EntryForSetting and SettingForEntry map a saved
 * PortSetting to a list index and back, and FindSerialDevices scans a device folder. The last test
 * builds a fake device folder of plain files, so names alone decide what is found.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProtocolFixture.h"
#include "programmer/PortList.h"

using namespace kestova;

namespace {

TEST(PortList, ComEntriesOpenTheSystemsNumberingAndDevicesFollow)
{
    // Ports the user named come last, once, and not when they are listed already.
    const std::vector<PortEntry> ports = MakePortList("/dev/ttyS", {"/dev/ttyUSB0", "/dev/serial/by-id/usb-x"},
                                                      {"/dev/ttyAMA0", "/dev/ttyUSB0", "/dev/ttyS3", "/dev/ttyAMA0"});
    // 255 COM entries plus three others: ttyUSB0 and the by-id path from the found list, and
    // ttyAMA0 once; the user's ttyUSB0 and ttyS3 are already listed, and the second ttyAMA0 is a
    // duplicate.
    ASSERT_EQ(ports.size(), 258u);
    // COM n is entry n − 1 and opens the prefix followed by n − 1, so COM 27 is /dev/ttyS26.
    const struct {
        size_t entry;
        const char* label;
        const char* device;
    } cases[] = {
        {0, "COM 1", "/dev/ttyS0"},
        {26, "COM 27", "/dev/ttyS26"},
        {254, "COM 255", "/dev/ttyS254"},
        {255, "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {256, "/dev/serial/by-id/usb-x", "/dev/serial/by-id/usb-x"},
        {257, "/dev/ttyAMA0", "/dev/ttyAMA0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ports[c.entry].strLabel, c.label);
        EXPECT_EQ(ports[c.entry].strDevice, c.device);
    }
}

TEST(PortList, SettingsNameEntries)
{
    // Entries 0 to 254 are COM ports, 255 is /dev/ttyUSB0 and 256 is /dev/ttyACM0.
    const std::vector<PortEntry> ports = MakePortList("/dev/ttyS", {"/dev/ttyUSB0", "/dev/ttyACM0"});
    const struct {
        const char* name;
        PortSetting setting;
        int entry;
    } cases[] = {
        {"COM 1", {0, ""}, 0},
        {"COM 255", {254, ""}, 254},
        {"a listed device", {PATH_SETTING_INDEX, "/dev/ttyACM0"}, 256},
        {"a device that is not listed", {PATH_SETTING_INDEX, "/dev/ttyUSB9"}, -1},
        {"a COM device by path is not a device entry", {PATH_SETTING_INDEX, "/dev/ttyS0"}, -1},
        {"index 255 without a path", {PATH_SETTING_INDEX, ""}, -1},
        {"index 256", {256, ""}, -1},
        {"the highest index", {0xFFFFFFFF, ""}, -1},
    };
    // -1 means no entry; only found entries are turned back into a setting, which must equal the
    // one they came from.
    for (const auto& c : cases) {
        EXPECT_EQ(EntryForSetting(ports, c.setting), c.entry) << c.name;
        if (c.entry < 0)
            continue;
        PortSetting back = SettingForEntry(ports, c.entry);
        EXPECT_EQ(back.nIndex, c.setting.nIndex) << c.name;
        EXPECT_EQ(back.strPath, c.setting.strPath) << c.name;
    }
    // EntryForDevice also finds COM entries by path, whereas a path setting only names device
    // entries, so /dev/ttyS0 by path gave -1 above.
    EXPECT_EQ(EntryForDevice(ports, "/dev/ttyS10"), 10);
    EXPECT_EQ(EntryForDevice(ports, "/dev/ttyUSB0"), 255);
    EXPECT_EQ(EntryForDevice(ports, "/dev/pts/4"), -1);
}

TEST(PortList, FindsUsbAndAcmDevicesAndTheirStableNames)
{
    CTempFolder folder;
    const std::string dev = folder.Path("dev");
    std::filesystem::create_directories(dev + "/serial/by-id");
    // Each name is made as a one-byte regular file. The expected list puts ttyUSB sorted by number
    // (2 before 10), then ttyACM, then by-id names sorted. It leaves out ttyS0, ttyUSB with no
    // number or with a letter, tty and null.
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyUSB", "ttyUSBx", "tty", "null",
                             "serial/by-id/usb-Maker_B-if00", "serial/by-id/usb-Maker_A-if00"})
        std::ofstream(dev + "/" + name).put('\0');
    EXPECT_EQ(FindSerialDevices(dev), (std::vector<std::string>{
                                          dev + "/ttyUSB2",
                                          dev + "/ttyUSB10",
                                          dev + "/ttyACM0",
                                          dev + "/serial/by-id/usb-Maker_A-if00",
                                          dev + "/serial/by-id/usb-Maker_B-if00",
                                      }));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(FindSerialDevices(folder.Path("missing")).empty());
}

}  // namespace
