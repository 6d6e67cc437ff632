// harlune-cli convert, and pack --convert.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>

#include "CliRun.h"
#include "TestFiles.h"
#include "TestSounds.h"
#include "packer/SoundContainer.h"
#include "packer/WavReader.h"

namespace {

// Each test gets a fresh folder holding tone.flac: one second of a 1000 Hz sine at a quarter of
// full scale, 16-bit stereo at 44100 samples per second. Pack rejects it as not WAV.
class ConvertCli : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteSound(m_strFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 44100,
                               Sine(1000, 0.25, 44100)));
    }

    // Reads a written file through CheckWavBytes and fails the test if the checks reject it. In
    // that case the returned sound is not to be relied on.
    SoundEntry ReadWav(const std::string& path) const
    {
        SoundEntry sound;
        std::string message;
        EXPECT_TRUE(CheckWavBytes(ReadBytes(path), sound, message)) << message;
        return sound;
    }

    TempDir m_dir;
    // Initialising from m_dir works only because m_dir is declared above it: members are built in
    // declaration order.
    std::string m_strFlac = m_dir.File("tone.flac");
};

TEST_F(ConvertCli, ConvertWritesADeviceWav)
{
    // Without --no-normalize the peak is raised to 126/128 of full scale; with it, the source's
    // 0.25 stays. The options work in either order, as --rate=N or as --rate N, and the rate
    // defaults to 16000.
    const struct {
        std::vector<std::string> options;
        uint8_t rateCode;
        double amplitude;
    } cases[] = {
        {{}, RATE_CODE_16K, 126.0 / 128},
        {{"--rate", "8000"}, RATE_CODE_8K, 126.0 / 128},
        {{"--rate=16000", "--no-normalize"}, RATE_CODE_16K, 0.25},
        {{"--no-normalize", "--rate", "8000"}, RATE_CODE_8K, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> args = {"convert", m_strFlac, m_dir.File("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const SoundEntry sound = ReadWav(m_dir.File("out.wav"));
        EXPECT_EQ(sound.rateCode, c.rateCode);
        // The rate code is the rate in thousands, so one second of source converts to about rate
        // samples, for example 8000 for code 8.
        const int rate = c.rateCode * 1000;
        EXPECT_NEAR(static_cast<double>(sound.size()), rate, 1.0);
        // The 1000 Hz amplitude is measured starting a quarter of a second in, clear of the start
        // of the sound.
        EXPECT_NEAR(ToneAmplitude(sound.samples, rate, 1000, rate / 4, rate / 2), c.amplitude, 0.02);
    }
}

TEST_F(ConvertCli, ConvertRefusesWhatItCannotDo)
{
    WriteBytes(m_dir.File("notes.txt"), {'h', 'i', '\n'});
    WriteBytes(m_dir.File("kept.wav"), {'o', 'l', 'd'});
    // Every case must leave kept.wav holding "old" and must not create p.psnd. A bad rate and a
    // missing rate value both ask for 8000 or 16000. A file the decoder cannot read exits 1 and
    // names its path. A missing file, a folder or an output that cannot be written exits 2.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errorPart;
    } cases[] = {
        {{"convert", m_strFlac}, 2, "usage:"},
        {{"convert", m_strFlac, m_dir.File("kept.wav"), "--rate", "11025"}, 2, "8000 or 16000"},
        {{"convert", m_strFlac, m_dir.File("kept.wav"), "--rate"}, 2, "8000 or 16000"},
        {{"convert", m_strFlac, m_dir.File("kept.wav"), "--loud"}, 2, "unknown option"},
        {{"convert", m_dir.File("notes.txt"), m_dir.File("kept.wav")}, 1, m_dir.File("notes.txt")},
        {{"convert", m_dir.File("none.ogg"), m_dir.File("kept.wav")}, 2,
         "Cannot read the file \"" + m_dir.File("none.ogg") + "\": No such file or directory."},
        {{"convert", m_dir.Path(), m_dir.File("kept.wav")}, 2, "Cannot read the file"},
        {{"convert", m_strFlac, m_dir.File("no/such/dir/out.wav")}, 2, "cannot write"},
        {{"pack", "--convert=11025", m_dir.File("p.psnd"), m_strFlac}, 2, "8000 or 16000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
        EXPECT_EQ(ReadBytes(m_dir.File("kept.wav")), (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_FALSE(std::filesystem::exists(m_dir.File("p.psnd")));
    }
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 3);
}

TEST_F(ConvertCli, PackConvertsOnlyWhatTheChecksReject)
{
    WavLayout ready;
    ready.samples = RampSamples(100);
    WriteBytes(m_dir.File("ready.wav"), MakeWav(ready));
    WriteBytes(m_dir.File("notes.txt"), {'h', 'i', '\n'});
    // loud.wav is half a second (11025 frames at 22050) of stereo at half scale, a real WAV that
    // the checks reject as not mono.
    ASSERT_TRUE(WriteSound(m_dir.File("loud.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 11025,
                           Sine(1000, 0.5, 22050)));
    const std::vector<std::string> inputs = {m_dir.File("ready.wav"), m_strFlac, m_dir.File("notes.txt"),
                                             m_dir.File("loud.wav")};

    // Without --convert the checks reject as before.
    std::vector<std::string> args = {"pack", m_dir.File("plain.psnd")};
    args.insert(args.end(), inputs.begin(), inputs.end());
    CliRun run = RunCli(args);
    // Both the FLAC file and the stereo WAV are rejected, so pack exits 1 and writes nothing.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(m_strFlac + ": is not WAV format!!!"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(m_dir.File("loud.wav") + ": is not WAV mono format!!!"), std::string::npos) << run.err;

    EXPECT_FALSE(std::filesystem::exists(m_dir.File("plain.psnd")));

    // With it, what the checks reject is converted; what cannot be converted is
    // told, and --skip-bad packs the rest.
    args = {"pack", "--convert=8000", "--skip-bad", m_dir.File("converted.psnd")};
    args.insert(args.end(), inputs.begin(), inputs.end());
    run = RunCli(args);
    // notes.txt cannot be converted, so the exit code stays 1 even though --skip-bad packs the
    // other three. stdout names each converted file; ready.wav passes the checks and is not among
    // them.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "converted " + m_strFlac + "\nconverted " + m_dir.File("loud.wav") + "\n");
    EXPECT_NE(run.err.find("Cannot convert the file \"" + m_dir.File("notes.txt") + "\": "), std::string::npos)
        << run.err;
    SoundList sounds;
    std::string error;
    ASSERT_TRUE(ReadContainer(m_dir.File("converted.psnd"), sounds, error)) << error;
    ASSERT_EQ(sounds.size(), 3u);
    auto sound = sounds.begin();
    EXPECT_EQ(sound->name, "ready");
    // ready.wav keeps its samples. tone becomes 1 s at 8000 = 8000 samples, and loud becomes 0.5 s
    // = 4000.
    EXPECT_EQ(sound->samples, ready.samples);
    ++sound;
    EXPECT_EQ(sound->name, "tone");
    EXPECT_EQ(sound->rateCode, RATE_CODE_8K);
    EXPECT_NEAR(static_cast<double>(sound->size()), 8000, 1.0);
    ++sound;
    EXPECT_EQ(sound->name, "loud");
    EXPECT_NEAR(static_cast<double>(sound->size()), 4000, 1.0);

    // --convert alone takes 16000 for sources above 8000 per second.
    run = RunCli({"pack", "--convert", m_dir.File("auto.psnd"), m_strFlac});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(ReadContainer(m_dir.File("auto.psnd"), sounds, error)) << error;
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds.front().rateCode, RATE_CODE_16K);
}

// convert takes any readable file, whatever its name; the name rule is for the
// sounds of a container, so pack --convert still applies it.
TEST_F(ConvertCli, ConvertTakesAnyNameAndPackKeepsTheNameRule)
{
    std::filesystem::copy_file(m_strFlac, m_dir.File(".hidden.flac"));
    CliRun run = RunCli({"convert", m_dir.File(".hidden.flac"), m_dir.File("out.wav")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadWav(m_dir.File("out.wav")).rateCode, RATE_CODE_16K);

    // pack --convert rejects the same file for its leading dot, exits 1 and writes no container.
    run = RunCli({"pack", "--convert", m_dir.File("p.psnd"), m_dir.File(".hidden.flac")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("its name begins with \".\""), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("p.psnd")));
}

// A source with sound that converts to silence is written, with a warning.
TEST_F(ConvertCli, ASoundThatConvertsToSilenceIsWrittenWithAWarning)
{
    // One second of a 12000 Hz sine at 48000. At 16000 samples per second nothing above 8000 Hz
    // can be carried, so the tone converts to silence.
    ASSERT_TRUE(WriteSound(m_dir.File("high.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 48000,
                           Sine(12000, 0.5, 48000)));
    for (const std::string command : {"convert", "pack"}) {
        SCOPED_TRACE(command);
        const CliRun run = command == "convert"
                               ? RunCli({"convert", m_dir.File("high.wav"), m_dir.File("out.wav"), "--rate", "16000"})
                               : RunCli({"pack", "--convert=16000", m_dir.File("p.psnd"), m_dir.File("high.wav")});
        EXPECT_EQ(run.status, 0) << run.err;
        // Both commands print the same warning on stderr and still exit 0.
        EXPECT_EQ(run.err, "harlune-cli: warning: The file \"" + m_dir.File("high.wav") +
                               "\" has sound, but it converts to silence: its sound lies above what 16000 samples "
                               "per second can carry, or its channels cancel each other out.\n");
    }
    // out.wav comes from the convert run and holds about one second at 16000.
    EXPECT_LE(ReadWav(m_dir.File("out.wav")).samples.size(), 16001u);
    const CliRun quiet = RunCli({"convert", m_strFlac, m_dir.File("out.wav")});
    // tone.flac's 1000 Hz survives conversion, so it gets no warning.
    EXPECT_EQ(quiet.err, "") << "no warning for a sound that stays";
}

}  // namespace
