#pragma once
// The ports the programmer offers: "COM 1" to "COM 255", then the other serial devices
// found on the machine, listed by path.

#include <string>
#include <vector>

#include "programmer/PortSetting.h"

namespace kestova {

// Where COM n lives: the system's own numbering, COM 1 is /dev/ttyS0.
constexpr char COM_DEVICE_PREFIX[] = "/dev/ttyS";
constexpr char DEVICE_FOLDER[] = "/dev";

// One entry of the port list.
struct PortEntry {
    std::string strLabel;   // "COM 3", or the device path
    std::string strDevice;  // the path to open
};

// The COM entries, COM n opening comPrefix followed by n - 1, then one entry per device,
// then the paths of extraDevices that are not listed yet (ports the user named).
std::vector<PortEntry> MakePortList(const std::string& comPrefix,
                                    const std::vector<std::string>& otherDevices,
                                    const std::vector<std::string>& extraDevices = {});

// The USB and ACM serial devices in folder (ttyUSB*, ttyACM*, in number order) and their
// stable names under folder/serial/by-id.
std::vector<std::string> FindSerialDevices(const std::string& folder);

// The entry a setting names; -1 when it names none.
int EntryForSetting(const std::vector<PortEntry>& ports, const PortSetting& setting);
// What the file remembers for an entry; entry is an index into ports.
PortSetting SettingForEntry(const std::vector<PortEntry>& ports, int entry);
// The entry that opens device; -1 when there is none.
int EntryForDevice(const std::vector<PortEntry>& ports, const std::string& device);

}  // namespace kestova
