/*
 * Builds the list of ports a user can choose: COM_PORT_COUNT numbered COM entries mapped onto a
 * device prefix, then other devices, then extra devices not yet listed. FindSerialDevices gathers
 * ttyUSB and ttyACM devices in number order, followed by the stable by-id links. EntryForSetting
 * and SettingForEntry translate between a list position and a stored setting, which keeps COM
 * entries by index and the rest by path.
 */
#include "programmer/PortList.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace kestova {
namespace {

// Devices named prefix followed by a number, in number order.
std::vector<std::string> NumberedDevices(const std::string& folder, std::string_view prefix)
{
    std::vector<std::pair<unsigned long, std::string>> found;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        std::string name = item.path().filename().string();
        // The name must be the prefix plus at least one more character, so a bare "ttyUSB" is
        // skipped.
        if (!name.starts_with(prefix) || name.size() == prefix.size())
            continue;
        std::string_view number = std::string_view(name).substr(prefix.size());
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Sorting by the parsed number puts ttyUSB2 before ttyUSB10, which a name sort would not.
        found.emplace_back(std::strtoul(number.data(), nullptr, 10), item.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [number, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

}  // namespace

std::vector<PortEntry> MakePortList(const std::string& comPrefix,
                                    const std::vector<std::string>& otherDevices,
                                    const std::vector<std::string>& extraDevices)
{
    std::vector<PortEntry> ports;
    for (uint32_t n = 1; n <= COM_PORT_COUNT; ++n)
        ports.push_back({"COM " + std::to_string(n), comPrefix + std::to_string(n - 1)});
    for (const std::string& device : otherDevices)
        ports.push_back({device, device});
    for (const std::string& device : extraDevices)
        if (EntryForDevice(ports, device) < 0)
            ports.push_back({device, device});
    return ports;
}

std::vector<std::string> FindSerialDevices(const std::string& folder)
{
    std::vector<std::string> devices = NumberedDevices(folder, "ttyUSB");
    std::vector<std::string> acm = NumberedDevices(folder, "ttyACM");
    devices.insert(devices.end(), acm.begin(), acm.end());

    std::vector<std::string> stable;
    std::error_code error;
    // A missing folder sets the error and leaves the loop empty, so the list simply has no stable
    // names.
    for (const auto& item :
         std::filesystem::directory_iterator(std::filesystem::path(folder) / "serial" / "by-id", error))
        stable.push_back(item.path().string());
    std::sort(stable.begin(), stable.end());
    devices.insert(devices.end(), stable.begin(), stable.end());
    return devices;
}

int EntryForSetting(const std::vector<PortEntry>& ports, const PortSetting& setting)
{
    // A COM index is used as the list position directly when the list is that long.
    if (setting.nIndex < COM_PORT_COUNT && setting.nIndex < ports.size())
        return static_cast<int>(setting.nIndex);
    if (setting.nIndex != PATH_SETTING_INDEX || setting.strPath.empty())
        return -1;
    for (size_t i = COM_PORT_COUNT; i < ports.size(); ++i) {
        if (ports[i].strDevice == setting.strPath)
            return static_cast<int>(i);
    }
    return -1;
}

PortSetting SettingForEntry(const std::vector<PortEntry>& ports, int entry)
{
    if (entry < static_cast<int>(COM_PORT_COUNT))
        return {static_cast<uint32_t>(entry), {}};
    return {PATH_SETTING_INDEX, ports[static_cast<size_t>(entry)].strDevice};
}

int EntryForDevice(const std::vector<PortEntry>& ports, const std::string& device)
{
    auto found = std::find_if(ports.begin(), ports.end(),
                              [&](const PortEntry& port) { return port.strDevice == device; });
    return found == ports.end() ? -1 : static_cast<int>(found - ports.begin());
}

}  // namespace kestova
