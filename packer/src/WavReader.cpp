/*
 * Checks the header of an 8-bit mono PCM WAV file at fixed offsets and takes its sample bytes into
 * a SoundEntry. CheckWavFields accepts only a RIFF/WAVE file with "fmt " at byte 12, format 1, one
 * channel, 8000 or 16000 Hz and 8 bits, whose "data" chunk follows the fmt chunk directly. On
 * failure it sets one of the MSG_ constants, which IsWavCheckMessage recognises. CheckWavBytes
 * copies the samples out of bytes in memory. ReadWavFileResult reads a file, also names the sound
 * and checks the container limit, then moves the read buffer into the entry.
 */
#include "packer/WavReader.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "LittleEndian.h"
#include "packer/FileBytes.h"
#include "packer/SoundContainer.h"
#include "packer/SoundName.h"

namespace {

// Field access that knows where the file ends.
class WavFields {
public:
    explicit WavFields(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    // Compares length with the bytes left rather than adding offset and length, so a huge offset
    // or length cannot wrap.
    bool Has(uint64_t offset, uint64_t length) const
    {
        return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    bool TagIs(uint64_t offset, const char* tag) const
    {
        // TagIs, Word and Dword do no bounds check: each use must follow a Has over the same
        // bytes.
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

namespace {

// Where a checked file's samples lie.
struct WavData {
    uint8_t rateCode = RATE_CODE_8K;
    uint64_t offset = 0;
    uint32_t size = 0;
};

bool CheckWavFields(std::span<const uint8_t> bytes, WavData& data, std::string& message)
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
    // Has(16, 6) covers the fmt chunk size at 16 and the format tag at 20.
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

    // The fmt chunk's data begins at 20, so the next chunk header starts right after its size.
    // Example: size 16 gives "data" at 36 and samples at 44. Any other chunk between them fails
    // here. Widened to 64 bits so a huge size cannot wrap.
    const uint64_t dataChunk = 20 + uint64_t{wav.Dword(16)};
    if (!wav.Has(dataChunk, 8) || !wav.TagIs(dataChunk, "data"))
        return Fail(message, MSG_WAV_ERROR);
    const uint32_t dataSize = wav.Dword(dataChunk + 4);
    // A header claiming more samples than the file holds is rejected, not cut short.
    if (!wav.Has(dataChunk + 8, dataSize))
        return Fail(message, MSG_WAV_ERROR);

    data.rateCode = rate == 16000 ? RATE_CODE_16K : RATE_CODE_8K;
    data.offset = dataChunk + 8;
    data.size = dataSize;
    return true;
}

}  // namespace

bool CheckWavBytes(std::span<const uint8_t> bytes, SoundEntry& entry, std::string& message)
{
    WavData data;
    if (!CheckWavFields(bytes, data, message))
        return false;
    entry.rateCode = data.rateCode;
    // In range, since CheckWavFields confirmed offset and size with Has.
    const auto samples = bytes.subspan(data.offset, data.size);
    entry.samples.assign(samples.begin(), samples.end());
    return true;
}

bool ReadWavFile(const std::string& path, SoundEntry& entry, std::string& message)
{
    // Both UNREADABLE and REJECTED come back as false.
    return ReadWavFileResult(path, entry, message) == WavFileResult::ACCEPTED;
}

WavFileResult ReadWavFileResult(const std::string& path, SoundEntry& entry, std::string& message)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(path, bytes, error)) {
        message = "Cannot read the file \"" + path + "\": " + error + ".";
        return WavFileResult::UNREADABLE;
    }
    WavData data;
    if (!CheckWavFields(bytes, data, message))
        return WavFileResult::REJECTED;
    SoundEntry sound;
    // Named from the last part of the path, so folder names never reach the sound's name.
    sound.name = SoundNameFromFileTitle(std::filesystem::path(path).filename().string());
    if (sound.name.empty()) {
        message = "The file \"" + path +
                  "\" cannot be added: its name begins with \".\", which leaves the sound no name.";
        return WavFileResult::REJECTED;
    }
    // The sum is in 64 bits, since data.size is widened before the addition.
    if (ContainerSize({}) + CONTAINER_ENTRY_SIZE + data.size > MAX_PACKER_FILE) {
        message = "The file \"" + path + "\" cannot be added: its " + std::to_string(data.size) +
                  " samples are more than a sound container can hold.";
        return WavFileResult::REJECTED;
    }
    // The samples keep the memory they were read into, so a large file is not held twice.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(data.offset));
    // Keeps exactly the data chunk, dropping any bytes that follow it.
    bytes.resize(data.size);
    sound.samples = std::move(bytes);
    sound.rateCode = data.rateCode;
    // entry is replaced only after every check has passed.
    entry = std::move(sound);
    return WavFileResult::ACCEPTED;
}

bool IsWavCheckMessage(const std::string& message)
{
    // Matches by whole-string equality, so a message that only contains one of these texts does
    // not count.
    for (const char* check : {MSG_NOT_WAV, MSG_NOT_PCM, MSG_NOT_MONO, MSG_NOT_RATE, MSG_NOT_8BIT, MSG_WAV_ERROR})
        if (message == check)
            return true;
    return false;
}
