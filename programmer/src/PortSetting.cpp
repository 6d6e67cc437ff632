/*
 * Stores the chosen port in a small file: a 32-bit little-endian index, followed by the path when
 * the index is PATH_SETTING_INDEX, with a CR written before each LF byte. DecodePortSetting drops
 * a CR that precedes an LF, undoing that. The file used is PORT_SETTING_FILE in the current folder
 * if one exists there, else the user's config file, and WritePortSetting creates missing folders.
 */
#include "programmer/PortSetting.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova {
namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;
// An index and the longest path a port can have, with room for CRs.
constexpr size_t MAX_SETTING_BYTES = 4 + 2 * 4096;

}  // namespace

std::vector<uint8_t> EncodePortSetting(const PortSetting& setting)
{
    std::vector<uint8_t> raw;
    for (int shift = 0; shift < 32; shift += 8)
        raw.push_back(static_cast<uint8_t>(setting.nIndex >> shift));
    if (setting.nIndex == PATH_SETTING_INDEX)
        raw.insert(raw.end(), setting.strPath.begin(), setting.strPath.end());

    std::vector<uint8_t> bytes;
    for (uint8_t b : raw) {
        // Index 10, for example, starts with byte 0x0A, which is written as 0x0D 0x0A.
        if (b == LF)
            bytes.push_back(CR);
        bytes.push_back(b);
    }
    return bytes;
}

PortSetting DecodePortSetting(std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> data;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only a CR right before an LF is dropped, so a raw CR LF, written as CR CR LF, reads back
        // as CR LF.
        if (bytes[i] == CR && i + 1 < bytes.size() && bytes[i + 1] == LF)
            continue;
        data.push_back(bytes[i]);
    }
    PortSetting setting;
    // Fewer than four bytes, an empty file included, give a default setting.
    if (data.size() < 4)
        return setting;
    setting.nIndex = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    if (setting.nIndex == PATH_SETTING_INDEX)
        setting.strPath.assign(data.begin() + 4, data.end());
    return setting;
}

std::string UserPortSettingFile()
{
    std::string folder;
    // XDG_CONFIG_HOME counts only as an absolute path; otherwise HOME, then the password entry,
    // then "/" supply the folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/') {
            const passwd* user = getpwuid(getuid());
            home = user && user->pw_dir ? user->pw_dir : "/";
        }
        folder = std::string(home) + "/.config";
    }
    return folder + "/kestova/" + PORT_SETTING_FILE;
}

std::string PortSettingFileInUse(const std::string& userFile)
{
    struct stat info{};
    // lstat looks at a symbolic link itself, so even a dangling link in the current folder selects
    // that file.
    return lstat(PORT_SETTING_FILE, &info) == 0 ? std::string(PORT_SETTING_FILE) : userFile;
}

bool ReadPortSetting(const std::string& file, PortSetting& setting)
{
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info{};
    // Only regular files are read; the non-blocking open keeps a FIFO from waiting for a writer.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    // At most MAX_SETTING_BYTES are read; anything past that is ignored.
    std::vector<uint8_t> bytes(MAX_SETTING_BYTES);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(done);
    setting = DecodePortSetting(bytes);
    // A file that opens but decodes to nothing still returns true, with the default setting.
    return true;
}

bool WritePortSetting(const std::string& file, const PortSetting& setting, std::string& reason)
{
    std::vector<uint8_t> bytes = EncodePortSetting(setting);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    // Only a missing folder leads to creating it and one more open attempt.
    if (fd < 0 && errno == ENOENT && !folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes no bytes is reported as EIO.
            reason = std::strerror(n < 0 ? errno : EIO);
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // close is checked because a delayed write error may show up only there.
    if (close(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace kestova
