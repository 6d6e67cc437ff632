// "Programming pack": kestova started on the container last saved or loaded.

#include <stdlib.h>

#include <filesystem>

#include "PackerDialogFixture.h"
#include "packer/SoundContainer.h"

namespace {

// Puts a stand-in kestova on PATH that records its arguments.
class ProgrammingPackTest : public PackerDialogTest {
protected:
    void SetUp() override
    {
        PackerDialogTest::SetUp();
        m_strPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", m_bin.Path().c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_strPath.c_str(), 1);
        PackerDialogTest::TearDown();
    }

    void InstallProgrammer() const { WriteArgsRecorder(m_bin.File("kestova"), m_bin.File("args")); }
    std::string AwaitArgs() const { return AwaitLine(m_bin.File("args")); }

    TempDir m_bin;
    std::string m_strPath;
};

TEST_F(ProgrammingPackTest, UnsavedPackAsksToSaveFirst)
{
    InstallProgrammer();
    AddFiles({AddWav("a.wav", 10)});
    m_pPrompts->answerYes = false;
    Click(IDC_PROGRAMMING_PACK);
    EXPECT_EQ(m_pPrompts->questions.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_bin.File("args")));

    m_pPrompts->answerYes = true;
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
    Click(IDC_LOAD_PACK);
    Click(IDC_PROGRAMMING_PACK);
    EXPECT_EQ(AwaitArgs(), "1|" + m_dir.File("loaded.psnd") + "\n");
    EXPECT_TRUE(m_pPrompts->questions.empty());
}

TEST_F(ProgrammingPackTest, MissingProgrammerIsReported)
{
    m_pPrompts->savePath = wxString::FromUTF8(m_dir.File("p.psnd"));
    Click(IDC_SAVE_PACK);
    Click(IDC_PROGRAMMING_PACK);
    ASSERT_EQ(m_pPrompts->messages.size(), 1u);
    EXPECT_TRUE(m_pPrompts->messages[0].StartsWith("kestova could not be started"));
}

}  // namespace
