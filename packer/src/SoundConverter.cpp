#include "packer/SoundConverter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "packer/PlaybackImage.h"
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

// As the WAV checks say it of a file they cannot read.
std::string CannotRead(const std::string& file, const std::string& reason)
{
    return "Cannot read the file \"" + file + "\": " + reason + ".";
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

// Quantises samples in 8-bit steps (full scale = 128 steps) to unsigned bytes,
// handing them to the sink a block at a time. Values already on a step stay as
// they are; runs of digital silence stay at the midpoint, which takes a look
// ahead of at most SILENT_RUN samples.
class Quantizer {
public:
    explicit Quantizer(const ConvertSink& sink) : m_sink(sink) { m_out.reserve(BLOCK_FRAMES); }

    bool Push(float value, std::string& message)
    {
        const bool bQuiet = std::fabs(value) < SILENT_LEVEL;
        switch (m_nMode) {
        case NORMAL:
            if (bQuiet) {
                m_pending.push_back(value);
                m_nMode = PENDING;
            } else {
                Emit(Dithered(value));
            }
            break;
        case PENDING:
            if (bQuiet) {
                m_pending.push_back(value);
                if (m_pending.size() == SILENT_RUN) {
                    m_out.insert(m_out.end(), m_pending.size(), 128);
                    m_pending.clear();
                    m_nMode = SILENT;
                }
            } else {
                EmitPending();
                Emit(Dithered(value));
                m_nMode = NORMAL;
            }
            break;
        case SILENT:
            if (bQuiet) {
                Emit(128);
            } else {
                Emit(Dithered(value));
                m_nMode = NORMAL;
            }
            break;
        }
        return m_out.size() < BLOCK_FRAMES || Flush(message);
    }

    // A quiet run at the very end that is shorter than SILENT_RUN is dithered.
    bool Finish(std::string& message)
    {
        EmitPending();
        return Flush(message);
    }

private:
    enum Mode { NORMAL, PENDING, SILENT };

    uint8_t Dithered(float value)
    {
        float level = 128.0f + value;
        if (level != std::floor(level))
            level = std::floor(level + m_dither.Next() + 0.5f);
        return static_cast<uint8_t>(std::clamp(level, 0.0f, 255.0f));
    }
    void Emit(uint8_t sample) { m_out.push_back(sample); }
    void EmitPending()
    {
        for (const float value : m_pending)
            Emit(Dithered(value));
        m_pending.clear();
    }
    bool Flush(std::string& message)
    {
        const bool bWritten = m_out.empty() || m_sink(m_out, message);
        m_out.clear();
        return bWritten;
    }

    const ConvertSink& m_sink;
    Mode m_nMode = NORMAL;
    std::vector<float> m_pending;
    std::vector<uint8_t> m_out;
    Dither m_dither;
};

// The peak of the whole result, and of the result without its first and last
// edge samples, where the resampler rings when a sound starts or stops abruptly.
class PeakMeter {
public:
    explicit PeakMeter(size_t edge) : m_ring(edge) {}

    void Add(const float* values, size_t count)
    {
        const size_t edge = m_ring.size();
        for (size_t i = 0; i < count; ++i, ++m_nCount) {
            const float value = std::fabs(values[i]);
            m_fAll = std::max(m_fAll, value);
            if (edge == 0) {
                m_fInner = std::max(m_fInner, value);
                continue;
            }
            float& slot = m_ring[m_nCount % edge];
            if (m_nCount >= 2 * edge)
                m_fInner = std::max(m_fInner, slot);  // the sample edge places back
            slot = value;
        }
    }
    float All() const { return m_fAll; }
    // A result too short to have a middle is all edge, and measured whole.
    float Inner() const { return m_nCount > 2 * m_ring.size() ? m_fInner : m_fAll; }

private:
    std::vector<float> m_ring;
    uint64_t m_nCount = 0;
    float m_fAll = 0.0f;
    float m_fInner = 0.0f;
};

using OpenSound = std::function<SNDFILE*(SF_INFO& info)>;

class Converter {
public:
    Converter(std::string file, const ConvertOptions& options, const ConvertProgress& progress, OpenSound open)
        : m_strFile(std::move(file)), m_options(options), m_progress(progress), m_open(std::move(open))
    {
    }

    ConvertStatus Run(const ConvertSink& sink, ConvertReport& report, std::string& message);

private:
    using Emit = std::function<bool(const float* values, size_t count, std::string& message)>;

    ConvertStatus Fail(std::string& message, std::string text)
    {
        message = std::move(text);
        return CONVERT_FAILED;
    }
    // Decodes the whole file once, mixes its channels and changes its rate,
    // handing each block of the result to emit. frames is set to the source
    // frames decoded.
    ConvertStatus Pass(const Emit& emit, uint64_t& frames, std::string& message);
    bool Resample(soxr_t resampler, const float* in, size_t frames, const Emit& emit, std::string& message);
    bool Progress(uint64_t done)
    {
        return !m_progress || m_progress(m_nProgressBase + done, m_nProgressTotal);
    }

    std::string m_strFile;
    ConvertOptions m_options;
    const ConvertProgress& m_progress;
    OpenSound m_open;
    uint32_t m_nSourceRate = 0;
    uint32_t m_nRate = 0;
    uint64_t m_nKnownFrames = 0;  // 0 when the file does not say
    int m_nFormat = 0;
    uint64_t m_nProgressBase = 0;
    uint64_t m_nProgressTotal = 0;
    float m_fSourcePeak = 0.0f;  // of every channel, full scale 1
};

bool Converter::Resample(soxr_t resampler, const float* in, size_t frames, const Emit& emit, std::string& message)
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
        if (made > 0 && !emit(buffer, made, message))
            return false;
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

ConvertStatus Converter::Pass(const Emit& emit, uint64_t& done, std::string& message)
{
    SF_INFO info{};
    SndfilePtr file(m_open(info));
    if (!file)
        return Fail(message, CannotConvert(m_strFile, Reason(sf_strerror(nullptr))));
    SoxrPtr resampler;
    if (m_nRate != m_nSourceRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler.reset(soxr_create(m_nSourceRate, m_nRate, 1, &error, &io, &quality, nullptr));
        if (error || !resampler)
            return Fail(message, CannotConvert(m_strFile, std::string("resampling failed: ") + (error ? error : "")));
    }

    const auto channels = static_cast<size_t>(info.channels);
    std::vector<float> frames(BLOCK_FRAMES * channels);
    std::vector<float> mono(BLOCK_FRAMES);
    done = 0;
    if (!Progress(0))
        return CONVERT_CANCELLED;
    while (true) {
        const sf_count_t got = sf_readf_float(file.get(), frames.data(), BLOCK_FRAMES);
        if (got <= 0)
            break;
        const auto count = static_cast<size_t>(got);
        // Channels are averaged; samples are scaled to 8-bit steps here, the
        // same linear scale the resampler keeps.
        const float scale = 128.0f / static_cast<float>(channels);
        for (size_t i = 0; i < count; ++i) {
            float sum = 0.0f;
            for (size_t c = 0; c < channels; ++c) {
                const float value = frames[i * channels + c];
                sum += value;
                m_fSourcePeak = std::max(m_fSourcePeak, std::fabs(value));
            }
            mono[i] = sum * scale;
        }
        if (resampler ? !Resample(resampler.get(), mono.data(), count, emit, message)
                      : !emit(mono.data(), count, message))
            return CONVERT_FAILED;
        done += count;
        if (!Progress(done))
            return CONVERT_CANCELLED;
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return Fail(message, CannotConvert(m_strFile, Reason(sf_strerror(file.get()))));
    // A file cut short decodes without an error, only fewer frames than its
    // header gives. An MP3's count is an estimate, so it is not held to it.
    if (m_nKnownFrames && done < m_nKnownFrames && (m_nFormat & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG)
        return Fail(message, CannotConvert(m_strFile, "it ends early, after " + std::to_string(done) + " of its " +
                                                          std::to_string(m_nKnownFrames) +
                                                          " frames (cut short or damaged)"));
    if (resampler && !Resample(resampler.get(), nullptr, 0, emit, message))
        return CONVERT_FAILED;
    return CONVERT_DONE;
}

// Normalising takes two passes: the first finds the peak, the second converts
// with the gain it gives. The result is never held whole.
ConvertStatus Converter::Run(const ConvertSink& sink, ConvertReport& report, std::string& message)
{
    {
        SF_INFO info{};
        SndfilePtr file(m_open(info));
        if (!file)
            return Fail(message, CannotConvert(m_strFile, Reason(sf_strerror(nullptr))));
        if (info.channels < 1 || info.samplerate < 1)
            return Fail(message, CannotConvert(m_strFile, "it has no channels or no sample rate"));
        m_nSourceRate = static_cast<uint32_t>(info.samplerate);
        m_nFormat = info.format;
        if (info.frames > 0 && info.frames != SF_COUNT_MAX)
            m_nKnownFrames = static_cast<uint64_t>(info.frames);
    }
    m_nRate = ConvertedRate(m_options, m_nSourceRate);
    if (m_nKnownFrames) {
        // Rounded up, in 128 bits: a damaged header may claim any length.
        const auto expected = static_cast<uint64_t>(
            (static_cast<unsigned __int128>(m_nKnownFrames) * m_nRate + m_nSourceRate - 1) / m_nSourceRate);
        if (expected > m_options.nMaxSamples)
            return Fail(message, TooLong(m_strFile, expected, m_options.nMaxSamples, false));
    }

    // The resampler's ringing at the edges lasts about a millisecond; ten are
    // left out of the peak that decides whether there is anything to normalise.
    PeakMeter meter(m_nRate != m_nSourceRate ? m_nRate / 100 : 0);
    uint64_t nOut = 0;
    const auto counted = [&](size_t count, std::string& text) {
        nOut += count;
        if (nOut <= m_options.nMaxSamples)
            return true;
        text = TooLong(m_strFile, m_options.nMaxSamples, m_options.nMaxSamples, true);
        return false;
    };
    uint64_t frames = 0;
    float gain = 1.0f;
    const int passes = m_options.bNormalize ? 2 : 1;
    m_nProgressTotal = m_nKnownFrames * static_cast<uint64_t>(passes);
    if (m_options.bNormalize) {
        const ConvertStatus status = Pass(
            [&](const float* values, size_t count, std::string& text) {
                meter.Add(values, count);
                return counted(count, text);
            },
            frames, message);
        if (status != CONVERT_DONE)
            return status;
        // A result whose middle is silent is left alone: its edges may hold the
        // resampler's ringing, which must not become a click at full scale.
        if (meter.Inner() >= QUIETEST_PEAK && std::isfinite(meter.All()))
            gain = NORMALIZED_PEAK * 128.0f / meter.All();
        m_nProgressBase = frames;
        m_nProgressTotal = 2 * frames;
        nOut = 0;
    }

    Quantizer quantizer(sink);
    std::vector<float> scaled(BLOCK_FRAMES);
    uint64_t converted = 0;
    ConvertStatus status = Pass(
        [&](const float* values, size_t count, std::string& text) {
            if (!m_options.bNormalize)
                meter.Add(values, count);
            if (!counted(count, text))
                return false;
            for (size_t i = 0; i < count; ++i) {
                const float value = std::isfinite(values[i]) ? values[i] * gain : 0.0f;
                if (!quantizer.Push(value, text))
                    return false;
            }
            return true;
        },
        converted, message);
    if (status != CONVERT_DONE)
        return status;
    if (m_options.bNormalize && converted != frames)
        return Fail(message, CannotConvert(m_strFile, "it changed while it was being converted"));
    if (!quantizer.Finish(message))
        return CONVERT_FAILED;

    report.rateCode = m_nRate == 16000 ? RATE_CODE_16K : RATE_CODE_8K;
    report.nSamples = nOut;
    report.bSilenced = m_fSourcePeak * 128.0f >= QUIETEST_PEAK && meter.Inner() < QUIETEST_PEAK;
    return CONVERT_DONE;
}

// Runs a conversion with the failures that throw turned into messages.
template <class Work>
ConvertStatus Guarded(const std::string& file, std::string& message, Work work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        message = CannotConvert(file, "not enough memory");
    } catch (const std::exception& error) {
        message = CannotConvert(file, error.what());
    } catch (...) {
        message = CannotConvert(file, "unexpected failure");
    }
    return CONVERT_FAILED;
}

std::string NoName(const std::string& file)
{
    return "The file \"" + file + "\" cannot be added: its name begins with \".\", which leaves the sound no name.";
}

// Collects the samples into entry, which is replaced only by a whole sound.
ConvertStatus IntoEntry(const std::string& title, SoundEntry& entry, ConvertReport* report,
                        const std::function<ConvertStatus(const ConvertSink&, ConvertReport&)>& convert)
{
    SoundEntry sound;
    sound.name = SoundNameFromTitle(title);
    ConvertReport made;
    const ConvertStatus status = convert(
        [&sound](std::span<const uint8_t> samples, std::string&) {
            sound.samples.insert(sound.samples.end(), samples.begin(), samples.end());
            return true;
        },
        made);
    if (status != CONVERT_DONE)
        return status;
    sound.rateCode = made.rateCode;
    entry = std::move(sound);
    if (report)
        *report = made;
    return CONVERT_DONE;
}

}  // namespace

uint32_t ConvertedRate(const ConvertOptions& options, uint32_t sourceRate)
{
    if (options.nRate == 8000 || options.nRate == 16000)
        return options.nRate;
    return sourceRate <= 8000 ? 8000 : 16000;
}

std::string SilencedWarning(const std::string& file, uint8_t rateCode)
{
    return "The file \"" + file + "\" has sound, but it converts to silence: its sound lies above what " +
           std::to_string(PlaybackRate(rateCode)) +
           " samples per second can carry, or its channels cancel each other out.";
}

ConvertStatus ConvertSoundStream(const std::string& path, const ConvertOptions& options, const ConvertSink& sink,
                                 ConvertReport& report, std::string& message, const ConvertProgress& progress)
{
    // Said in our words before the decoder tries: the file is missing, not
    // allowed, or not a file (opening a pipe or a device could wait for ever).
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        message = CannotRead(path, std::strerror(errno));
        return CONVERT_UNREADABLE;
    }
    if (!S_ISREG(info.st_mode)) {
        message = CannotRead(path, S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "it is not a regular file");
        return CONVERT_UNREADABLE;
    }
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); fd >= 0) {
        ::close(fd);
    } else {
        message = CannotRead(path, std::strerror(errno));
        return CONVERT_UNREADABLE;
    }
    return Guarded(path, message, [&] {
        Converter converter(path, options, progress,
                            [&path](SF_INFO& sfInfo) { return sf_open(path.c_str(), SFM_READ, &sfInfo); });
        return converter.Run(sink, report, message);
    });
}

