// The packer dialog: list order, renaming, sizes, loading, deleting, playing.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include <wx/button.h>
#include <wx/stattext.h>

#include "PackerDialogFixture.h"
#include "packer/SoundContainer.h"
#include "packer/WavReader.h"

namespace {

// Checks every button by id and label, that the four text fields start disabled, and the order of
// the static labels among the dialog's children.
TEST_F(PackerDialogTest, ControlsCarryTheirIdsAndLabels)
{
    EXPECT_EQ(m_pDialog->GetTitle(), "harlune");
    const struct {
        int id;
        const char* label;
    } buttons[] = {
        {IDC_ADD_WAV, "Add wav file"},   {IDC_DELETE_WAV, "Delete wav file"},
        {IDC_SAVE_PACK, "Save pack"},    {IDC_PROGRAMMING_PACK, "Programming pack"},
        {IDC_CHANGE, "Change"},          {IDC_LOAD_PACK, "Load pack"},
        {IDC_PLAY, "Play"},              {IDC_STOP, "Stop"},
        {wxID_ABOUT, "About harlune..."},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.label);
        ASSERT_NE(Control<wxButton>(b.id), nullptr);
        EXPECT_EQ(Control<wxButton>(b.id)->GetLabel(), b.label);
    }
    ASSERT_NE(List(), nullptr);
    for (int id : {IDC_SOUND_NAME, IDC_SOUND_SIZE, IDC_PACK_SIZE, IDC_SOUND_FREC}) {
        ASSERT_NE(Control<wxTextCtrl>(id), nullptr);
        EXPECT_FALSE(Control<wxTextCtrl>(id)->IsEnabled());
    }
    std::vector<wxString> labels;
    for (wxWindow* child : m_pDialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            labels.push_back(text->GetLabel());
    EXPECT_EQ(labels, (std::vector<wxString>{"Sound name:", "Sound size:", "Sound frec:", "Pack file size:"}));
    // With no sounds the field reads 25; in these tests each sound adds 25 plus one per sample, so
    // one 5-sample sound gives 25 + 25 + 5 = 55.
    EXPECT_EQ(Field(IDC_PACK_SIZE), "25");
}

TEST_F(PackerDialogTest, AddingBACListsABCAndSavesBAC)
{
    // Files are given as b, a, c with 20, 10 and 30 samples; only a is at 16000 Hz, the rest at
    // the default 8000.
    AddFiles({AddWav("b.wav", 20), AddWav("a.wav", 10, 16000), AddWav("c.wav", 30)});
    // The list shows names sorted, while the dialog's own sound order stays as added.
    EXPECT_EQ(ListNames(), (std::vector<wxString>{"a", "b", "c"}));

    // Each list entry refers to its own sound.
    Select(0);
    EXPECT_EQ(Field(IDC_SOUND_NAME), "a");
    EXPECT_EQ(Field(IDC_SOUND_SIZE), "10");
    EXPECT_EQ(Field(IDC_SOUND_FREC), "16 KHz");
    Select(2);
    EXPECT_EQ(Field(IDC_SOUND_SIZE), "30");
    EXPECT_EQ(Field(IDC_SOUND_FREC), "8 KHz");

    m_pPrompts->savePath = wxString::FromUTF8(m_dir.File("pack.psnd"));
    Click(IDC_SAVE_PACK);
    SoundList saved;
    std::string error;
    ASSERT_TRUE(ReadContainer(m_dir.File("pack.psnd"), saved, error)) << error;
    std::vector<std::string> names;
    for (const SoundEntry& sound : saved)
        names.push_back(sound.name);
    // The saved container keeps the order the files were added in, not the list's order.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c"}));
    // 25 + 3 × 25 + (20 + 10 + 30) = 160 = 25 × 4 + 60, the same sum the pack size field follows.
    EXPECT_EQ(ReadBytes(m_dir.File("pack.psnd")).size(), 25u * 4 + 60);
    EXPECT_TRUE(m_pPrompts->messages.empty());
}

TEST_F(PackerDialogTest, EachRejectedFileGetsOneMessage)
{
    WavLayout stereo;
    stereo.channels = 2;
    WriteBytes(m_dir.File("stereo.wav"), MakeWav(stereo));
    WavLayout listed;
    // Bytes starting with LIST and a zero length, set as layout.between, make this file fail with
    // MSG_WAV_ERROR.
    listed.between = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
    WriteBytes(m_dir.File("listed.wav"), MakeWav(listed));
    AddFiles({wxString::FromUTF8(m_dir.File("stereo.wav")), AddWav("good.wav", 5),
              wxString::FromUTF8(m_dir.File("listed.wav")), AddWav(".chime.wav", 5)});

    // Three of the four files are refused, each with exactly one message in the order given, and a
    // refusal does not stop the files after it; the name starting with a dot gets a message naming
    // it.
    ASSERT_EQ(m_pPrompts->messages.size(), 3u);
    EXPECT_EQ(m_pPrompts->messages[0], MSG_NOT_MONO);
    EXPECT_EQ(m_pPrompts->messages[1], MSG_WAV_ERROR);
    EXPECT_TRUE(m_pPrompts->messages[2].Contains(".chime.wav"));
    EXPECT_EQ(ListNames(), std::vector<wxString>{"good"});
    // Only good.wav with 5 samples is kept: 25 + 25 + 5 = 55.
    EXPECT_EQ(Field(IDC_PACK_SIZE), "55");
}

// Each refused at once with one message naming it; nothing hangs or reads gigabytes.
TEST_F(PackerDialogTest, FilesThatAreNotFilesAreRefused)
{
    ASSERT_EQ(mkfifo(m_dir.File("pipe.wav").c_str(), 0644), 0);
    WriteBytes(m_dir.File("huge.wav"), MakeWav({}));
    std::filesystem::resize_file(m_dir.File("huge.wav"), 5ull << 30);  // sparse: takes no disk
    // The expected messages follow the order of these files in the list passed below; good.wav
    // between them adds no message.
    const std::string refused[] = {"/dev/zero", m_dir.File("pipe.wav"), m_dir.File("huge.wav")};
    AddFiles({"/dev/zero", wxString::FromUTF8(m_dir.File("pipe.wav")), AddWav("good.wav", 5),
              wxString::FromUTF8(m_dir.File("huge.wav"))});
    ASSERT_EQ(m_pPrompts->messages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(refused[i]);
        // Each message must begin with the quoted path exactly as given.
        EXPECT_TRUE(m_pPrompts->messages[i].StartsWith("Cannot read the file \"" + refused[i] + "\""))
            << m_pPrompts->messages[i];
    }
    EXPECT_EQ(ListNames(), std::vector<wxString>{"good"});
}

// Archives from Windows keep names in code page 1251: the bytes become the name.
TEST_F(PackerDialogTest, FileNamesInCodePage1251KeepTheirLetters)
{
    // The first two names are raw file system bytes turned into wxString as the file dialog would;
    // the third is given in UTF-8; none may produce a message.
    AddFiles({AddWavFile("\xE7\xE2\xEE\xED\xEE\xEA.wav", 3), AddWavFile("\xE4\xE2\xE5\xF0\xFC.1.wav", 3),
              AddWav("\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD.wav", 3)});
    EXPECT_TRUE(m_pPrompts->messages.empty());
    // The list shows UTF-8 names in an order unlike the one added, while the stored names keep the
    // order added as byte strings; the second file's ".1" before ".wav" is not part of its name.
    EXPECT_EQ(ListNames(), (std::vector<wxString>{wxString::FromUTF8("\xD0\xB4\xD0\xB2\xD0\xB5\xD1\x80\xD1\x8C"),
                                                  wxString::FromUTF8("\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD"),
                                                  wxString::FromUTF8("\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA")}));
    EXPECT_EQ(SoundNames(), (std::vector<std::string>{"\xE7\xE2\xEE\xED\xEE\xEA", "\xE4\xE2\xE5\xF0\xFC",
                                                      "\xE7\xE2\xEE\xED"}));
}

TEST_F(PackerDialogTest, RenamingKeepsThePlace)
{
    AddFiles({AddWav("b.wav", 1), AddWav("a.wav", 2), AddWav("c.wav", 3)});
    // List index 0 is a, which is second among the stored sounds.
    Select(0);
    Click(IDC_CHANGE);
    auto* name = Control<wxTextCtrl>(IDC_SOUND_NAME);
    EXPECT_TRUE(name->IsEnabled());

    // Each SetValue renames at once: the entry keeps its place and the selection instead of moving
    // to zeta's sorted position, and the stored sound at index 1 takes the new name.
    name->SetValue("zeta");
    EXPECT_EQ(ListNames(), (std::vector<wxString>{"zeta", "b", "c"}));
    EXPECT_EQ(List()->GetSelection(), 0);
    EXPECT_EQ(SoundNames(), (std::vector<std::string>{"b", "zeta", "c"}));

    // Russian names are stored in code page 1251 and shown in UTF-8.
    name->SetValue(wxString::FromUTF8("звонок"));
    EXPECT_EQ(List()->GetString(0), wxString::FromUTF8("звонок"));
    // The stored name must equal this byte string, not the UTF-8 bytes typed.
    EXPECT_EQ(SoundNames()[1], "\xE7\xE2\xEE\xED\xEE\xEA");

    // An emptied field keeps the name; leaving the field shows it again.
    name->SetValue("");
    EXPECT_EQ(SoundNames()[1], "\xE7\xE2\xEE\xED\xEE\xEA");
    // Losing focus disables the field again and puts the stored name back into it.
    LeaveNameField();
    EXPECT_FALSE(name->IsEnabled());
    EXPECT_EQ(name->GetValue(), wxString::FromUTF8("звонок"));

    // A new sound is placed by searching the entries as they stand.
    AddFiles({AddWav("d.wav", 4)});
    // The renamed entry stays first and d lands after c.
    EXPECT_EQ(ListNames(), (std::vector<wxString>{wxString::FromUTF8("звонок"), "b", "c", "d"}));
}

TEST_F(PackerDialogTest, ChangeDeleteAndPlayNeedASelection)
{
    AddFiles({AddWav("a.wav", 2)});
    // With no selection, Change leaves the field disabled, and Delete and Play neither remove
    // anything nor show a message.
    Click(IDC_CHANGE);
    EXPECT_FALSE(Control<wxTextCtrl>(IDC_SOUND_NAME)->IsEnabled());
    Click(IDC_DELETE_WAV);
    Click(IDC_PLAY);
    EXPECT_EQ(SoundNames(), std::vector<std::string>{"a"});
    EXPECT_TRUE(m_pPrompts->messages.empty());
}

TEST_F(PackerDialogTest, PackFileSizeOfThousandAndTwoThousandSamples)
{
    AddFiles({AddWav("one.wav", 1000), AddWav("two.wav", 2000)});
    // 25 + 25 + 1000 + 25 + 2000 = 3075.
    EXPECT_EQ(Field(IDC_PACK_SIZE), "3075");
}

TEST_F(PackerDialogTest, DeleteEmptiesNameAndSize)
{
    AddFiles({AddWav("a.wav", 1000), AddWav("b.wav", 2000)});
    // Index 1 is b, with 2000 samples.
    Select(1);
    Click(IDC_DELETE_WAV);
    EXPECT_EQ(ListNames(), std::vector<wxString>{"a"});
    EXPECT_EQ(SoundNames(), std::vector<std::string>{"a"});
    EXPECT_EQ(Field(IDC_SOUND_NAME), "");
    EXPECT_EQ(Field(IDC_SOUND_SIZE), "");
    // Only the name and size are emptied; the rate field still shows 8 KHz.
    EXPECT_EQ(Field(IDC_SOUND_FREC), "8 KHz");
    // 25 + 25 + 1000 = 1050 for a alone.
    EXPECT_EQ(Field(IDC_PACK_SIZE), "1050");
}

TEST_F(PackerDialogTest, LoadingAnEmptyContainerShowsTwentyFive)
{
    AddFiles({AddWav("a.wav", 1000)});
    std::string error;
    ASSERT_TRUE(WriteContainer(m_dir.File("empty.psnd"), {}, error)) << error;
    m_pPrompts->loadPath = wxString::FromUTF8(m_dir.File("empty.psnd"));
    m_pPrompts->answerYesNoCancel = PromptAnswer::NO;  // load without saving
    Click(IDC_LOAD_PACK);
    // The list and the sounds are both emptied, and the field falls back to the empty container's
    // 25.
    EXPECT_EQ(List()->GetCount(), 0u);
    EXPECT_TRUE(m_pDialog->Sounds().empty());
    EXPECT_EQ(Field(IDC_PACK_SIZE), "25");
}

TEST_F(PackerDialogTest, LoadingReplacesSoundsInContainerOrder)
{
    AddFiles({AddWav("old.wav", 3)});
    const SoundList sounds = {{"b", 8, {1}}, {"a", 16, {2, 3}}};
    std::string error;
    ASSERT_TRUE(WriteContainer(m_dir.File("p.psnd"), sounds, error)) << error;
    m_pPrompts->loadPath = wxString::FromUTF8(m_dir.File("p.psnd"));
    m_pPrompts->answerYesNoCancel = PromptAnswer::NO;  // load without saving
    Click(IDC_LOAD_PACK);
    // The list sorts a before b while the sounds keep the container's order b, a.
    EXPECT_EQ(ListNames(), (std::vector<wxString>{"a", "b"}));
    EXPECT_EQ(SoundNames(), (std::vector<std::string>{"b", "a"}));
    // 25 + 2 × 25 + 1 + 2 = 78.
    EXPECT_EQ(Field(IDC_PACK_SIZE), "78");
}

TEST_F(PackerDialogTest, FailedLoadLosesNothing)
{
    AddFiles({AddWav("a.wav", 10), AddWav("b.wav", 20)});
    // Three bytes that do not form a container; the second case names a file that does not exist.
    WriteBytes(m_dir.File("bad.psnd"), {'x', 0, 0});
    for (const std::string file : {"bad.psnd", "missing.psnd"}) {
        SCOPED_TRACE(file);
        m_pPrompts->messages.clear();
        m_pPrompts->loadPath = wxString::FromUTF8(m_dir.File(file));
        m_pPrompts->answerYesNoCancel = PromptAnswer::NO;
        Click(IDC_LOAD_PACK);
        ASSERT_EQ(m_pPrompts->messages.size(), 1u);
        // Each failure gives one message naming the file, and the two sounds and 105 = 25 + 50 +
        // 10 + 20 stay as they were.
        EXPECT_TRUE(m_pPrompts->messages[0].Contains(file));
        EXPECT_EQ(ListNames(), (std::vector<wxString>{"a", "b"}));
        EXPECT_EQ(SoundNames(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(Field(IDC_PACK_SIZE), "105");
    }
}

TEST_F(PackerDialogTest, PlayAndStopWithADevice)
{
    AddFiles({AddWav("a.wav", 8000)});
    Select(0);
    // Needs a working audio device: play, stop and a double click on the list entry must all pass
    // without a message.
    Click(IDC_PLAY);
    Click(IDC_STOP);
    wxCommandEvent doubleClick(wxEVT_LISTBOX_DCLICK, IDC_SOUND_LIST);
    doubleClick.SetEventObject(List());
    List()->GetEventHandler()->ProcessEvent(doubleClick);
    EXPECT_TRUE(m_pPrompts->messages.empty());
}

TEST_F(PackerDialogTest, MissingAudioDeviceIsToldOnce)
{
    // The current value is kept so it can be put back; a driver name that does not exist makes
    // opening a device fail.
    const std::string driver = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AddFiles({AddWav("a.wav", 100)});
    Select(0);
    Click(IDC_PLAY);
    // Play is pressed twice, yet only one message may appear.
    Click(IDC_PLAY);
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    ASSERT_EQ(m_pPrompts->messages.size(), 1u);
    EXPECT_TRUE(m_pPrompts->messages[0].StartsWith("No audio device could be opened"));
}

TEST_F(PackerDialogTest, AboutBoxIsReachable)
{
    // Counts ShowAbout calls on the scripted prompts instead of opening a real box.
    Click(wxID_ABOUT);
    EXPECT_EQ(m_pPrompts->aboutShown, 1);
}

}  // namespace
