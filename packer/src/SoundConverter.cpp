#include "packer/SoundConverter.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "packer/SoundName.h"

namespace {

constexpr sf_count_t BLOCK_FRAMES = 16384;

// The loudest sample after normalising, in 8-bit steps: with the dither's
// one step either way it still stays inside 0..255.
constexpr float NORMALIZED_PEAK = 126.0f / 128.0f;

// Runs at least this long of samples far below one step are digital silence
// and stay exactly at the midpoint, without dither.
constexpr size_t SILENT_RUN = 32;
constexpr float SILENT_LEVEL = 1.0f / 64.0f;  // in 8-bit steps

// Normalising leaves alone a sound whose peak is under -60 dB: that is the
// noise a lossy coder leaves in silence, not a sound to bring up to full scale.
constexpr float QUIETEST_PEAK = 128.0f / 1024.0f;  // in 8-bit steps

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

struct SoxrDeleter {
    void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};
using SoxrPtr = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

// The decoder's reason without its closing full stop, which our sentences add.
std::string Reason(const char* text)
{
    std::string reason = text ? text : "unknown error";
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\n'))
        reason.pop_back();
    return reason;
}

std::string CannotConvert(const std::string& file, const std::string& reason)
{
    return "Cannot convert the file \"" + file + "\": " + reason + ".";
}

std::string TooLong(const std::string& file, uint64_t samples, uint64_t most, bool bAtLeast)
{
    return "The file \"" + file + "\" is too long for a sound container: it would give " +
           (bAtLeast ? "more than " : "") + std::to_string(samples) + " samples, and one sound can have at most " +
           std::to_string(most) + ".";
}

// Reads bytes held in memory as a file.
struct MemoryFile {
    std::span<const uint8_t> bytes;
    sf_count_t position = 0;

    static sf_count_t Length(void* self) { return static_cast<sf_count_t>(Self(self).bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* self)
    {
        MemoryFile& file = Self(self);
        const sf_count_t size = Length(self);
        sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? size : 0;
        if (offset < -base || offset > size - base)
            return -1;
        file.position = base + offset;
        return file.position;
    }
    static sf_count_t Read(void* buffer, sf_count_t count, void* self)
    {
        MemoryFile& file = Self(self);
        const sf_count_t size = Length(self);
        const sf_count_t n = std::clamp<sf_count_t>(count, 0, size - file.position);
        if (n > 0)
            std::memcpy(buffer, file.bytes.data() + file.position, static_cast<size_t>(n));
        file.position += n;
        return n;
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* self) { return Self(self).position; }

    static MemoryFile& Self(void* self) { return *static_cast<MemoryFile*>(self); }
};

// Triangular dither of one step peak: the sum of two uniform values, from a
// small fixed-seed generator so that a conversion always gives the same bytes.
class Dither {
public:
    float Next() { return Uniform() - Uniform(); }

private:
    float Uniform()
    {
        m_nState ^= m_nState << 13;
        m_nState ^= m_nState >> 17;
        m_nState ^= m_nState << 5;
        return static_cast<float>(m_nState >> 8) * (1.0f / 16777216.0f);
    }
    uint32_t m_nState = 0x9E3779B9u;
};

// Quantises samples in 8-bit steps (full scale = 128 steps) to unsigned bytes.
// Values already on a step stay as they are; runs of digital silence stay at
// the midpoint.
std::vector<uint8_t> Quantize(const std::vector<float>& steps)
{
    std::vector<uint8_t> out(steps.size());
    Dither dither;
    size_t silentEnd = 0;  // samples before this are in a silent run
    for (size_t i = 0; i < steps.size(); ++i) {
        const float value = steps[i];
        if (i >= silentEnd && std::fabs(value) < SILENT_LEVEL) {
            size_t end = i;
            while (end < steps.size() && std::fabs(steps[end]) < SILENT_LEVEL)
                ++end;
            if (end - i >= SILENT_RUN)
                silentEnd = end;
        }
        float level = 128.0f + value;
        if (i < silentEnd)
            level = 128.0f;
        else if (level != std::floor(level))
            level = std::floor(level + dither.Next() + 0.5f);
        out[i] = static_cast<uint8_t>(std::clamp(level, 0.0f, 255.0f));
    }
    return out;
}

class Converter {
public:
    Converter(std::string file, const ConvertOptions& options, const ConvertProgress& progress)
        : m_strFile(std::move(file)), m_options(options), m_progress(progress)
    {
    }

