// Converting sound files of every kind the decoder writes into device sounds.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "TestFiles.h"
#include "TestSounds.h"
#include "packer/PlaybackImage.h"
#include "packer/SoundConverter.h"
#include "packer/WavReader.h"

namespace {

// One file to generate. Format holds libsndfile's container and encoding flags, and the name
// doubles as the file name.
struct Source {
    const char* name;  // also the file's name
    int format;
    int channels;
    int rate;
};

// The list covers 16- and 24-bit PCM, float and extensible WAV, FLAC, Ogg Vorbis, Opus and MP3.
// The last entry is unsigned 8-bit mono at 8000, the device's own form. Other tests pick
// SOURCES[0] and SOURCES[4] by index.
const Source SOURCES[] = {
    {"pcm16-stereo-44k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100},
    {"pcm24-48k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000},
    {"float-22k.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 22050},
    {"extensible-32k.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 32000},
    {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100},
    {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100},
    {"stereo.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000},
    {"stereo.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100},
    {"device-8k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000},
};

// Turns an amplitude ratio into decibels. For example, 0.5 gives about -6.02, and 1/30 about
// -29.5.
double Decibels(double ratio)
{
    return 20 * std::log10(ratio);
}

class SoundConverterTest : public testing::Test {
protected:
    // Writes source with signal for seconds; skips the test where this
    // library cannot write the format.
    std::string Write(const Source& source, const SignalFunction& signal, double seconds = 1.0)
    {
        const std::string path = m_dir.File(source.name);
        // The frame count is the duration rounded to whole frames. For example, 0.5 s at 22050
        // gives 11025.
        const auto frames = static_cast<int64_t>(std::llround(seconds * source.rate));
        // An empty path is returned when libsndfile cannot write this format. Callers test
        // path.empty() to skip the source.
        if (!CanWriteSound(source.format, source.channels, source.rate))
            return {};
        EXPECT_TRUE(WriteSound(path, source.format, source.channels, source.rate, frames, signal)) << path;
        return path;
    }

    static SoundEntry Convert(const std::string& path, uint32_t rate, bool bNormalize)
    {
        ConvertOptions options;
        options.nRate = rate;
        options.bNormalize = bNormalize;
        SoundEntry entry;
        std::string message;
        // Requiring an empty message makes any warning count as a failure, such as the silenced
        // warning.
        EXPECT_EQ(ConvertSoundFile(path, options, entry, message), CONVERT_DONE) << message;
        EXPECT_TRUE(message.empty()) << message;
        return entry;
    }

    TempDir m_dir;
};

// A 1 kHz sine at half scale keeps its frequency, level and length, and the
// result passes the WAV checks as it stands.
TEST_F(SoundConverterTest, SineKeepsFrequencyLevelAndLength)
{
    for (const Source& source : SOURCES) {
        for (const uint32_t rate : {8000u, 16000u}) {
            SCOPED_TRACE(std::string(source.name) + " to " + std::to_string(rate));
            const std::string path = Write(source, Sine(1000, 0.5, source.rate));
            if (path.empty()) {
                std::printf("[ note ] this decoder library cannot write %s\n", source.name);
                continue;
            }
            const SoundEntry sound = Convert(path, rate, false);
            // The sound's name is the file's stem cut to 19 characters, for example
            // "pcm16-stereo-44k".
            EXPECT_EQ(sound.name, std::filesystem::path(source.name).stem().string().substr(0, 19));

            SoundEntry checked;
            std::string message;
            // The playback image must pass the WAV checks unchanged. The rate code read back is
            // the rate in thousands, 8 or 16.
            ASSERT_TRUE(CheckWavBytes(BuildPlaybackImage(sound), checked, message)) << message;
            EXPECT_EQ(checked.rateCode, rate / 1000);
            EXPECT_EQ(checked.samples, sound.samples);

            // One second of source gives about one sample per unit of rate, allowing one sample
            // for resampling rounding.
            EXPECT_NEAR(static_cast<double>(sound.samples.size()), rate, 1.0);

            // Measured over whole periods in the middle, away from the edges.
            const size_t count = rate / 2;
            // At 1 kHz both spans are whole periods. At 8000, first is 2000 and count is 4000,
            // which is 500 periods.
            const size_t first = rate / 4;
            ASSERT_GE(sound.samples.size(), first + count);
            const double level = ToneAmplitude(sound.samples, static_cast<int>(rate), 1000, first, count);
            // The tone must stay within 1 dB of its 0.5 amplitude. Nearby frequencies and
            // harmonics must each stay below a thirtieth of it, about -29.5 dB.
            EXPECT_NEAR(Decibels(level / 0.5), 0.0, 1.0);
            for (const double other : {900.0, 1100.0, 2000.0, 3000.0})
                EXPECT_LT(ToneAmplitude(sound.samples, static_cast<int>(rate), other, first, count), level / 30)
                    << other << " Hz";
        }
    }
}

// A 0.05 sine normalised must reach at least 250 and at most 6 around the centre of 128. Its
// amplitude must come out near 126/128 of full scale, within half a decibel.
TEST_F(SoundConverterTest, NormalizingBringsThePeakJustUnderFullScale)
{
    const Source quiet = SOURCES[0];
    const std::string path = Write(quiet, Sine(1000, 0.05, quiet.rate));
    const SoundEntry sound = Convert(path, 16000, true);
    const auto [low, high] = std::minmax_element(sound.samples.begin(), sound.samples.end());
    EXPECT_GE(*high, 250);
    EXPECT_LE(*low, 6);
    const double level = ToneAmplitude(sound.samples, 16000, 1000, 4000, 8000);
    EXPECT_NEAR(Decibels(level), Decibels(126.0 / 128.0), 0.5);

    // The default is to normalise.
    SoundEntry byDefault;
    std::string message;
    // Default options must match an explicit 16000 with normalising. A 44100 source converts
    // automatically to 16000, as the rate table below shows.
    ASSERT_EQ(ConvertSoundFile(path, {}, byDefault, message), CONVERT_DONE) << message;
    EXPECT_EQ(byDefault.samples, sound.samples);
}

// Channels are averaged: a tone on one channel of two comes out at half its
// level, and opposite channels cancel.
TEST_F(SoundConverterTest, ChannelsAreMixedByTheirAverage)
{
    const Source stereo = SOURCES[0];
    const SignalFunction tone = Sine(1000, 0.5, stereo.rate);
    const struct {
        const char* name;
        SignalFunction signal;
        double level;
    } cases[] = {
        {"left-only.wav", [&](int64_t frame, int channel) { return channel == 0 ? tone(frame, 0) : 0.0; }, 0.25},
        {"opposite.wav", [&](int64_t frame, int channel) { return channel == 0 ? tone(frame, 0) : -tone(frame, 0); },
         0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write({c.name, stereo.format, 2, stereo.rate}, c.signal);
        const SoundEntry sound = Convert(path, 8000, false);
        EXPECT_NEAR(ToneAmplitude(sound.samples, 8000, 1000, 2000, 4000), c.level, 0.01);
    }
}

TEST_F(SoundConverterTest, ToneAboveHalfTheRateIsFilteredOut)
{
    for (const Source& source : {SOURCES[0], SOURCES[4]}) {
        SCOPED_TRACE(source.name);
        const std::string path = Write(source, Sine(6000, 0.5, source.rate));
        const SoundEntry sound = Convert(path, 8000, false);
        // 6 kHz folds to 2 kHz at 8000 per second.
        const double alias = ToneAmplitude(sound.samples, 8000, 2000, 2000, 4000);
        EXPECT_LE(Decibels(alias / 0.5), -40.0);
        int loudest = 0;
        // Leaving 100 samples at each edge, the filter's start and stop transients are ignored.
        // The rest may stray at most 3 steps from 128.
        for (size_t i = 100; i + 100 < sound.samples.size(); ++i)
            loudest = std::max(loudest, std::abs(sound.samples[i] - 128));
        EXPECT_LE(loudest, 3);
    }
}

TEST_F(SoundConverterTest, SilenceStaysSilence)
{
    for (const Source& source : SOURCES) {
        for (const bool bNormalize : {false, true}) {
            SCOPED_TRACE(std::string(source.name) + (bNormalize ? " normalised" : ""));
            const std::string path = Write(source, Silence());
            if (path.empty())
                continue;
            // Silence must come out as 0x80 throughout, also with normalising, where a zero peak
            // must not scale the samples.
            const SoundEntry sound = Convert(path, 8000, bNormalize);
            ASSERT_FALSE(sound.samples.empty());
            EXPECT_EQ(std::count(sound.samples.begin(), sound.samples.end(), 0x80),
                      static_cast<ptrdiff_t>(sound.samples.size()));
        }
    }
}

// A device sound at the rate asked for, not normalised, comes out as it went in.
TEST_F(SoundConverterTest, DeviceSoundNeedsNothing)
{
    std::vector<uint8_t> samples = RampSamples(4000);
    WavLayout layout;
    layout.samples = samples;
    // The default WavLayout holding the ramp is expected to convert at 8000 without normalising
    // and come back byte for byte.
    WriteBytes(m_dir.File("ready.wav"), MakeWav(layout));
    const SoundEntry sound = Convert(m_dir.File("ready.wav"), 8000, false);
    EXPECT_EQ(sound.rateCode, RATE_CODE_8K);
    EXPECT_EQ(sound.samples, samples);
}

TEST_F(SoundConverterTest, RateFollowsTheSourceWhenNotGiven)
{
    const struct {
        uint32_t asked;
        uint32_t source;
        uint32_t expected;
    } cases[] = {
        {CONVERT_RATE_AUTO, 8000, 8000},   {CONVERT_RATE_AUTO, 6000, 8000}, {CONVERT_RATE_AUTO, 11025, 16000},
        {CONVERT_RATE_AUTO, 44100, 16000}, {8000, 44100, 8000},             {16000, 8000, 16000},
        {12345, 8000, 8000},
    };
    for (const auto& c : cases) {
        ConvertOptions options;
        options.nRate = c.asked;
        EXPECT_EQ(ConvertedRate(options, c.source), c.expected) << c.asked << " " << c.source;
    }
}

// Files the decoder cannot read, wholly or in part, get a message naming the
// file and the decoder's reason, and leave the entry as it was.
TEST_F(SoundConverterTest, UnreadableFilesGetAMessage)
{
    // Text and an empty file reach the decoder and fail there as CONVERT_FAILED. A missing file
    // and a directory fail earlier as CONVERT_UNREADABLE.
    WriteBytes(m_dir.File("notes.txt"), {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
    WriteBytes(m_dir.File("empty.wav"), {});
    std::filesystem::create_directory(m_dir.File("folder.wav"));
    const struct {
        std::string name;
        ConvertStatus status;
        std::string said;  // after the file's name
    } cases[] = {
        {"notes.txt", CONVERT_FAILED, "Cannot convert the file"},
        {"empty.wav", CONVERT_FAILED, "Cannot convert the file"},
        // In our words, not the decoder's.
        {"missing.flac", CONVERT_UNREADABLE, "Cannot read the file"},
        {"folder.wav", CONVERT_UNREADABLE, "Cannot read the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEntry entry{"kept", RATE_CODE_16K, {1, 2, 3}};
        std::string message;
        EXPECT_EQ(ConvertSoundFile(m_dir.File(c.name), {}, entry, message), c.status);
        // The message starts with the kind of failure and the quoted path. It needs more than 30
        // characters beyond the path, so a reason follows. It must not carry the decoder's "System
        // error" wording.
        EXPECT_TRUE(message.starts_with(c.said + " \"" + m_dir.File(c.name) + "\": ")) << message;
        EXPECT_GT(message.size(), m_dir.File(c.name).size() + 30) << message;
        EXPECT_EQ(message.find("System error"), std::string::npos) << message;
        // A failed conversion leaves the caller's entry untouched.
        EXPECT_EQ(entry.name, "kept");
        EXPECT_EQ(entry.samples, (std::vector<uint8_t>{1, 2, 3}));
    }
    std::string message;
    SoundEntry entry;
    EXPECT_EQ(ConvertSoundFile(m_dir.File("missing.flac"), {}, entry, message), CONVERT_UNREADABLE);
    // For a missing file the reason is the operating system's text, ending with a full stop.
    EXPECT_EQ(message, "Cannot read the file \"" + m_dir.File("missing.flac") + "\": No such file or directory.");
}

// Every source cut short or overwritten in part converts what it holds or
// fails with a message; nothing crashes.
TEST_F(SoundConverterTest, DamagedFilesNeverCrash)
{
    for (const Source& source : SOURCES) {
        const std::string path = Write(source, Sine(440, 0.5, source.rate), 0.5);
        if (path.empty())
            continue;
        const std::vector<uint8_t> whole = ReadBytes(path);
        std::vector<std::vector<uint8_t>> damaged;
        // Cuts run from nothing up to one byte short of whole. The min guards against a file
        // shorter than 100 bytes.
        for (const size_t length : {size_t{0}, size_t{3}, size_t{12}, size_t{44}, size_t{100}, whole.size() / 2,
                                    whole.size() - 1})
            damaged.emplace_back(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(std::min(length, whole.size())));
        // Four 16-byte stretches are flipped with 0xA5, at fixed offsets and at a third of the
        // file, clamped to the file's end.
        for (const size_t at : {size_t{4}, size_t{20}, size_t{40}, whole.size() / 3}) {
            std::vector<uint8_t> bytes = whole;
            for (size_t i = at; i < std::min(at + 16, bytes.size()); ++i)
                bytes[i] ^= 0xA5;
            damaged.push_back(bytes);
        }
        for (size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(std::string(source.name) + " variant " + std::to_string(i));
            SoundEntry entry;
            std::string message;
            const ConvertStatus status = ConvertSoundBytes(damaged[i], source.name, {}, entry, message);
            if (status == CONVERT_DONE) {
                // A damaged header that claims a longer sound must still not produce more than
                // 16000 samples.
                EXPECT_LE(entry.samples.size(), 16000u);
            } else {
                EXPECT_EQ(status, CONVERT_FAILED);
                EXPECT_NE(message.find(source.name), std::string::npos) << message;
            }
        }
        // Cut to a few bytes, no decoder can tell what it is.
        SoundEntry entry;
        std::string message;
        // damaged[1] is the file cut to 3 bytes, too little for any decoder to recognise a format.
        EXPECT_EQ(ConvertSoundBytes(damaged[1], source.name, {}, entry, message), CONVERT_FAILED) << source.name;
    }
}

// A file whose header gives more frames than it holds is refused, not
// converted into a shorter sound. (A WAV file's decoder quietly takes the
// length it finds; an MP3's length is an estimate.)
TEST_F(SoundConverterTest, FileCutShortIsRefused)
{
    const Source flac = SOURCES[4];
    const std::string path = Write(flac, Sine(440, 0.5, flac.rate));
    std::vector<uint8_t> bytes = ReadBytes(path);
    // One second at 44100 gives a header of 44100 frames. Cutting the bytes in half must be
    // refused, with a message naming how far decoding got out of those 44100 frames.
    bytes.resize(bytes.size() / 2);
    SoundEntry entry;
    std::string message;
    EXPECT_EQ(ConvertSoundBytes(bytes, "cut.flac", {}, entry, message), CONVERT_FAILED);
    EXPECT_TRUE(message.starts_with("Cannot convert the file \"cut.flac\": it ends early, after ")) << message;
    EXPECT_NE(message.find("of its 44100 frames"), std::string::npos) << message;
}

TEST_F(SoundConverterTest, TooLongIsRefusedBeforeDecoding)
{
    // Two seconds at 44100 converted to 8000 give exactly 16000 samples. A limit of 15999 must
    // refuse the file before any decoding, so the progress callback never runs, while a limit of
    // 16000 accepts it.
    const std::string path = Write(SOURCES[0], Sine(1000, 0.5, 44100), 2.0);
    ConvertOptions options;
    options.nRate = 8000;
    options.nMaxSamples = 15999;
    int calls = 0;
    SoundEntry entry;
    std::string message;
    EXPECT_EQ(ConvertSoundFile(path, options, entry, message,
                               [&](uint64_t, uint64_t) {
                                   ++calls;
                                   return true;
                               }),
              CONVERT_FAILED);
    EXPECT_EQ(calls, 0);
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("too long for a sound container"), std::string::npos) << message;
    EXPECT_NE(message.find("16000 samples"), std::string::npos) << message;

    options.nMaxSamples = 16000;
    EXPECT_EQ(ConvertSoundFile(path, options, entry, message), CONVERT_DONE) << message;
    EXPECT_EQ(entry.size(), 16000u);
}

TEST_F(SoundConverterTest, ProgressIsReportedAndCanCancel)
{
    const std::string path = Write(SOURCES[0], Sine(1000, 0.5, 44100), 3.0);
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    SoundEntry entry;
    std::string message;
    ASSERT_EQ(ConvertSoundFile(path, {}, entry, message,
                               [&](uint64_t done, uint64_t total) {
                                   reports.emplace_back(done, total);
                                   return true;
                               }),
              CONVERT_DONE);
    // Normalising decodes the file twice: once for the peak, once to convert.
    ASSERT_GE(reports.size(), 3u);
    // With normalising, the total is two passes times 3 s times 44100, that is 264600. Reports
    // start at (0, total), end at (total, total), and never go backwards.
    EXPECT_EQ(reports.front(), (std::pair<uint64_t, uint64_t>{0, 2 * 3 * 44100}));
    EXPECT_EQ(reports.back(), (std::pair<uint64_t, uint64_t>{2 * 3 * 44100, 2 * 3 * 44100}));
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

    reports.clear();
    ConvertOptions plain;
    plain.bNormalize = false;
    ASSERT_EQ(ConvertSoundFile(path, plain, entry, message,
                               [&](uint64_t done, uint64_t total) {
                                   reports.emplace_back(done, total);
                                   return true;
                               }),
              CONVERT_DONE);
    // Without normalising there is a single pass, so the total is 132300.
    EXPECT_EQ(reports.back(), (std::pair<uint64_t, uint64_t>{3 * 44100, 3 * 44100}));

    SoundEntry kept{"kept", RATE_CODE_8K, {7}};
    // The callback allows only the first report, at done 0. The next report cancels, and the entry
    // keeps its old name and samples.
    EXPECT_EQ(ConvertSoundFile(path, {}, kept, message, [](uint64_t done, uint64_t) { return done == 0; }),
              CONVERT_CANCELLED);
    EXPECT_EQ(kept.name, "kept");
    EXPECT_EQ(kept.samples, std::vector<uint8_t>{7});
}

TEST_F(SoundConverterTest, NamedByTheUsualRule)
{
    const std::string path = Write({"door.bell.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000},
                                   Sine(1000, 0.5, 8000), 0.1);
    // The name is cut at the first dot, so "door.bell.flac" gives "door". ".hidden.flac" then has
    // an empty name and fails, with a message naming the file.
    EXPECT_EQ(Convert(path, 8000, true).name, "door");

    std::filesystem::copy_file(path, m_dir.File(".hidden.flac"));
    SoundEntry entry;
    std::string message;
    EXPECT_EQ(ConvertSoundFile(m_dir.File(".hidden.flac"), {}, entry, message), CONVERT_FAILED);
    EXPECT_NE(message.find(".hidden.flac"), std::string::npos) << message;
}

// The result comes to a sink a block at a time. Runs of 32 or more samples far
// below one step are exact silence, undithered, also where they cross the
// blocks' bounds; shorter runs are dithered like any other sample.
TEST_F(SoundConverterTest, TheStreamKeepsSilentRunsAcrossBlocks)
{
    // The float source is already at 8000, so frames map one to one to samples. Each run is placed
    // across the block bound named in its comment.
    constexpr int64_t LONG_RUN = 16370;   // 40 quiet samples across 16384
    constexpr int64_t SHORT_RUN = 32760;  // 31 quiet samples across 32768
    const auto quiet = [](int64_t frame) {
        return (frame >= LONG_RUN && frame < LONG_RUN + 40) || (frame >= SHORT_RUN && frame < SHORT_RUN + 31);
    };
    const std::string path =
        Write({"steps.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000},
              [&](int64_t frame, int) { return (quiet(frame) ? 0.001 : 0.5) / 128; }, 40000 / 8000.0);
    ConvertOptions options;
    options.nRate = 8000;
    options.bNormalize = false;
    std::vector<uint8_t> streamed;
    size_t blocks = 0;
    ConvertReport report;
    std::string message;
    ASSERT_EQ(ConvertSoundStream(path, options,
                                 [&](std::span<const uint8_t> samples, std::string&) {
                                     ++blocks;
                                     streamed.insert(streamed.end(), samples.begin(), samples.end());
                                     return true;
                                 },
                                 report, message),
              CONVERT_DONE)
        << message;
    ASSERT_EQ(streamed.size(), 40000u);
    EXPECT_GE(blocks, 3u);
    EXPECT_EQ(report.nSamples, 40000u);
    EXPECT_EQ(report.rateCode, RATE_CODE_8K);
    const auto all128 = [&](int64_t from, int64_t count) {
        return std::all_of(streamed.begin() + from, streamed.begin() + from + count, [](uint8_t b) { return b == 128; });
    };
    EXPECT_TRUE(all128(LONG_RUN, 40));
    EXPECT_FALSE(all128(SHORT_RUN, 31)) << "a short run is dithered";
    // The 40 half-step samples just before the long run must not all be 128, so only the quiet run
    // is exempt from dithering.
    EXPECT_FALSE(all128(LONG_RUN - 40, 40)) << "half a step is dithered";
    // Collecting the stream must give the same bytes as converting the whole file at once.
    EXPECT_EQ(Convert(path, 8000, false).samples, streamed) << "the whole sound is the same bytes";

    // A sink that fails stops the conversion with its reason.
    EXPECT_EQ(ConvertSoundStream(path, {},
                                 [](std::span<const uint8_t>, std::string& reason) {
                                     // The sink's reason becomes the conversion's message word for
                                     // word.
                                     reason = "No space left on device";
                                     return false;
                                 },
                                 report, message),
              CONVERT_FAILED);
    EXPECT_EQ(message, "No space left on device");
}

// A result that is silent once its edges are left out is not normalised: the
// resampler's ringing where a tone above the band starts and stops must not
// become a click. A source with sound that converts to silence is reported.
TEST_F(SoundConverterTest, ASilentResultIsNotNormalisedAndIsReported)
{
    // At 16000 the limit is 8 kHz, so a 12 kHz tone is filtered away. Only ringing at its start
    // and stop remains, which must not be normalised into a click.
    const SignalFunction high = Sine(12000, 0.7, 48000);
    const SignalFunction tone = Sine(1000, 0.5, 48000);
    const struct {
        const char* name;
        int channels;
        SignalFunction signal;
        double seconds;
        bool bSilenced;
        bool bLoud;  // normalised to full scale
    } cases[] = {
        {"tone above the band", 1, high, 1.0, true, false},
        {"channels in opposite phase", 2,
         [&](int64_t frame, int channel) { return channel == 0 ? tone(frame, 0) : -tone(frame, 0); }, 1.0, true,
         false},
        {"digital silence", 1, Silence(), 1.0, false, false},
        {"a tone in the band, 5 ms", 1, tone, 0.005, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write({"in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.channels, 48000}, c.signal,
                                       c.seconds);
        ConvertOptions options;
        options.nRate = 16000;
        SoundEntry sound;
        ConvertReport report;
        std::string message;
        ASSERT_EQ(ConvertSoundFile(path, options, sound, message, {}, &report), CONVERT_DONE) << message;
        EXPECT_EQ(report.bSilenced, c.bSilenced);
        int loudest = 0;
        for (const uint8_t sample : sound.samples)
            loudest = std::max(loudest, std::abs(sample - 128));
        if (c.bLoud) {
            EXPECT_GE(loudest, 120) << "a short sound in the band is still normalised";
        } else {
            // A silenced result must equal the plain conversion. Beyond 160 samples (10 ms) from
            // each end, it must stay within one step of 128.
            EXPECT_EQ(sound.samples, Convert(path, 16000, false).samples) << "not amplified";
            EXPECT_LE(loudest, 20) << "the edges ring as they do without normalising";
            for (size_t i = 160; i + 160 < sound.samples.size(); ++i)
                ASSERT_LE(std::abs(sound.samples[i] - 128), 1) << i;
        }
    }
    // Rate code RATE_CODE_8K is described to the user as 8000 samples per second.
    EXPECT_EQ(SilencedWarning("a.wav", RATE_CODE_8K),
              "The file \"a.wav\" has sound, but it converts to silence: its sound lies above what 8000 samples per "
              "second can carry, or its channels cancel each other out.");
}

}  // namespace
