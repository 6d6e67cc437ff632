/*
 * Lays out and reads the .psnd container. Each 25-byte directory entry holds a name field, a rate
 * byte at 20 and a 4-byte little-endian offset at 21. A final entry with a zero-led name carries
 * the offset just past the last sample. BuildDirectory checks the total size and the names, then
 * writes the directory. BuildContainer appends the samples in memory, while WriteContainer streams
 * the directory and then the samples through CReplacingFile. ParseContainer checks every offset
 * before it builds anything.
 */
#include "packer/SoundContainer.h"

#include <algorithm>
#include <limits>
#include <new>

#include "LittleEndian.h"
#include "packer/FileBytes.h"

namespace {

constexpr size_t RATE_FIELD = 20;
constexpr size_t OFFSET_FIELD = 21;

bool Damaged(std::string& error, std::string text)
{
    error = std::move(text);
    return false;
}

}  // namespace

uint64_t ContainerSize(const SoundList& sounds)
{
    // The end entry counts once: two sounds of 100 and 50 samples give 25 + 125 + 75 = 225 bytes.
    uint64_t size = CONTAINER_ENTRY_SIZE;
    for (const SoundEntry& sound : sounds)
        size += CONTAINER_ENTRY_SIZE + sound.samples.size();
    return size;
}

namespace {

// The directory alone: an entry per sound and the end entry.
bool BuildDirectory(const SoundList& sounds, std::vector<uint8_t>& directory, std::string& error)
{
    const uint64_t total = ContainerSize(sounds);
    // Checked before any offset is written, so the 32-bit offsets below cannot wrap.
    if (total > std::numeric_limits<uint32_t>::max()) {
        error = "The sounds are too large for one sound container (4 GiB at most).";
        return false;
    }
    for (const SoundEntry& sound : sounds) {
        // A name that starts with a zero byte would read back as the end entry.
        if (sound.name.empty() || sound.name.front() == '\0') {
            error = "A sound without a name cannot be stored: it would hide the sounds after it.";
            return false;
        }
    }

    // Zero-filling leaves names shorter than 20 bytes zero-ended and gives the end entry a zero
    // name.
    directory.assign(CONTAINER_ENTRY_SIZE * (sounds.size() + 1), 0);
    uint8_t* entry = directory.data();
    // Samples start right after the directory: with two sounds, the first offset is 3 × 25 = 75.
    uint32_t offset = static_cast<uint32_t>(directory.size());
    for (const SoundEntry& sound : sounds) {
        std::copy_n(sound.name.begin(), std::min(sound.name.size(), SOUND_NAME_FIELD), entry);
        entry[RATE_FIELD] = sound.rateCode;
        PutLe(entry + OFFSET_FIELD, offset, 4);
        offset += sound.size();
        entry += CONTAINER_ENTRY_SIZE;
    }
    // entry now points at the end entry, whose offset equals the container's length.
    PutLe(entry + OFFSET_FIELD, offset, 4);
    return true;
}

}  // namespace

bool BuildContainer(const SoundList& sounds, std::vector<uint8_t>& bytes, std::string& error)
{
    if (!BuildDirectory(sounds, bytes, error))
        return false;
    try {
        // Reserving the full size once means the sample inserts below do not reallocate.
        bytes.reserve(ContainerSize(sounds));
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to lay out the sound container.";
        return false;
    }
    for (const SoundEntry& sound : sounds)
        bytes.insert(bytes.end(), sound.samples.begin(), sound.samples.end());
    return true;
}

