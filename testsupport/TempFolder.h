/*
 * Gives a test a uniquely named folder in the system temp directory, deleted with its contents
 * when the object is destroyed, plus helpers that write and read whole files as raw bytes.
 */
#pragma once
// A fresh folder under /tmp, removed with everything in it at the end of a test.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Owns one temporary folder.
class CTempFolder {
public:
    CTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "belvane-test-XXXXXX").string();
        // mkdtemp fills in the X characters of pattern in place, so pattern then names the created
        // folder; if creation fails, the root stays empty.
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CTempFolder() { std::filesystem::remove_all(m_path); }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    std::string Path(const std::string& name) const { return (std::filesystem::path(m_path) / name).string(); }
    const std::string& Root() const { return m_path; }

private:
    std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Returns the file's bytes unchanged; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
