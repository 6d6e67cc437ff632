#pragma once
// The remembered port: "kestova.ini" in the user's configuration folder, or in the current
// folder when there is one there (a site folder may pin its port).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestova {

constexpr char PORT_SETTING_FILE[] = "kestova.ini";
// Entries 0 to 254 of the port list are COM 1 to COM 255.
constexpr uint32_t COM_PORT_COUNT = 255;
// The index that says a device path follows.
constexpr uint32_t PATH_SETTING_INDEX = 255;

// What the file says: a COM entry's index, or PATH_SETTING_INDEX and a device path.
// Any other index names no entry.
struct PortSetting {
    uint32_t nIndex = 0;
    std::string strPath;
};

// The file's bytes: the index as 32 bits little-endian, then the path if any, written
// as a text stream, that is with 0D before every 0A.
std::vector<uint8_t> EncodePortSetting(const PortSetting& setting);

// Reads the bytes as a text stream (0D 0A becomes 0A; 1A is data like any other byte).
// Fewer than four bytes give index 0.
PortSetting DecodePortSetting(std::span<const uint8_t> bytes);

// $XDG_CONFIG_HOME/kestova/kestova.ini, or ~/.config/kestova/kestova.ini when that is unset
// or not an absolute path.
std::string UserPortSettingFile();
// The file read and written: PORT_SETTING_FILE in the current folder when anything of that
// name is there, else userFile.
std::string PortSettingFileInUse(const std::string& userFile);

// False when the file cannot be opened for reading.
bool ReadPortSetting(const std::string& file, PortSetting& setting);
// Creates or replaces the file, and its folder when that is missing; false, with the
// system's reason, when it cannot.
bool WritePortSetting(const std::string& file, const PortSetting& setting, std::string& reason);

}  // namespace kestova
