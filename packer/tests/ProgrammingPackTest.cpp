// "Programming pack": kestova started on the container last saved or loaded.

#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "PackerDialogFixture.h"
#include "packer/SoundContainer.h"

namespace {

// Puts a stand-in kestova on PATH that records its arguments.
class ProgrammingPackTest : public PackerDialogTest {
protected:
    // The dialog opens first; PATH then holds only m_bin, so the only program found on the path is
    // one written there.
    void SetUp() override
    {
        PackerDialogTest::SetUp();
        m_strPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", m_bin.Path().c_str(), 1);
    }
    void TearDown() override
    {
        // PATH is put back before the window closes.
        setenv("PATH", m_strPath.c_str(), 1);
        PackerDialogTest::TearDown();
    }

    // Writes a program into m_bin that records its arguments in the file args.
    void InstallProgrammer() const { WriteArgsRecorder(m_bin.File("kestova"), m_bin.File("args")); }
    std::string AwaitArgs() const { return AwaitLine(m_bin.File("args")); }

    TempDir m_bin;
    std::string m_strPath;
};

TEST_F(ProgrammingPackTest, UnsavedPackAsksToSaveFirst)
{
    InstallProgrammer();
    AddFiles({AddWav("a.wav", 10)});
    // Answering no to saving first must start nothing.
    m_pPrompts->answerYes = false;
    Click(IDC_PROGRAMMING_PACK);
    EXPECT_EQ(m_pPrompts->questions.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_bin.File("args")));

    m_pPrompts->answerYes = true;
    // The save path holds a space and a semicolon; once saved, it must reach the program unchanged
    // as the recorded argument.
    m_pPrompts->savePath = wxString::FromUTF8(m_dir.File("my pack; x.psnd"));
    Click(IDC_PROGRAMMING_PACK);
    EXPECT_EQ(AwaitArgs(), "1|" + m_dir.File("my pack; x.psnd") + "\n");
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("my pack; x.psnd")));
    EXPECT_TRUE(m_pPrompts->messages.empty());
}

TEST_F(ProgrammingPackTest, LoadedContainerIsSentWithoutAsking)
{
    InstallProgrammer();
    std::string error;
    ASSERT_TRUE(WriteContainer(m_dir.File("loaded.psnd"), {{"a", 8, {1}}}, error)) << error;
    m_pPrompts->loadPath = wxString::FromUTF8(m_dir.File("loaded.psnd"));
    // With no sounds in the dialog the load goes ahead though answerYesNoCancel is CANCEL, and
    // programming a loaded container asks nothing.
    Click(IDC_LOAD_PACK);
    Click(IDC_PROGRAMMING_PACK);
    EXPECT_EQ(AwaitArgs(), "1|" + m_dir.File("loaded.psnd") + "\n");
    EXPECT_TRUE(m_pPrompts->questions.empty());
}

// After a change, Yes saves and programs, No programs the file as saved,
// Cancel does nothing; changes undone by hand count as no change.
TEST_F(ProgrammingPackTest, ChangedSoundsAreSavedFirstWhenTheUserSays)
{
    InstallProgrammer();
    const std::string pack = m_dir.File("loaded.psnd");
    // new.wav's path is kept as file system bytes and turned back into a wxString when added, as
    // the file dialog gives it.
    const std::string newWav = ToFileSystem(AddWavFile("new.wav", 4));
    const struct {
        const char* name;
        std::function<void()> change;
        bool asked;
        PromptAnswer answer;
        bool started;
        std::vector<std::string> saved;  // the container's names afterwards
    } cases[] = {
        {"no change", [] {}, false, PromptAnswer::CANCEL, true, {"b", "a"}},
        {"added, cancelled", [&] { AddFiles({FromFileSystem(newWav)}); }, true, PromptAnswer::CANCEL, false,
         {"b", "a"}},
        {"added, saved first", [&] { AddFiles({FromFileSystem(newWav)}); }, true, PromptAnswer::YES, true,
         {"b", "a", "new"}},
        {"added, saved file sent", [&] { AddFiles({FromFileSystem(newWav)}); }, true, PromptAnswer::NO, true,
         {"b", "a"}},
        {"deleted", [&] { Select(0), Click(IDC_DELETE_WAV); }, true, PromptAnswer::YES, true, {"b"}},
        {"renamed", [&] { Select(0), Click(IDC_CHANGE), Control<wxTextCtrl>(IDC_SOUND_NAME)->SetValue("z"); },
         true, PromptAnswer::YES, true, {"b", "z"}},
        {"renamed and back",
         [&] {
             // The comma operator runs Select before Click.
             Select(0), Click(IDC_CHANGE);
             Control<wxTextCtrl>(IDC_SOUND_NAME)->SetValue("z");
             // Renaming to z and back to a leaves the sounds equal to the loaded ones, so no
             // question is asked.
             Control<wxTextCtrl>(IDC_SOUND_NAME)->SetValue("a");
         },
         false, PromptAnswer::CANCEL, true, {"b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Each case starts from the same freshly written and loaded container, with args and the
        // questions cleared, so no case sees another's effects.
        ASSERT_TRUE(WriteContainer(pack, {{"b", 8, {1}}, {"a", 16, {2, 3}}}, error)) << error;
        m_pPrompts->loadPath = wxString::FromUTF8(pack);
        m_pPrompts->answerYesNoCancel = PromptAnswer::NO;  // the last case's changes are not kept
        Click(IDC_LOAD_PACK);
        std::filesystem::remove(m_bin.File("args"));
        m_pPrompts->questions.clear();
        m_pPrompts->answerYesNoCancel = c.answer;

        c.change();
        Click(IDC_PROGRAMMING_PACK);
        // A question is expected only after a real change, and it must name the loaded file.
        ASSERT_EQ(m_pPrompts->questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_TRUE(m_pPrompts->questions[0].Contains("loaded.psnd")) << m_pPrompts->questions[0];
        }
        if (c.started) {
            EXPECT_EQ(AwaitArgs(), "1|" + pack + "\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(m_bin.File("args")));
        }
        SoundList saved;
        // The container on disk shows whether the change was saved: Cancel and No leave b, a,
        // while Yes writes it; list index 0 is a, so deleting it leaves b and renaming it gives b,
        // z.
        ASSERT_TRUE(ReadContainer(pack, saved, error)) << error;
        std::vector<std::string> names;
        for (const SoundEntry& sound : saved)
            names.push_back(sound.name);
        EXPECT_EQ(names, c.saved);
        EXPECT_TRUE(m_pPrompts->messages.empty());
    }
}

TEST_F(ProgrammingPackTest, MissingProgrammerIsReported)
{
    // Saving first means no question is asked; with nothing installed in m_bin the program is not
    // found and exactly one message reports it.
    m_pPrompts->savePath = wxString::FromUTF8(m_dir.File("p.psnd"));
    Click(IDC_SAVE_PACK);
    Click(IDC_PROGRAMMING_PACK);
    ASSERT_EQ(m_pPrompts->messages.size(), 1u);
    EXPECT_TRUE(m_pPrompts->messages[0].StartsWith("kestova could not be started"));
}

}  // namespace