    ConvertStatus Run(SNDFILE* opened, const SF_INFO& info, SoundEntry& entry, std::string& message);

private:
    ConvertStatus Fail(std::string& message, std::string text)
    {
        message = std::move(text);
        return CONVERT_FAILED;
    }
    bool Resample(soxr_t resampler, const float* in, size_t frames, std::string& message);

    std::string m_strFile;
    ConvertOptions m_options;
    const ConvertProgress& m_progress;
    std::vector<float> m_out;  // in 8-bit steps
};

bool Converter::Resample(soxr_t resampler, const float* in, size_t frames, std::string& message)
{
    // With no input left, soxr flushes its filter: called until it gives nothing more.
    float buffer[BLOCK_FRAMES];
    do {
        size_t used = 0;
        size_t made = 0;
        if (const soxr_error_t error = soxr_process(resampler, in, frames, &used, buffer, BLOCK_FRAMES, &made)) {
            message = CannotConvert(m_strFile, std::string("resampling failed: ") + error);
            return false;
        }
        if (m_out.size() + made > m_options.nMaxSamples) {
            message = TooLong(m_strFile, m_options.nMaxSamples, m_options.nMaxSamples, true);
            return false;
        }
        m_out.insert(m_out.end(), buffer, buffer + made);
        if (in) {
            in += used;
            frames -= used;
            if (frames == 0)
                return true;
        } else if (made == 0) {
            return true;
        }
    } while (true);
}

ConvertStatus Converter::Run(SNDFILE* file, const SF_INFO& info, SoundEntry& entry, std::string& message)
{
    if (info.channels < 1 || info.samplerate < 1)
        return Fail(message, CannotConvert(m_strFile, "it has no channels or no sample rate"));
    const auto sourceRate = static_cast<uint32_t>(info.samplerate);
    const uint32_t rate = ConvertedRate(m_options, sourceRate);
    const bool bKnownLength = info.frames > 0 && info.frames != SF_COUNT_MAX;
    const uint64_t total = bKnownLength ? static_cast<uint64_t>(info.frames) : 0;
    if (bKnownLength) {
        // Rounded up, in 128 bits: a damaged header may claim any length.
        const auto expected = static_cast<uint64_t>(
            (static_cast<unsigned __int128>(total) * rate + sourceRate - 1) / sourceRate);
        if (expected > m_options.nMaxSamples)
            return Fail(message, TooLong(m_strFile, expected, m_options.nMaxSamples, false));
        m_out.reserve(expected + 1);
    }

    SoxrPtr resampler;
    if (rate != sourceRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler.reset(soxr_create(sourceRate, rate, 1, &error, &io, &quality, nullptr));
        if (error || !resampler)
            return Fail(message, CannotConvert(m_strFile, std::string("resampling failed: ") + (error ? error : "")));
    }

    const auto channels = static_cast<size_t>(info.channels);
    std::vector<float> frames(BLOCK_FRAMES * channels);
    std::vector<float> mono(BLOCK_FRAMES);
    uint64_t done = 0;
    if (m_progress && !m_progress(0, total))
        return CONVERT_CANCELLED;
    while (true) {
        const sf_count_t got = sf_readf_float(file, frames.data(), BLOCK_FRAMES);
        if (got <= 0)
            break;
        const auto count = static_cast<size_t>(got);
        // Channels are averaged; samples are scaled to 8-bit steps here, the
        // same linear scale the resampler keeps.
        const float scale = 128.0f / static_cast<float>(channels);
        for (size_t i = 0; i < count; ++i) {
            float sum = 0.0f;
            for (size_t c = 0; c < channels; ++c)
                sum += frames[i * channels + c];
            mono[i] = sum * scale;
        }
        if (resampler) {
            if (!Resample(resampler.get(), mono.data(), count, message))
                return CONVERT_FAILED;
        } else {
            if (m_out.size() + count > m_options.nMaxSamples)
                return Fail(message, TooLong(m_strFile, m_options.nMaxSamples, m_options.nMaxSamples, true));
            m_out.insert(m_out.end(), mono.begin(), mono.begin() + static_cast<ptrdiff_t>(count));
        }
        done += count;
        if (m_progress && !m_progress(done, total))
            return CONVERT_CANCELLED;
    }
    if (sf_error(file) != SF_ERR_NO_ERROR)
        return Fail(message, CannotConvert(m_strFile, Reason(sf_strerror(file))));
    // A file cut short decodes without an error, only fewer frames than its
    // header gives. An MP3's count is an estimate, so it is not held to it.
    if (bKnownLength && done < total && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG)
        return Fail(message, CannotConvert(m_strFile, "it ends early, after " + std::to_string(done) + " of its " +
                                                          std::to_string(total) + " frames (cut short or damaged)"));
    if (resampler && !Resample(resampler.get(), nullptr, 0, message))
        return CONVERT_FAILED;

    if (m_options.bNormalize) {
        float peak = 0.0f;
        for (float value : m_out)
            peak = std::max(peak, std::fabs(value));
        if (peak >= QUIETEST_PEAK && std::isfinite(peak)) {
            const float gain = NORMALIZED_PEAK * 128.0f / peak;
            for (float& value : m_out)
                value *= gain;
        }
    }
    for (float& value : m_out)
        if (!std::isfinite(value))
            value = 0.0f;

    entry.rateCode = rate == 16000 ? RATE_CODE_16K : RATE_CODE_8K;
    entry.samples = Quantize(m_out);
    return CONVERT_DONE;
}

// Opens the sound, converts it and names it; shared by the file and memory forms.
template <class Open>
ConvertStatus Convert(const std::string& file, const std::string& title, const ConvertOptions& options,
                      SoundEntry& entry, std::string& message, const ConvertProgress& progress, Open open)
{
    try {
        SoundEntry sound;
        sound.name = SoundNameFromTitle(title);
        if (sound.name.empty()) {
            message = "The file \"" + file +
                      "\" cannot be added: its name begins with \".\", which leaves the sound no name.";
            return CONVERT_FAILED;
        }
        SF_INFO info{};
        SndfilePtr sound_file(open(info));
        if (!sound_file) {
            message = CannotConvert(file, Reason(sf_strerror(nullptr)));
            return CONVERT_FAILED;
        }
        Converter converter(file, options, progress);
        const ConvertStatus status = converter.Run(sound_file.get(), info, sound, message);
        if (status == CONVERT_DONE)
            entry = std::move(sound);
        return status;
    } catch (const std::bad_alloc&) {
        message = CannotConvert(file, "not enough memory");
    } catch (const std::exception& error) {
        message = CannotConvert(file, error.what());
    } catch (...) {
        message = CannotConvert(file, "unexpected failure");
    }
    return CONVERT_FAILED;
}

}  // namespace

uint32_t ConvertedRate(const ConvertOptions& options, uint32_t sourceRate)
{
    if (options.nRate == 8000 || options.nRate == 16000)
        return options.nRate;
    return sourceRate <= 8000 ? 8000 : 16000;
}

ConvertStatus ConvertSoundFile(const std::string& path, const ConvertOptions& options, SoundEntry& entry,
                               std::string& message, const ConvertProgress& progress)
{
    std::string title;
    try {
        title = std::filesystem::path(path).filename().string();
    } catch (...) {
        title = path;
    }
    // Opening a pipe or a device could wait for ever.
    std::error_code error;
    const auto type = std::filesystem::status(path, error).type();
    if (!error && type != std::filesystem::file_type::regular) {
        message = CannotConvert(path, "it is not a regular file");
        return CONVERT_FAILED;
    }
    return Convert(path, title, options, entry, message, progress,
                   [&path](SF_INFO& info) { return sf_open(path.c_str(), SFM_READ, &info); });
}

ConvertStatus ConvertSoundBytes(std::span<const uint8_t> bytes, const std::string& title,
                                const ConvertOptions& options, SoundEntry& entry, std::string& message,
                                const ConvertProgress& progress)
{
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write,
                     &MemoryFile::Tell};
    return Convert(title, title, options, entry, message, progress,
                   [&](SF_INFO& info) { return sf_open_virtual(&io, SFM_READ, &info, &memory); });
}
