// "Save pack": ".psnd" added to a bare name, and a question before any file is replaced.

#include <filesystem>

#include "PackerDialogFixture.h"
#include "packer/SoundContainer.h"

namespace {

// Three bytes that do not form a valid container, so an exact byte comparison shows whether the
// old file was left alone or rewritten.
const std::vector<uint8_t> OLD_BYTES = {'o', 'l', 'd'};

// Each case gets its own TempDir, so a file written by one case can never make a later case ask.
TEST_F(PackerDialogTest, SavePackAsksBeforeReplacingInEveryCase)
{
    AddFiles({AddWav("a.wav", 10)});
    // The typed field is the path the stubbed save dialog returns, and existing is a file placed
    // in the folder beforehand. The last case shows that a file named "pack" without an extension
    // does not count, because ".psnd" is added before the existence check. So nothing is asked
    // there, and "pack.psnd" is written beside it.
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
        // Clearing the recorded questions makes the size check below count only this click's
        // question.
        m_pPrompts->questions.clear();
        m_pPrompts->answerYes = c.answerYes;
        m_pPrompts->savePath = wxString::FromUTF8(dir.File(c.typed));
        Click(IDC_SAVE_PACK);

        // ASSERT rather than EXPECT, so that questions[0] is never read from an empty list.
        ASSERT_EQ(m_pPrompts->questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // The question names the file that would be replaced, after the extension is added.
            // For example, typed "pack" over an existing "pack.psnd" gives "pack.psnd already
            // exists.".
            EXPECT_TRUE(m_pPrompts->questions[0].StartsWith(wxString(c.existing) + " already exists."))
                << m_pPrompts->questions[0];
        }
        // The old file must keep its bytes whenever it is not the file written: when nothing is
        // written, or when another name is written, as in the last case where "pack" survives next
        // to a new "pack.psnd".
        if (c.existing && (!c.written || std::string(c.written) != c.existing)) {
            EXPECT_EQ(ReadBytes(dir.File(c.existing)), OLD_BYTES);
        }
        if (c.written) {
            // 60 bytes is two 25-byte directory entries (the one sound plus the end entry) and the
            // 10 samples from AddWav("a.wav", 10).
            EXPECT_EQ(ReadBytes(dir.File(c.written)).size(), 25u * 2 + 10);
        }
        // No error message may appear on any path, including the kept and replaced ones.
        EXPECT_TRUE(m_pPrompts->messages.empty());
    }
}

// The same behaviour reached through a real mouse click, where the click is handled later by the
// event loop, so the test polls with WaitFor instead of checking at once.
TEST_F(PackerDialogTest, SavePackByMouseKeepsAnExistingPackWhenTheAnswerIsNo)
{
    AddFiles({AddWav("a.wav", 10)});
    WriteBytes(m_dir.File("pack.psnd"), OLD_BYTES);
    m_pPrompts->savePath = wxString::FromUTF8(m_dir.File("pack"));
    m_pPrompts->answerYes = false;
    ClickWithMouse(IDC_SAVE_PACK);
    // Once the question has been recorded, the No answer must have left OLD_BYTES in place.
    ASSERT_TRUE(WaitFor([this] { return !m_pPrompts->questions.empty(); }));
    EXPECT_EQ(ReadBytes(m_dir.File("pack.psnd")), OLD_BYTES);

    m_pPrompts->answerYes = true;
    // The question list is not cleared, so the second click's question makes the count two.
    ClickWithMouse(IDC_SAVE_PACK);
    ASSERT_TRUE(WaitFor([this] { return m_pPrompts->questions.size() == 2; }));
    SoundList saved;
    std::string error;
    // After Yes, the file now reads back as a valid container holding the one added sound instead
    // of the three old bytes.
    ASSERT_TRUE(ReadContainer(m_dir.File("pack.psnd"), saved, error)) << error;
    EXPECT_EQ(saved.size(), 1u);
}

}  // namespace

