#include "packer/WavReader.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "LittleEndian.h"
#include "packer/FileBytes.h"
#include "packer/SoundName.h"

namespace {

// Field access that knows where the file ends.
class WavFields {
public:
    explicit WavFields(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool Has(uint64_t offset, uint64_t length) const
    {
        return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    bool TagIs(uint64_t offset, const char* tag) const
    {
        return std::memcmp(m_bytes.data() + offset, tag, 4) == 0;
    }
    uint32_t Word(uint64_t offset) const { return GetLe(m_bytes.data() + offset, 2); }
    uint32_t Dword(uint64_t offset) const { return GetLe(m_bytes.data() + offset, 4); }

private:
    std::span<const uint8_t> m_bytes;
};

bool Fail(std::string& message, const char* text)
{
    message = text;
    return false;
}

}  // namespace

bool CheckWavBytes(std::span<const uint8_t> bytes, SoundEntry& entry, std::string& message)
{
    const WavFields wav(bytes);
    // A field the file is too short for fails as a format error at the step that reads it.
    if (!wav.Has(0, 4))
        return Fail(message, MSG_WAV_ERROR);
    if (!wav.TagIs(0, "RIFF"))
        return Fail(message, MSG_NOT_WAV);
    if (!wav.Has(8, 8))
        return Fail(message, MSG_WAV_ERROR);
    if (!wav.TagIs(8, "WAVE") || !wav.TagIs(12, "fmt "))
        return Fail(message, MSG_NOT_WAV);
    if (!wav.Has(16, 6))
        return Fail(message, MSG_WAV_ERROR);
    if (wav.Word(20) != 1)
        return Fail(message, MSG_NOT_PCM);
    if (!wav.Has(22, 2))
        return Fail(message, MSG_WAV_ERROR);
    if (wav.Word(22) != 1)
        return Fail(message, MSG_NOT_MONO);
    if (!wav.Has(24, 4))
        return Fail(message, MSG_WAV_ERROR);
    const uint32_t rate = wav.Dword(24);
    if (rate != 8000 && rate != 16000)
        return Fail(message, MSG_NOT_RATE);
    if (!wav.Has(34, 2))
        return Fail(message, MSG_WAV_ERROR);
    if (wav.Word(34) != 8)
        return Fail(message, MSG_NOT_8BIT);

    const uint64_t dataChunk = 20 + uint64_t{wav.Dword(16)};
    if (!wav.Has(dataChunk, 8) || !wav.TagIs(dataChunk, "data"))
        return Fail(message, MSG_WAV_ERROR);
    const uint32_t dataSize = wav.Dword(dataChunk + 4);
    if (!wav.Has(dataChunk + 8, dataSize))
        return Fail(message, MSG_WAV_ERROR);

    entry.rateCode = rate == 16000 ? RATE_CODE_16K : RATE_CODE_8K;
    const auto samples = bytes.subspan(dataChunk + 8, dataSize);
    entry.samples.assign(samples.begin(), samples.end());
    return true;
}

bool ReadWavFile(const std::string& path, SoundEntry& entry, std::string& message)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(path, bytes, error)) {
        message = "Cannot read the file \"" + path + "\": " + error + ".";
        return false;
    }
    SoundEntry sound;
    if (!CheckWavBytes(bytes, sound, message))
        return false;
    const std::string title = std::filesystem::path(path).filename().string();
    sound.name = SoundNameFromTitle(title);
    if (sound.name.empty()) {
        message = "The file \"" + path +
                  "\" cannot be added: its name begins with \".\", which leaves the sound no name.";
        return false;
    }
    entry = std::move(sound);
    return true;
}
