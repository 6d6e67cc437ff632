// "Save pack": ".psnd" added to a bare name, and a question before any file is replaced.

#include <filesystem>

#include "PackerDialogFixture.h"
#include "packer/SoundContainer.h"

namespace {

const std::vector<uint8_t> OLD_BYTES = {'o', 'l', 'd'};

TEST_F(PackerDialogTest, SavePackAsksBeforeReplacingInEveryCase)
{
    AddFiles({AddWav("a.wav", 10)});
    const struct {
        const char* name;
        const char* typed;
        const char* existing;  // a file there before
        bool answerYes;
        const char* written;  // nullptr: nothing written
        bool asked;
    } cases[] = {
        {"bare name of an existing pack, kept", "pack", "pack.psnd", false, nullptr, true},
        {"bare name of an existing pack, replaced", "pack", "pack.psnd", true, "pack.psnd", true},
        {"full name of an existing pack, kept", "pack.psnd", "pack.psnd", false, nullptr, true},
        {"other extension, kept", "pack.bin", "pack.bin", false, nullptr, true},
        {"new name", "fresh", nullptr, false, "fresh.psnd", false},
        {"a file without extension is not the pack", "pack", "pack", false, "pack.psnd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.existing)
            WriteBytes(dir.File(c.existing), OLD_BYTES);
        m_pPrompts->questions.clear();
        m_pPrompts->answerYes = c.answerYes;
        m_pPrompts->savePath = wxString::FromUTF8(dir.File(c.typed));
        Click(IDC_SAVE_PACK);

        ASSERT_EQ(m_pPrompts->questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_TRUE(m_pPrompts->questions[0].StartsWith(wxString(c.existing) + " already exists."))
                << m_pPrompts->questions[0];
        }
        if (c.existing && (!c.written || std::string(c.written) != c.existing)) {
            EXPECT_EQ(ReadBytes(dir.File(c.existing)), OLD_BYTES);
        }
        if (c.written) {
            EXPECT_EQ(ReadBytes(dir.File(c.written)).size(), 25u * 2 + 10);
        }
        EXPECT_TRUE(m_pPrompts->messages.empty());
    }
}

TEST_F(PackerDialogTest, SavePackByMouseKeepsAnExistingPackWhenTheAnswerIsNo)
{
    AddFiles({AddWav("a.wav", 10)});
    WriteBytes(m_dir.File("pack.psnd"), OLD_BYTES);
    m_pPrompts->savePath = wxString::FromUTF8(m_dir.File("pack"));
    m_pPrompts->answerYes = false;
    ClickWithMouse(IDC_SAVE_PACK);
    ASSERT_TRUE(WaitFor([this] { return !m_pPrompts->questions.empty(); }));
    EXPECT_EQ(ReadBytes(m_dir.File("pack.psnd")), OLD_BYTES);

    m_pPrompts->answerYes = true;
    ClickWithMouse(IDC_SAVE_PACK);
    ASSERT_TRUE(WaitFor([this] { return m_pPrompts->questions.size() == 2; }));
    SoundList saved;
    std::string error;
    ASSERT_TRUE(ReadContainer(m_dir.File("pack.psnd"), saved, error)) << error;
    EXPECT_EQ(saved.size(), 1u);
}

}  // namespace
