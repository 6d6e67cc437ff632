// Converting sounds in the packer window: "Convert and add...", the offer to
// convert a rejected WAV file, progress and cancelling.

#include <sndfile.h>

#include <wx/button.h>
#include <wx/progdlg.h>
#include <wx/uiaction.h>

#include <chrono>
#include <thread>

#include "ConvertOptionsDialog.h"
#include "PackerDialogFixture.h"
#include "TestSounds.h"
#include "packer/PlaybackImage.h"
#include "packer/WavReader.h"

namespace {

// The helpers write source files into the test folder and set fields of m_pPrompts, which script
// the answers to the window's questions and record what was asked.
class ConvertDialogTest : public PackerDialogTest {
protected:
    // A stereo 16-bit sound at 44.1 kHz, which the WAV checks reject.
    wxString Stereo(const std::string& name, double seconds = 0.5)
    {
        // The frame count is seconds × 44100, so 0.5 gives 22050 frames and 0.25 gives 11025. A
        // .flac name gets a FLAC file; any other name gets a WAV.
        const int format = name.ends_with(".flac") ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        EXPECT_TRUE(WriteSound(m_dir.File(name), format, 2, 44100, static_cast<int64_t>(seconds * 44100),
                               Sine(1000, 0.5, 44100)));
        return wxString::FromUTF8(m_dir.File(name));
    }

    // A short text file that no decoder reads, used for the conversion failure path.
    wxString Text(const std::string& name)
    {
        WriteBytes(m_dir.File(name), {'n', 'o', 't', 'e', '\n'});
        return wxString::FromUTF8(m_dir.File(name));
    }

    void ConvertWith(uint32_t rate, bool bNormalize)
    {
        ConvertOptions options;
        options.nRate = rate;
        options.bNormalize = bNormalize;
        m_pPrompts->convertOptions = options;
    }

    void SetSoundFiles(const std::vector<wxString>& files)
    {
        m_pPrompts->soundFiles.assign(files.begin(), files.end());
    }

