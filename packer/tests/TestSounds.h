#pragma once
// Test sounds written by the decoder library itself in any format it writes,
// and measurements of converted sounds.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The value of one channel at one frame, in -1..1.
using SignalFunction = std::function<double(int64_t frame, int channel)>;

// A sine of frequency and amplitude, the same on every channel.
SignalFunction Sine(double frequency, double amplitude, int rate);
SignalFunction Silence();

// Writes frames of signal to path as format (SF_FORMAT_* major | subtype);
// false when the library cannot write that format here.
bool WriteSound(const std::string& path, int format, int channels, int rate, int64_t frames,
                const SignalFunction& signal);

// Whether the library can write format at rate with channels.
bool CanWriteSound(int format, int channels, int rate);

// Amplitude (0..1) of the component at frequency in 8-bit unsigned samples at
// rate, measured with a Goertzel filter over count samples from first.
double ToneAmplitude(const std::vector<uint8_t>& samples, int rate, double frequency, size_t first,
                     size_t count);
