/*
 * Makes test sounds as signal functions of frame and channel and writes them through libsndfile.
 * It also measures one tone in converted 8-bit samples with a Goertzel filter.
 */
#include "TestSounds.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

SignalFunction Sine(double frequency, double amplitude, int rate)
{
    // Captures by value so the function outlives its arguments; the channel is ignored.
    return [=](int64_t frame, int) {
        return amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(frame) / rate);
    };
}

SignalFunction Silence()
{
    return [](int64_t, int) { return 0.0; };
}

bool CanWriteSound(int format, int channels, int rate)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    return sf_format_check(&info) != 0;
}

bool WriteSound(const std::string& path, int format, int channels, int rate, int64_t frames,
                const SignalFunction& signal)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // One interleaved block, where frame i of channel c sits at i × channels + c.
    std::vector<double> block(4096 * static_cast<size_t>(channels));
    bool bWritten = true;
    for (int64_t start = 0; start < frames && bWritten; start += 4096) {
        // The last block is short: 10000 frames are written as 4096, 4096 and 1808.
        const int64_t count = std::min<int64_t>(4096, frames - start);
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                block[static_cast<size_t>(i * channels + c)] = signal(start + i, c);
        bWritten = sf_writef_double(file, block.data(), count) == count;
    }
    // The file is closed even after a short write.
    return sf_close(file) == 0 && bWritten;
}

double ToneAmplitude(const std::vector<uint8_t>& samples, int rate, double frequency, size_t first, size_t count)
{
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (size_t i = first; i < first + count && i < samples.size(); ++i) {
        // Maps unsigned 8-bit samples to -1..1, with 128 as zero.
        const double x = (samples[i] - 128.0) / 128.0;
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // power is the squared magnitude, and a sine of amplitude A over count samples has a magnitude
    // near A × count / 2, so 2√power / count gives A. The max keeps rounding from producing a
    // negative root.
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}
