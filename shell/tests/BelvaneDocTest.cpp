// The profile document with a stand-in view: reading, writing, the close prompt and Save.

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>

#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/init.h>

#include "FileSizeLimit.h"
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "codeeditor/ColorEditModel.h"
#include "shell/BelvaneDoc.h"
#include "shell/ShellPrompts.h"

namespace {

const std::string kChangedPrompt = "Файл был изменён.\r\n\r\nСохранить изменения?";
const std::string kFormSavePrompt = "Файл не может быть сохранён, так как форма содержит недопустимые символы.";
const std::string kFormClosePrompt = kFormSavePrompt + "\r\n\r\nЗакрыть файл без сохранения изменений?";

// The base library, which the document classes need, without a display.
class CWxBase final : public testing::Environment {
public:
    void SetUp() override { wxInitialize(); }
    void TearDown() override { wxUninitialize(); }
};

[[maybe_unused]] testing::Environment* const g_pWxBase = testing::AddGlobalTestEnvironment(new CWxBase);

// Plays the later profile view: a mode, an editor text and a form that may refuse.
class CStandInView final : public wxView, public IProfileView {
public:
    ViewMode GetMode() const override { return mode; }
    std::string GetCodeEditorText() const override { return editorText; }
    bool ApplyForm() override
    {
        ++nApplyCalls;
        if (bFormAccepts) {
            static_cast<CBelvaneDoc*>(GetDocument())->m_strText = formText;
        }
        return bFormAccepts;
    }
    void OnDraw(wxDC*) override {}

    ViewMode mode = MODE_CODE;
    std::string editorText;
    std::string formText;
    bool bFormAccepts = true;
    int nApplyCalls = 0;
};

// A document with one stand-in view; deleting the view deletes the document.
struct DocFixture : testing::Test {
    CTempFolder folder;
    CScriptedPrompts prompts;
    std::filesystem::path oldFolder = std::filesystem::current_path();
    CBelvaneDoc* pDoc = new CBelvaneDoc;
    CStandInView* pView = new CStandInView;

    DocFixture()
    {
        SetShellPrompts(&prompts);
        pView->SetDocument(pDoc);
    }
    ~DocFixture() override
    {
        delete pView;
        SetShellPrompts(nullptr);
        std::filesystem::current_path(oldFolder);
    }

    void Open(const std::string& path)
    {
        ASSERT_TRUE(pDoc->OnOpenDocument(wxString::FromUTF8(path)));
        pView->editorText = RemoveControlChars(pDoc->m_strText);
    }
};

using DocumentFile = DocFixture;
using ClosePrompt = DocFixture;
using SaveCommand = DocFixture;

TEST_F(DocumentFile, ReadsBytesExactlyAndMakesTheFolderCurrent)
{
    const std::string path = folder.Path("p.ev");
    WriteBytes(path, "a\r\nb\r\n\xC0\xFF");
    Open(path);
    EXPECT_EQ(pDoc->m_strText, "a\r\nb\r\n\xC0\xFF");
    EXPECT_EQ(pDoc->m_strSavedText, pDoc->m_strText);
    EXPECT_EQ(pDoc->m_strFilePath, std::filesystem::canonical(path).string());
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder.Root()));
}

TEST_F(DocumentFile, CrLfRoundTripAndTheFiveBytesOfTwoLines)
{
    struct Case {
        const char* name;
        std::string editorText;
        std::string disk;
    };
    const std::vector<Case> cases = {
        {"lines a and b", "a\nb", "a\r\nb"},
        {"trailing line end", "x\n", "x\r\n"},
        {"empty text saves an empty file", "", ""},
    };
    const std::string path = folder.Path("p.ev");
    for (const Case& c : cases) {
        WriteBytes(path, "old\r\n");
        Open(path);
        pView->editorText = c.editorText;
        ASSERT_TRUE(pDoc->Save()) << c.name;
        EXPECT_EQ(ReadBytes(path), c.disk) << c.name;
        EXPECT_EQ(pDoc->m_strSavedText, c.disk) << c.name;
        Open(path);
        EXPECT_EQ(pDoc->m_strText, c.disk) << c.name;
    }
    EXPECT_EQ(prompts.status.back(), "Файл сохранён");
}

