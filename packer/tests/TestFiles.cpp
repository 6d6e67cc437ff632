/*
 * Helpers for the packer tests. MakeWav lays out a RIFF/WAVE file field by field from a WavLayout.
 * RampSamples gives samples that never hold the silence value. TempDir owns one folder per test.
 * The read, write and wait functions let tests poll files that other code writes: AwaitLine rests
 * on AwaitFile, which rests on ReadBytes.
 */
#include "TestFiles.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

// Little-endian, low byte first: 0x1F40 in 2 bytes gives 40 1F.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const std::string& tag)
{
    out.insert(out.end(), tag.begin(), tag.end());
}

}  // namespace

std::vector<uint8_t> MakeWav(const WavLayout& layout)
{
    std::vector<uint8_t> body;
    PutTag(body, layout.wave);
    PutTag(body, layout.fmt);
    // fmtSizeField lets the size field disagree with the bytes actually written.
    PutLe(body, layout.fmtSizeField.value_or(layout.fmtSize), 4);
    PutLe(body, layout.format, 2);
    PutLe(body, layout.channels, 2);
    PutLe(body, layout.rate, 4);
    // Byte rate is rate × channels × bits / 8, which is 8000 for the defaults.
    PutLe(body, layout.rate * layout.channels * layout.bits / 8, 4);
    PutLe(body, layout.channels * layout.bits / 8, 2);
    PutLe(body, layout.bits, 2);
    // Zero padding beyond the 16 standard bytes. An fmtSize of 18 puts the data tag at offset 38
    // (12 + 8 + 18).
    for (uint32_t extra = 16; extra < layout.fmtSize; ++extra)
        body.push_back(0);
    body.insert(body.end(), layout.between.begin(), layout.between.end());
    PutTag(body, layout.data);
    PutLe(body, layout.dataSize.value_or(static_cast<uint32_t>(layout.samples.size())), 4);
    body.insert(body.end(), layout.samples.begin(), layout.samples.end());

    std::vector<uint8_t> file;
    PutTag(file, layout.riff);
    // The RIFF size counts from the WAVE tag: 39 for the default layout, giving a 47-byte file.
    PutLe(file, static_cast<uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> RampSamples(size_t n)
{
    std::vector<uint8_t> samples(n);
    // Values run from 1 to 127, so none is 0x80: sample 126 is 127, and sample 127 wraps to 1.
    for (size_t i = 0; i < n; ++i)
        samples[i] = static_cast<uint8_t>(1 + i % 127);
    return samples;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "harlune-test-XXXXXX").string();
    // mkdtemp fills in the Xs in place, hence the writable buffer. Throwing means a TempDir never
    // exists without its folder.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_strPath = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps the destructor from throwing.
    std::filesystem::remove_all(m_strPath, ec);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, which AwaitFile's callers treat as not ready
    // yet.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> AwaitFile(const std::string& path,
                               const std::function<bool(const std::vector<uint8_t>&)>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<uint8_t> bytes = ReadBytes(path);
    // ready is tried before any sleep. The last read comes back even on timeout, so callers must
    // check the result themselves.
    while (!ready(bytes) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bytes = ReadBytes(path);
    }
    return bytes;
}

std::string AwaitLine(const std::string& path)
{
    const std::vector<uint8_t> bytes =
        AwaitFile(path, [](const auto& b) { return !b.empty() && b.back() == '\n'; });
    // AwaitFile gives up silently, so the newline is checked again here.
    if (bytes.empty() || bytes.back() != '\n')
        return {};
    return {bytes.begin(), bytes.end()};
}

void WriteArgsRecorder(const std::string& script, const std::string& out)
{
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" << out << "'\n";
    // The stream is a temporary that closes at the end of the statement above, so the script is
    // complete before it is made executable.
    chmod(script.c_str(), 0755);
}
