// Writes short sounds in every format the decoder library writes here, as
// the converter fuzzer's starting points.

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Takes one argument, the folder the seeds go into. Exit status is 2 for wrong usage, 1 when no
// seed file could be opened, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // Each seed's format, channel count and rate go into the library's SF_INFO unchanged.
    const struct {
        const char* name;
        int format;
        int channels;
        int rate;
    } seeds[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 11025},
        {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 22050},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000},
        {"extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 16000},
        {"adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 8000},
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000},
        {"sound.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000},
        {"sound.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 8000},
        {"sound.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, 8000},
        {"sound.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 8000},
        {"sound.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 8000},
        {"sound.au", SF_FORMAT_AU | SF_FORMAT_ULAW, 1, 8000},
    };
    int written = 0;
    for (const auto& seed : seeds) {
        SF_INFO info{};
        info.format = seed.format;
        info.channels = seed.channels;
        info.samplerate = seed.rate;
        // Formats the installed libsndfile cannot write are skipped instead of failing the run, so
        // fewer than all seeds may appear.
        if (!sf_format_check(&info))
            continue;
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file)
            continue;
        // A twentieth of a second of interleaved samples: 11025 / 20 = 551 frames with integer
        // division, times 2 channels gives 1102 floats.
        std::vector<float> frames(static_cast<size_t>(seed.rate / 20 * seed.channels));
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = 0.5f * std::sin(static_cast<float>(i) * 0.3f);
        // The library counts frames, not samples, so the float count is divided by the channel
        // count.
        sf_writef_float(file, frames.data(), static_cast<sf_count_t>(frames.size()) / seed.channels);
        sf_close(file);
        ++written;
    }
    std::printf("%d seeds written to %s\n", written, argv[1]);
    // Succeeds if at least one seed file was opened.
    return written > 0 ? 0 : 1;
}