TEST_F(DocumentFile, ProfilesTheEditorCannotHoldAreRefusedAtOpen)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"one byte too long", std::string(COLOREDIT_MAX_TEXT + 1, 'x')},
        {"a NUL byte", std::string("ab\0cd", 5)},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Path("big.ev");
        WriteBytes(path, c.bytes);
        prompts.answers = {ANSWER_OK};
        EXPECT_FALSE(pDoc->OnOpenDocument(wxString::FromUTF8(path))) << c.name;
        ASSERT_EQ(prompts.asked.size(), 1u) << c.name;
        EXPECT_NE(prompts.asked[0].find("Файл не может быть открыт"), std::string::npos) << c.name;
        EXPECT_TRUE(pDoc->m_strText.empty()) << c.name;
        EXPECT_TRUE(pDoc->m_strFilePath.empty()) << c.name;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
        prompts.asked.clear();
    }
}

TEST_F(DocumentFile, CrLfProfileThatFitsWithoutItsCrsOpens)
{
    std::string bytes;
    while (bytes.size() < static_cast<size_t>(COLOREDIT_MAX_TEXT)) {
        bytes += "A { 1 }\r\n";
    }
    const std::string path = folder.Path("long.ev");
    WriteBytes(path, bytes);
    Open(path);
    EXPECT_EQ(pDoc->m_strText, bytes);
}

TEST_F(ClosePrompt, UnchangedButForCarriageReturnsAsksNothing)
{
    const std::string path = folder.Path("p.ev");
    WriteBytes(path, "a\r\nb\r\n");
    Open(path);
    for (const ViewMode mode : {MODE_CODE, MODE_NONE}) {
        pView->mode = mode;
        EXPECT_TRUE(pDoc->SaveModified()) << mode;
    }
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(ReadBytes(path), "a\r\nb\r\n");
}

TEST_F(ClosePrompt, ChangedProfileAsksAndFollowsTheAnswer)
{
    struct Case {
        const char* name;
        PromptAnswer answer;
        bool bCloses;
        std::string disk;
    };
    const std::vector<Case> cases = {
        {"Cancel keeps it open", ANSWER_CANCEL, false, "old\r\n"},
        {"No closes without saving", ANSWER_NO, true, "old\r\n"},
        {"Yes saves and closes", ANSWER_YES, true, "new\r\ntext"},
    };
    const std::string path = folder.Path("p.ev");
    for (const Case& c : cases) {
        WriteBytes(path, "old\r\n");
        Open(path);
        pView->editorText = "new\ntext";
        prompts.asked.clear();
        prompts.answers = {c.answer};
        EXPECT_EQ(pDoc->SaveModified(), c.bCloses) << c.name;
        EXPECT_EQ(prompts.asked, std::vector<std::string>{kChangedPrompt}) << c.name;
        EXPECT_EQ(ReadBytes(path), c.disk) << c.name;
        EXPECT_FALSE(pDoc->m_bSavingOnClose) << c.name;
    }
}

TEST_F(ClosePrompt, FormThatRefusesCorrectionAsksWhetherToCloseWithoutSaving)
{
    const std::string path = folder.Path("p.ev");
    WriteBytes(path, "old");
    Open(path);
    pView->mode = MODE_FORM;
    pView->bFormAccepts = false;
    prompts.answers = {ANSWER_NO, ANSWER_YES};
    EXPECT_FALSE(pDoc->SaveModified());
    EXPECT_TRUE(pDoc->SaveModified());
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{kFormClosePrompt, kFormClosePrompt}));
    EXPECT_EQ(ReadBytes(path), "old");
}

TEST_F(ClosePrompt, NewProfileWithTheFileNamePromptCancelledStaysOpen)
{
    pView->editorText = "X { 1 }";
    prompts.answers = {ANSWER_YES};
    EXPECT_FALSE(pDoc->SaveModified());
    EXPECT_EQ(prompts.nPathPrompts, 1);

    prompts.answers = {ANSWER_YES};
    prompts.savePath = folder.Path("named.ev");
    EXPECT_TRUE(pDoc->SaveModified());
    EXPECT_EQ(ReadBytes(prompts.savePath), "X { 1 }");
    EXPECT_EQ(pDoc->m_strFilePath, prompts.savePath);
}