    // Sample counts of the window's sounds, in stored order.
    std::vector<uint32_t> Sizes() const
    {
        std::vector<uint32_t> sizes;
        for (const SoundEntry& sound : m_pDialog->Sounds())
            sizes.push_back(sound.size());
        return sizes;
    }
};

TEST_F(ConvertDialogTest, ConvertAndAddAsksOnceAndAddsEverySound)
{
    ASSERT_NE(Control<wxButton>(IDC_CONVERT_ADD), nullptr);
    EXPECT_EQ(Control<wxButton>(IDC_CONVERT_ADD)->GetLabel(), "Convert and add...");
    ConvertWith(8000, true);
    SetSoundFiles({Stereo("ring.flac"), Text("notes.txt"), Stereo("bell.wav", 0.25)});
    Click(IDC_CONVERT_ADD);

    EXPECT_EQ(m_pPrompts->convertOptionsAsked, 1);
    // A progress entry is opened for each file by its base name, including notes.txt, which then
    // fails.
    EXPECT_EQ(m_pPrompts->progressFiles, (std::vector<wxString>{"ring.flac", "notes.txt", "bell.wav"}));
    ASSERT_EQ(m_pPrompts->messages.size(), 1u);
    EXPECT_TRUE(m_pPrompts->messages[0].StartsWith("Cannot convert the file \"" + Text("notes.txt") + "\": "))
        << m_pPrompts->messages[0];
    // The list shows the names sorted, while Sounds keeps the order the files were chosen in and
    // leaves out the failed text file.
    EXPECT_EQ(ListNames(), (std::vector<wxString>{"bell", "ring"}));
    EXPECT_EQ(SoundNames(), (std::vector<std::string>{"ring", "bell"}));
    // ring.flac is 0.5 s at 8000 = 4000 samples and bell 0.25 s = 2000. The pack size 6075 is
    // those 6000 plus 75 bytes.
    EXPECT_EQ(Sizes(), (std::vector<uint32_t>{4000, 2000}));
    EXPECT_EQ(Field(IDC_PACK_SIZE), "6075");
    Select(0);
    EXPECT_EQ(Field(IDC_SOUND_FREC), "8 KHz");

    // A converted sound plays and packs like any other.
    for (const SoundEntry& sound : m_pDialog->Sounds()) {
        SoundEntry checked;
        std::string message;
        EXPECT_TRUE(CheckWavBytes(BuildPlaybackImage(sound), checked, message)) << message;
    }
    Click(IDC_PLAY);
    m_pPrompts->savePath = wxString::FromUTF8(m_dir.File("p.psnd"));
    Click(IDC_SAVE_PACK);
    // The saved file has the size shown in the window, and saving adds no message.
    EXPECT_EQ(ReadBytes(m_dir.File("p.psnd")).size(), 6075u);
    EXPECT_EQ(m_pPrompts->messages.size(), 1u);
}

// A sound that converts to silence is added, and the window says why it is silent.
TEST_F(ConvertDialogTest, ASoundThatConvertsToSilenceIsAddedAndTold)
{
    // 0.5 s of a 12000 Hz stereo tone at 48000; at 16000 per second, nothing above 8000 Hz
    // remains.
    ASSERT_TRUE(WriteSound(m_dir.File("high.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 24000,
                           Sine(12000, 0.5, 48000)));
    ConvertWith(16000, true);
    SetSoundFiles({wxString::FromUTF8(m_dir.File("high.wav")), Stereo("bell.wav", 0.25)});
    Click(IDC_CONVERT_ADD);
    EXPECT_EQ(ListNames(), (std::vector<wxString>{"bell", "high"}));
    // The only message is the notice about silence; bell.wav adds none.
    EXPECT_EQ(m_pPrompts->messages,
              std::vector<wxString>{"The file \"" + m_dir.File("high.wav") +
                                    "\" has sound, but it converts to silence: its sound lies above what 16000 "
                                    "samples per second can carry, or its channels cancel each other out."});
}

TEST_F(ConvertDialogTest, CancellingTheOptionsAddsNothing)
{
    // There is no ConvertWith here, so the options question gets the prompts' default answer. The
    // checks below show that this converts nothing, opens no progress and gives no message.
    SetSoundFiles({Stereo("ring.flac"), Stereo("bell.wav")});
    Click(IDC_CONVERT_ADD);
    EXPECT_EQ(m_pPrompts->convertOptionsAsked, 1);
    EXPECT_TRUE(m_pPrompts->progressFiles.empty());
    EXPECT_TRUE(m_pDialog->Sounds().empty());
    EXPECT_TRUE(m_pPrompts->messages.empty());
}

TEST_F(ConvertDialogTest, CancellingTheProgressStopsTheRest)
{
    ConvertWith(16000, true);
    // Cancels at update 0, the first progress update of the first file. long.wav lasts 20 s, so
    // its conversion is still running then, and bell.wav is never reached.
    m_pPrompts->cancelAtUpdate = 0;
    SetSoundFiles({Stereo("long.wav", 20), Stereo("bell.wav")});
    Click(IDC_CONVERT_ADD);
    EXPECT_EQ(m_pPrompts->progressFiles, std::vector<wxString>{"long.wav"});
    EXPECT_TRUE(m_pDialog->Sounds().empty());
    EXPECT_TRUE(m_pPrompts->messages.empty());
    // 25 is the size of a container with no sounds.
    EXPECT_EQ(Field(IDC_PACK_SIZE), "25");
}

TEST_F(ConvertDialogTest, RejectedWavFileCanBeConvertedInstead)
{
    WavLayout odd;
    // Changing the WAVE tag makes the checks reject the file as not WAV, and the second round
    // shows the decoder cannot read it either.
    odd.wave = "WAVX";
    WriteBytes(m_dir.File("odd.wav"), MakeWav(odd));
    const std::vector<wxString> files = {Stereo("stereo.wav"), AddWav("good.wav", 5), AddWav(".chime.wav", 5),
                                         Stereo("second.wav", 0.25), wxString::FromUTF8(m_dir.File("odd.wav"))};

    // Answered with OK: today's messages, and nothing added.
    AddFiles(files);
    EXPECT_EQ(m_pPrompts->offers,
              (std::vector<wxString>{MSG_NOT_MONO, MSG_NOT_MONO, MSG_NOT_WAV}));
    ASSERT_EQ(m_pPrompts->messages.size(), 4u);
    EXPECT_EQ(m_pPrompts->messages[0], MSG_NOT_MONO);
    EXPECT_TRUE(m_pPrompts->messages[1].Contains(".chime.wav"));
    EXPECT_EQ(m_pPrompts->convertOptionsAsked, 0);
    EXPECT_EQ(SoundNames(), std::vector<std::string>{"good"});

    // Converting instead asks for the options once and keeps the order of the files.
    Click(IDC_DELETE_WAV);
    Select(0);
    Click(IDC_DELETE_WAV);
    m_pPrompts->offers.clear();
    m_pPrompts->messages.clear();
    m_pPrompts->convertRejected = true;
    ConvertWith(16000, false);
    AddFiles(files);
    // The options are asked once for all three offers. At 16000, stereo (0.5 s) gives 8000 samples
    // and second (0.25 s) gives 4000, while good keeps its 5. Each converted sound takes its
    // file's place in the order.
    EXPECT_EQ(m_pPrompts->offers.size(), 3u);
    EXPECT_EQ(m_pPrompts->convertOptionsAsked, 1);
    // The odd file is no sound the decoder knows: its failure is told too.
    ASSERT_EQ(m_pPrompts->messages.size(), 5u);
    EXPECT_TRUE(m_pPrompts->messages[4].StartsWith("Cannot convert the file")) << m_pPrompts->messages[4];
    EXPECT_EQ(SoundNames(), (std::vector<std::string>{"stereo", "good", "second"}));
    EXPECT_EQ(Sizes(), (std::vector<uint32_t>{8000, 5, 4000}));
    EXPECT_EQ(ListNames(), (std::vector<wxString>{"good", "second", "stereo"}));
}

// A real click on the button reaches the conversion.
TEST_F(ConvertDialogTest, MouseClickOnConvertAndAdd)
{
    ConvertWith(8000, true);
    SetSoundFiles({Stereo("click.wav", 0.25)});
    m_pDialog->Raise();
    auto* button = Control<wxButton>(IDC_CONVERT_ADD);
    wxYield();
    wxUIActionSimulator mouse;
    // The point lies 10 by 8 pixels inside the button's top-left corner. The wxYield calls let the
    // raise and the move be handled before the click.
    mouse.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(10, 8));
    wxYield();
    mouse.MouseClick();
    // The click reaches the conversion through the event loop, so the test yields and sleeps until
    // a sound appears or 20 seconds pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_pDialog->Sounds().empty() && std::chrono::steady_clock::now() < deadline) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(SoundNames(), std::vector<std::string>{"click"});
}

TEST_F(ConvertDialogTest, OptionsDialogGivesWhatIsChosen)
{
    ConvertOptions start;
    start.nRate = 16000;
    CConvertOptionsDialog dialog(m_pDialog, start);
    // Selection 0 of the rate box is 8000. Options reflects the controls at the moment it is
    // called, as the changes below show without pressing OK.
    auto* rate = dynamic_cast<wxRadioBox*>(dialog.FindWindow(IDC_CONVERT_RATE));
    auto* normalize = dynamic_cast<wxCheckBox*>(dialog.FindWindow(IDC_CONVERT_NORMALIZE));
    ASSERT_TRUE(rate && normalize);
    EXPECT_EQ(dialog.Options().nRate, 16000u);
    EXPECT_TRUE(dialog.Options().bNormalize);
    rate->SetSelection(0);
    normalize->SetValue(false);
    EXPECT_EQ(dialog.Options().nRate, 8000u);
    EXPECT_FALSE(dialog.Options().bNormalize);
}

// The desktop's progress box appears only once a conversion has run a moment.
TEST_F(ConvertDialogTest, ProgressBoxAppearsForLongConversions)
{
    // Counts the shown progress dialogs among all top-level windows.
    auto progressBoxes = [] {
        int count = 0;
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<wxProgressDialog*>(window) && window->IsShown())
                ++count;
        return count;
    };
    CDesktopPrompts prompts;
    std::unique_ptr<CConversionProgress> progress = prompts.ShowConversionProgress(m_pDialog, "long.flac");
    EXPECT_TRUE(progress->Update(0, 1000));
    EXPECT_EQ(progressBoxes(), 0);
    // The first Update comes before 400 ms have passed and shows no box; the Update after the
    // sleep shows one.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(progress->Update(500, 1000));
    EXPECT_EQ(progressBoxes(), 1);
    EXPECT_TRUE(progress->Update(600, 0));
    progress.reset();
    // Releasing the progress ends the box, and ProcessIdle lets wx finish removing the window
    // before the count is taken again.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(progressBoxes(), 0);
}

}  // namespace
