#pragma once
// Test helpers: WAV files built field by field, and a temporary folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The fields of a WAV file; the defaults make a valid 8 kHz 8-bit mono file.
struct WavLayout {
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    std::string fmt = "fmt ";
    uint32_t fmtSize = 16;  // sizes above 16 add zero bytes to the fmt chunk
    std::optional<uint32_t> fmtSizeField;  // the fmt size field, when not fmtSize
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 8;
    std::vector<uint8_t> between;  // chunk bytes placed between fmt and data
    std::string data = "data";
    std::vector<uint8_t> samples = {0x80, 0x81, 0x7F};
    std::optional<uint32_t> dataSize;  // the data size field, when not samples.size()
};

std::vector<uint8_t> MakeWav(const WavLayout& layout);

// n samples of a ramp that never holds the silence value 0x80.
std::vector<uint8_t> RampSamples(size_t n);

// A folder made for one test and removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string File(const std::string& name) const { return m_strPath + "/" + name; }

private:
    std::string m_strPath;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// Reads the file until ready accepts what it holds, for at most 20 seconds;
// returns what was read last.
std::vector<uint8_t> AwaitFile(const std::string& path,
                               const std::function<bool(const std::vector<uint8_t>&)>& ready);

// The file's text once it ends with a newline (empty after 20 seconds).
std::string AwaitLine(const std::string& path);

// An executable script that writes "argument count|first argument" and a newline to out.
void WriteArgsRecorder(const std::string& script, const std::string& out);