ConvertStatus ConvertSoundFile(const std::string& path, const ConvertOptions& options, SoundEntry& entry,
                               std::string& message, const ConvertProgress& progress, ConvertReport* report)
{
    std::string title;
    try {
        title = std::filesystem::path(path).filename().string();
    } catch (...) {
        title = path;
    }
    if (SoundNameFromTitle(title).empty()) {
        message = NoName(path);
        return CONVERT_FAILED;
    }
    return Guarded(path, message, [&] {
        return IntoEntry(title, entry, report, [&](const ConvertSink& sink, ConvertReport& made) {
            return ConvertSoundStream(path, options, sink, made, message, progress);
        });
    });
}

ConvertStatus ConvertSoundBytes(std::span<const uint8_t> bytes, const std::string& title,
                                const ConvertOptions& options, SoundEntry& entry, std::string& message,
                                const ConvertProgress& progress, ConvertReport* report)
{
    if (SoundNameFromTitle(title).empty()) {
        message = NoName(title);
        return CONVERT_FAILED;
    }
    return Guarded(title, message, [&] {
        return IntoEntry(title, entry, report, [&](const ConvertSink& sink, ConvertReport& made) {
            // Each pass reads the bytes from their start.
            MemoryFile memory{bytes};
            SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write,
                             &MemoryFile::Tell};
            Converter converter(title, options, progress, [&](SF_INFO& info) {
                memory.position = 0;
                return sf_open_virtual(&io, SFM_READ, &info, &memory);
            });
            return converter.Run(sink, made, message);
        });
    });
}