TEST_F(ClosePrompt, WithoutAViewTheDocumentNeitherClosesNorSaves)
{
    const std::unique_ptr<CBelvaneDoc> pLone = std::make_unique<CBelvaneDoc>();
    pLone->m_strText = "changed";
    EXPECT_FALSE(pLone->SaveModified());
    EXPECT_FALSE(pLone->OnSaveDocument(wxString::FromUTF8(folder.Path("p.ev"))));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("p.ev")));
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(SaveCommand, FormRefusalLeavesEveryFileUntouched)
{
    const std::string path = folder.Path("p.ev");
    const std::string other = folder.Path("other.ev");
    WriteBytes(path, "old");
    WriteBytes(other, "other");
    Open(path);
    const std::string savedText = pDoc->m_strSavedText;
    const std::string filePath = pDoc->m_strFilePath;
    pView->mode = MODE_FORM;
    pView->bFormAccepts = false;

    prompts.answers = {ANSWER_OK};
    EXPECT_FALSE(pDoc->Save());
    EXPECT_EQ(prompts.asked, std::vector<std::string>{kFormSavePrompt}) << "reported once";

    prompts.answers = {ANSWER_OK};
    prompts.savePath = other;
    EXPECT_FALSE(pDoc->SaveAs());
    EXPECT_EQ(prompts.nPathPrompts, 1) << "the name is asked before the form is checked";

    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(ReadBytes(other), "other");
    EXPECT_EQ(pDoc->m_strSavedText, savedText);
    EXPECT_EQ(pDoc->m_strFilePath, filePath);
    EXPECT_TRUE(prompts.status.empty());
}

TEST_F(SaveCommand, FormThatAcceptsWritesItsValues)
{
    const std::string path = folder.Path("p.ev");
    WriteBytes(path, "A { 1 }");
    Open(path);
    pView->mode = MODE_FORM;
    pView->formText = "A { 2 }\n";
    ASSERT_TRUE(pDoc->Save());
    EXPECT_EQ(pView->nApplyCalls, 1);
    EXPECT_EQ(ReadBytes(path), "A { 2 }\r\n");
}

TEST_F(SaveCommand, FailedSaveKeepsTheOldFileAndTheDocumentState)
{
    const std::string path = folder.Path("p.ev");
    const std::string old(200, 'o');
    WriteBytes(path, old);
    Open(path);
    const std::string savedText = pDoc->m_strSavedText;
    const std::string filePath = pDoc->m_strFilePath;
    pView->editorText = std::string(5000, 'n');
    prompts.answers = {ANSWER_OK, ANSWER_YES, ANSWER_OK};
    bool bSaved = true;
    bool bClosed = true;
    {
        const CFileSizeLimit limit(100);
        bSaved = pDoc->Save();
        bClosed = pDoc->SaveModified();
    }
    EXPECT_FALSE(bSaved);
    EXPECT_FALSE(bClosed) << "a failed save on close keeps the profile open";
    ASSERT_EQ(prompts.asked.size(), 3u);
    EXPECT_EQ(prompts.asked[0].rfind("Failed to save document.", 0), 0u);
    EXPECT_EQ(prompts.asked[1], kChangedPrompt);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(pDoc->m_strSavedText, savedText);
    EXPECT_EQ(pDoc->m_strFilePath, filePath);
    EXPECT_TRUE(prompts.status.empty());
}

TEST_F(SaveCommand, SaveBeforeTheViewTookTheTextOverDoesNotDoubleCarriageReturns)
{
    const std::string path = folder.Path("p.ev");
    WriteBytes(path, "a\r\nb\n");
    Open(path);
    pView->mode = MODE_NONE;
    ASSERT_TRUE(pDoc->Save());
    EXPECT_EQ(ReadBytes(path), "a\r\nb\r\n");
}

}  // namespace