namespace {

// Closing ends the program, so sounds not saved yet are asked about first.
TEST_F(PackerDialogTest, ClosingWithUnsavedSoundsAsksFirst)
{
    const std::string pack = m_dir.File("loaded.psnd");
    const std::string fresh = m_dir.File("fresh.psnd");
    const wxString wav = AddWav("new.wav", 10);
    // The loaded field decides whether loaded.psnd is opened before adding, and closed is what
    // Close() must return. In the last case no save path is given, yet loaded.psnd grows to 3
    // sounds and fresh.psnd stays absent. Saving a loaded pack therefore writes back to that pack
    // without asking for a name.
    const struct {
        const char* name;
        bool loaded;  // from a loaded container with two sounds, else from nothing
        bool added;
        PromptAnswer answer;
        const char* typed;  // what the save dialog returns; "" for Cancel
        bool asked;
        bool closed;
        size_t freshSounds;   // in fresh.psnd afterwards; 0 when none was written
        size_t loadedSounds;  // in loaded.psnd afterwards
    } cases[] = {
        {"nothing added", false, false, PromptAnswer::CANCEL, "", false, true, 0, 2},
        {"added, cancelled", false, true, PromptAnswer::CANCEL, "", true, false, 0, 2},
        {"added, saved", false, true, PromptAnswer::YES, "fresh", true, true, 1, 2},
        {"added, save dialog cancelled", false, true, PromptAnswer::YES, "", true, false, 0, 2},
        {"added, not saved", false, true, PromptAnswer::NO, "", true, true, 0, 2},
        {"loaded, unchanged", true, false, PromptAnswer::CANCEL, "", false, true, 0, 2},
        {"loaded, added, saved", true, true, PromptAnswer::YES, "", true, true, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // fresh.psnd is removed before each case, ignoring the error when it is absent, so
        // freshSounds counts only this case's write.
        std::filesystem::remove(fresh, ignored);
        std::string error;
        // The pack is rewritten with two sounds each time, because the last case saves a third
        // sound into it.
        ASSERT_TRUE(WriteContainer(pack, {{"b", 8, {1}}, {"a", 16, {2, 3}}}, error)) << error;
        if (c.loaded) {
            m_pPrompts->loadPath = wxString::FromUTF8(pack);
            Click(IDC_LOAD_PACK);
        }
        if (c.added)
            AddFiles({wav});
        m_pPrompts->questions.clear();
        m_pPrompts->answerYesNoCancel = c.answer;
        // An empty save path makes the stubbed save dialog report Cancel.
        m_pPrompts->savePath = *c.typed ? wxString::FromUTF8(m_dir.File(c.typed)) : wxString();

        // Close() reports whether the window agreed to close. Only when it did is the window
        // queued in wxPendingDelete, which the next checks confirm.
        EXPECT_EQ(m_pDialog->Close(), c.closed);
        ASSERT_EQ(m_pPrompts->questions.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(wxPendingDelete.Member(m_pDialog), c.closed);
        SoundList sounds;
        // A failed read, as when no fresh.psnd exists, counts as 0 sounds.
        EXPECT_EQ(ReadContainer(fresh, sounds, error) ? sounds.size() : 0u, c.freshSounds);
        ASSERT_TRUE(ReadContainer(pack, sounds, error)) << error;
        EXPECT_EQ(sounds.size(), c.loadedSounds);
        EXPECT_TRUE(m_pPrompts->messages.empty());

        // The next case starts from a new window.
        if (!c.closed)
            m_pDialog->Close(true);
        wxTheApp->ProcessIdle();
        OpenWindow();
    }
}

// Loading another pack replaces the sounds, so sounds not saved yet are asked about first, as
// closing does: Yes saves, No loads, Cancel keeps them.
TEST_F(PackerDialogTest, LoadingAPackWithUnsavedSoundsAsksFirst)
{
    const std::string other = m_dir.File("other.psnd");
    const std::string fresh = m_dir.File("fresh.psnd");
    const wxString wav = AddWav("new.wav", 10);
    std::string error;
    ASSERT_TRUE(WriteContainer(other, {{"b", 8, {1}}, {"a", 16, {2, 3}}}, error)) << error;
    // The shown field is the list's count afterwards. 1 means the one added sound stayed, and 2
    // means other.psnd's two sounds replaced it.
    const struct {
        const char* name;
        bool added;
        PromptAnswer answer;
        const char* typed;  // what the save dialog returns; "" for Cancel
        bool asked;
        size_t shown;       // sounds in the window afterwards
        size_t freshSounds;  // in fresh.psnd afterwards; 0 when none was written
    } cases[] = {
        {"nothing added", false, PromptAnswer::CANCEL, "", false, 2, 0},
        {"added, cancelled: the sounds stay", true, PromptAnswer::CANCEL, "", true, 1, 0},
        {"added, saved, then loaded", true, PromptAnswer::YES, "fresh", true, 2, 1},
        {"added, save dialog cancelled: the sounds stay", true, PromptAnswer::YES, "", true, 1, 0},
        {"added, not saved: loaded", true, PromptAnswer::NO, "", true, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove(fresh, ignored);
        if (c.added)
            AddFiles({wav});
        m_pPrompts->questions.clear();
        m_pPrompts->answerYesNoCancel = c.answer;
        m_pPrompts->savePath = *c.typed ? wxString::FromUTF8(m_dir.File(c.typed)) : wxString();
        // The load dialog returns other.psnd in every case. Whether it is actually loaded depends
        // on the answer and on the save dialog.
        m_pPrompts->loadPath = wxString::FromUTF8(other);

        ClickWithMouse(IDC_LOAD_PACK);
        // The mouse click is processed through the event loop, so the wait covers both the
        // question count and the list count reaching their final values.
        ASSERT_TRUE(WaitFor([&] {
            return m_pPrompts->questions.size() == (c.asked ? 1u : 0u) &&
                   static_cast<size_t>(List()->GetCount()) == c.shown;
        }));
        if (c.asked) {
            // The question names the pack to be loaded by its file name alone, not its full path.
            EXPECT_EQ(m_pPrompts->questions[0],
                      "The sounds have not been saved.\n\nSave them before loading other.psnd?");
        }
        SoundList sounds;
        EXPECT_EQ(ReadContainer(fresh, sounds, error) ? sounds.size() : 0u, c.freshSounds);
        EXPECT_TRUE(m_pPrompts->messages.empty());

        // The next case starts from a new window.
        m_pDialog->Close(true);
        wxTheApp->ProcessIdle();
        OpenWindow();
    }
}

}  // namespace