bool ParseContainer(std::span<const uint8_t> bytes, SoundList& sounds, std::string& error)
{
    const uint64_t length = bytes.size();
    auto number = [](size_t index) { return std::to_string(index + 1); };

    // The directory runs to the first entry whose name begins with a zero byte.
    size_t count = 0;
    for (;; ++count) {
        const uint64_t position = uint64_t{count} * CONTAINER_ENTRY_SIZE;
        // A file with no zero-led entry runs out of bytes here, so the scan always ends.
        if (position + CONTAINER_ENTRY_SIZE > length)
            return Damaged(error, "entry " + number(count) + " lies beyond the end of the file");
        if (bytes[position] == 0)
            break;
    }
    auto offsetOf = [&](size_t index) {
        return GetLe(bytes.data() + index * CONTAINER_ENTRY_SIZE + OFFSET_FIELD, 4);
    };
    // The range includes the end entry at index count.
    for (size_t index = 0; index <= count; ++index) {
        if (offsetOf(index) > length)
            return Damaged(error, "the offset of entry " + number(index) + " points beyond the end of the file");
        if (index > 0 && offsetOf(index) < offsetOf(index - 1))
            return Damaged(error, "the offset of entry " + number(index) + " is smaller than the one before it");
    }
    // The samples fill the file from the end of the directory to its last byte.
    const uint64_t directoryEnd = uint64_t{count + 1} * CONTAINER_ENTRY_SIZE;
    // Together with offsets that never decrease, the first and last checks keep every sound's
    // range inside the file.
    if (offsetOf(0) != directoryEnd)
        return Damaged(error, "the offset of entry 1 is " + std::to_string(offsetOf(0)) +
                                  ", not the end of the directory at " + std::to_string(directoryEnd));
    if (offsetOf(count) != length)
        return Damaged(error, "the end entry gives the file length as " + std::to_string(offsetOf(count)) +
                                  ", but the file has " + std::to_string(length) + " bytes");

    // Sounds are built in a separate list, so a failure, including bad_alloc, leaves the caller's
    // list unchanged; the move is the only change to it.
    SoundList read;
    for (size_t index = 0; index < count; ++index) {
        const uint8_t* entry = bytes.data() + index * CONTAINER_ENTRY_SIZE;
        SoundEntry& sound = read.emplace_back();
        const auto nameField = reinterpret_cast<const char*>(entry);
        sound.name.assign(nameField, std::find(nameField, nameField + SOUND_NAME_FIELD - 1, '\0'));
        // Any rate byte other than 16 is read as 8 kHz.
        sound.rateCode = entry[RATE_FIELD] == RATE_CODE_16K ? RATE_CODE_16K : RATE_CODE_8K;
        // The offsets were checked in order, so each range is valid, though it may be empty.
        sound.samples.assign(bytes.begin() + offsetOf(index), bytes.begin() + offsetOf(index + 1));
    }
    sounds = std::move(read);
    return true;
}

bool WriteContainer(const std::string& path, const SoundList& sounds, std::string& error)
{
    std::vector<uint8_t> directory;
    if (!BuildDirectory(sounds, directory, error))
        return false;
    // Written piece by piece through a temporary file: a failure leaves the
    // earlier container whole, and the samples are never copied.
    CReplacingFile file;
    std::string reason;
    // reason collects the low-level cause; error gets the full sentence with the path.
    bool written = file.Open(path, reason) && file.Write(directory, reason);
    for (auto sound = sounds.begin(); written && sound != sounds.end(); ++sound)
        written = file.Write(sound->samples, reason);
    if (!written || !file.Commit(reason)) {
        error = "Cannot write the sound container \"" + path + "\": " + reason + ".";
        return false;
    }
    return true;
}

bool ReadContainer(const std::string& path, SoundList& sounds, std::string& error)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadFileBytes(path, bytes, reason)) {
        error = "Cannot read the sound container \"" + path + "\": " + reason + ".";
        return false;
    }
    try {
        // ParseContainer's copies of the samples may throw bad_alloc for a large container; this
        // reports that instead of ending the program.
        if (!ParseContainer(bytes, sounds, reason)) {
            error = "The sound container \"" + path + "\" is damaged: " + reason + ".";
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = "Cannot read the sound container \"" + path + "\": there is not enough memory for its sounds.";
        return false;
    }
    return true;
}
