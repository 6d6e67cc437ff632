// The profile document with a stand-in view: reading, writing, the close prompt and Save.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

// The prompts object records each question as one whole string, and the tests compare against
// these exact texts, so any change to the document's wording must be made here too. kChangedPrompt
// and kFormClosePrompt name the file, so they match only profiles opened as p.ev.
const std::string kChangedPrompt = "Файл \"p.ev\" был изменён.\r\n\r\nСохранить изменения?";
const std::string kFormSavePrompt = "Файл не может быть сохранён, так как форма содержит недопустимые символы.";
const std::string kFormClosePrompt =
    "Файл \"p.ev\" не может быть сохранён, так как форма содержит недопустимые символы.\r\n\r\n"
    "Закрыть файл без сохранения изменений?";

// The base library, which the document classes need, without a display.
class CWxBase final : public testing::Environment {
public:
    // The base library is set up once, before any fixture builds a document manager, and torn down
    // after the last test.
    void SetUp() override { wxInitialize(); }
    void TearDown() override { wxUninitialize(); }
};

// Registering during static initialisation makes googletest run the environment around every test;
// googletest takes ownership of the pointer, and the variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const g_pWxBase = testing::AddGlobalTestEnvironment(new CWxBase);

// Plays the later profile view: a mode, an editor text and a form that may refuse.
class CStandInView final : public wxView, public IProfileView {
public:
    // These three answer from public fields, so a test steers the document by setting mode,
    // editorText and formTextToWrite before it calls SaveModified, IsModified or a command.
    ViewMode GetMode() const override { return mode; }
    std::string GetCodeEditorText() const override { return editorText; }
    std::optional<std::string> GetFormTextToWrite() const override { return formTextToWrite; }
    // Counts the call and runs the test's hook first. On APPLY_DONE it puts formText into the
    // document's m_strText, as a form that accepted its values hands them back. Any other answer
    // leaves the document text as it was.
    ApplyAnswer ApplyForm() override
    {
        ++nApplyCalls;
        if (onApply) {
            // The hook runs before the answer takes effect, so a command issued inside it meets
            // the document in the middle of an apply.
            onApply();
        }
        if (answer == APPLY_DONE) {
            static_cast<CBelvaneDoc*>(GetDocument())->m_strText = formText;
        }
        return answer;
    }
    void OnDraw(wxDC*) override {}
    // Counted so a test can check that the profile is brought to the front before it is asked
    // about.
    void BringToFront() override { ++nFronts; }

    ViewMode mode = MODE_CODE;
    std::string editorText;
    std::string formText;
    // nullopt means the form does not yet know what it would write; the IsModified cases count
    // that as changed.
    std::optional<std::string> formTextToWrite;
    ApplyAnswer answer = APPLY_DONE;
    std::function<void()> onApply;  // runs inside the apply, as the event loop would
    int nApplyCalls = 0;
    int nFronts = 0;
};

// A document with one stand-in view under a document manager, which routes the File commands
// to it as it does from the menu; deleting the view deletes the document.
struct DocFixture : testing::Test {
    // Members are built in declaration order: the prompts exist before the constructor installs
    // them, and the current folder is saved before any Open changes it.
    CTempFolder folder;
    CScriptedPrompts prompts;
    std::filesystem::path oldFolder = std::filesystem::current_path();
    // The false skips the manager's Initialize step; the tests use only its document list and its
    // routing of commands and update events.
    wxDocManager* pManager = new wxDocManager(0, false);
    CBelvaneDoc* pDoc = new CBelvaneDoc;
    CStandInView* pView = new CStandInView;

    DocFixture()
    {
        // From here every question and status line the document produces goes into prompts and is
        // answered from prompts.answers.
        SetShellPrompts(&prompts);
        pView->SetDocument(pDoc);
        pManager->AddDocument(pDoc);
        // The manager sends File commands and update events to its current view, so this view must
        // be active before any Command or IsEnabled call.
        pManager->ActivateView(pView, true);
    }
    ~DocFixture() override
    {
        // Reverses the constructor. The view is deactivated and the document taken off the
        // manager's list before the view is deleted, because deleting the view also deletes the
        // document.
        pManager->ActivateView(pView, false);
        pManager->RemoveDocument(pDoc);
        delete pView;
        delete pManager;
        // Unhooked before the prompts member is destroyed. The folder is restored because opening
        // a profile makes its folder current.
        SetShellPrompts(nullptr);
        std::filesystem::current_path(oldFolder);
    }

    // Sends a File command as the menu does; true when the profile was saved.
    bool Command(int nId)
    {
        // Remembers the count so that only a status line added by this command can count as a
        // save. Without it, an earlier "Файл сохранён" would make a failed save look successful.
        const size_t nStatus = prompts.status.size();
        wxCommandEvent command(wxEVT_MENU, nId);
        // ProcessEvent is false when no handler took the command, and then every check after it
        // would mean nothing.
        EXPECT_TRUE(pManager->ProcessEvent(command)) << "the framework handles command " << nId;
        return prompts.status.size() > nStatus && prompts.status.back() == "Файл сохранён";
    }

    // Whether the framework enables the command now.
    bool IsEnabled(int nId)
    {
        wxUpdateUIEvent update(nId);
        pManager->ProcessEvent(update);
        // GetSetEnabled is false when no handler answered the update, so an unhandled command
        // counts as disabled.
        return update.GetSetEnabled() && update.GetEnabled();
    }

    void Open(const std::string& path)
    {
        // Opens through the document itself rather than the manager, so the fixture's one view
        // stays attached to it.
        ASSERT_TRUE(pDoc->OnOpenDocument(wxString::FromUTF8(path)));
        // Gives the editor text the document just loaded, passed through RemoveControlChars, as a
        // view taking the text over would; an untouched profile then compares equal to its saved
        // text.
        pView->editorText = RemoveControlChars(pDoc->m_strText);
    }
};

using DocumentFile = DocFixture;
using ClosePrompt = DocFixture;
using SaveCommand = DocFixture;

TEST_F(DocumentFile, ReadsBytesExactlyAndMakesTheFolderCurrent)
{
    const std::string path = folder.Path("p.ev");
    // CRLF line ends and two high bytes must come back unchanged, with no decoding and no line-end
    // conversion on read.
    WriteBytes(path, "a\r\nb\r\n\xC0\xFF");
    Open(path);
    EXPECT_EQ(pDoc->m_strText, "a\r\nb\r\n\xC0\xFF");
    EXPECT_EQ(pDoc->m_strSavedText, pDoc->m_strText);
    // The stored path is the canonical one, with links and relative parts resolved.
    EXPECT_EQ(pDoc->m_strFilePath, std::filesystem::canonical(path).string());
    // Opening a profile makes its folder the current one.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder.Root()));
}

TEST_F(DocumentFile, CrLfRoundTripAndTheFiveBytesOfTwoLines)
{
    struct Case {
        const char* name;
        std::string editorText;
        std::string disk;
    };
    // Every LF gains a CR on save. "a\nb" becomes the five bytes a, CR, LF, b, and an empty editor
    // writes a zero-byte file.
    const std::vector<Case> cases = {
        {"lines a and b", "a\nb", "a\r\nb"},
        {"trailing line end", "x\n", "x\r\n"},
        {"empty text saves an empty file", "", ""},
    };
    const std::string path = folder.Path("p.ev");
    for (const Case& c : cases) {
        // Each case starts from the same "old\r\n" file, so its text differs from the saved text
        // and the save really writes.
        WriteBytes(path, "old\r\n");
        Open(path);
        pView->editorText = c.editorText;
        ASSERT_TRUE(Command(wxID_SAVE)) << c.name;
        EXPECT_EQ(ReadBytes(path), c.disk) << c.name;
        // After a save, the saved text is the disk form with its CRs, not the editor's LF-only
        // text.
        EXPECT_EQ(pDoc->m_strSavedText, c.disk) << c.name;
        // Reopening shows the written bytes read back identically.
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
        // One OK answers the single refusal message.
        prompts.answers = {ANSWER_OK};
        EXPECT_FALSE(pDoc->OnOpenDocument(wxString::FromUTF8(path))) << c.name;
        ASSERT_EQ(prompts.asked.size(), 1u) << c.name;
        EXPECT_NE(prompts.asked[0].find("Файл не может быть открыт"), std::string::npos) << c.name;
        // A refused open leaves the document without text or a path.
        EXPECT_TRUE(pDoc->m_strText.empty()) << c.name;
        EXPECT_TRUE(pDoc->m_strFilePath.empty()) << c.name;
        // The refused file on disk is left byte for byte as it was.
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
        prompts.asked.clear();
    }
}

TEST_F(DocumentFile, CrLfProfileThatFitsWithoutItsCrsOpens)
{
    std::string bytes;
    // Appends 9-byte lines until the length reaches COLOREDIT_MAX_TEXT, so the file ends between
    // the limit and the limit plus 8 bytes. Without its CRs it is 8/9 of that, under the limit, so
    // the test shows the limit is applied to the text without CRs.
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
    // Neither code mode, which compares the editor text, nor MODE_NONE, which is before the view
    // takes the text over, may treat a difference of CRs alone as a change.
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
    // Cancel keeps the profile open and unsaved, No closes it without writing, and Yes writes
    // "new\ntext" with its LF turned into CRLF.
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
        // Cleared each round so the check sees only this close's question.
        prompts.asked.clear();
        prompts.answers = {c.answer};
        EXPECT_EQ(pDoc->SaveModified(), c.bCloses) << c.name;
        EXPECT_EQ(prompts.asked, std::vector<std::string>{kChangedPrompt}) << c.name;
        EXPECT_GT(pView->nFronts, 0) << "the profile is shown before it is asked about";
        EXPECT_EQ(ReadBytes(path), c.disk) << c.name;
        // The close-time save flag is off again after every answer.
        EXPECT_FALSE(pDoc->m_bSavingOnClose) << c.name;
    }
}

TEST_F(ClosePrompt, FormThatRefusesCorrectionAsksWhetherToCloseWithoutSaving)
{
    const std::string path = folder.Path("p.ev");
    WriteBytes(path, "old");
    Open(path);
    pView->mode = MODE_FORM;
    pView->answer = APPLY_DECLINED;
    // The question asks whether to close without saving. No keeps the profile open, Yes closes it,
    // and neither writes the file.
    prompts.answers = {ANSWER_NO, ANSWER_YES};
    EXPECT_FALSE(pDoc->SaveModified());
    EXPECT_TRUE(pDoc->SaveModified());
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{kFormClosePrompt, kFormClosePrompt}));
    EXPECT_EQ(ReadBytes(path), "old");
}

// Values the form did not give for a reason other than forbidden characters are never reported as
// forbidden characters; work asked for inside a save or a close does not start.
TEST_F(SaveCommand, EachReasonTheFormGivesNothingIsToldAsItIs)
{
    const std::string path = folder.Path("p.ev");
    WriteBytes(path, "old");
    Open(path);
    pView->mode = MODE_FORM;
    struct Case {
        ApplyAnswer answer;
        std::vector<std::string> saveAsked;
        std::string status;
        std::string closeAsked;  // empty: the close asks nothing and does not happen
    };
    const std::string notAnsweringClose =
        "Страница формы файла \"p.ev\" не отвечает, и её значения не записаны.\r\n\r\n"
        "Закрыть файл без сохранения изменений?\r\n\r\n(Сохранить профиль можно из его кода: Ctrl+M.)";
    for (const Case& c : std::vector<Case>{
             {APPLY_NOT_ANSWERING,
              {"Файл не сохранён: страница формы не отвечает, и её значения не записаны.\r\n\r\n"
               "Перейдите к коду профиля (Ctrl+M) и сохраните его оттуда."},
              "Файл не сохранён: страница формы не отвечает",
              notAnsweringClose},
             {APPLY_FAILED, {}, "Файл не сохранён",
              "Значения формы файла \"p.ev\" не записаны.\r\n\r\nЗакрыть файл без сохранения изменений?"},
             {APPLY_BUSY, {}, "Файл не сохранён", ""}}) {
        pView->answer = c.answer;
        prompts.asked.clear();
        // OK answers the not-answering save message. In the other two cases nothing is asked and
        // the answer goes unused.
        prompts.answers = {ANSWER_OK};
        EXPECT_FALSE(Command(wxID_SAVE));
        EXPECT_EQ(prompts.asked, c.saveAsked) << c.answer;
        EXPECT_EQ(prompts.status.back(), c.status) << c.answer;
        prompts.asked.clear();
        // No to the close question keeps the profile open. With APPLY_BUSY no question comes and
        // SaveModified still returns false.
        prompts.answers = {ANSWER_NO};
        EXPECT_FALSE(pDoc->SaveModified()) << c.answer;
        EXPECT_EQ(prompts.asked, c.closeAsked.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.closeAsked})
            << c.answer;
        EXPECT_EQ(ReadBytes(path), "old");
    }

    // A second save, or a close, asked for while the form is being applied for a save.
    pView->answer = APPLY_DONE;
    // From here the form accepts its values and writes "new".
    pView->formText = "new";
    int nInside = 0;
    // The counter lets only the outermost apply issue the nested save and close. nInside staying
    // at 1 shows that the nested save never reached ApplyForm.
    pView->onApply = [&] {
        if (nInside++ == 0) {
            EXPECT_FALSE(Command(wxID_SAVE));
            EXPECT_FALSE(pDoc->SaveModified()) << "the profile stays open under the save";
        }
    };
    prompts.asked.clear();
    // The outer save still finishes, asks nothing and writes the form's text.
    EXPECT_TRUE(Command(wxID_SAVE));
    EXPECT_EQ(nInside, 1) << "only the first save applied the form";
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(ReadBytes(path), "new");
}

TEST_F(ClosePrompt, NewProfileWithTheFileNamePromptCancelledStaysOpen)
{
    // A new document with no file: Yes to the changed prompt leads on to the name prompt.
    pView->editorText = "X { 1 }";
    prompts.answers = {ANSWER_YES};
    // With no save path scripted yet, the name prompt gives no file. The save fails, the profile
    // stays open, and the status line says it was not saved.
    EXPECT_FALSE(pDoc->SaveModified());
    EXPECT_EQ(prompts.nPathPrompts, 1);
    EXPECT_EQ(prompts.status, std::vector<std::string>{"Файл не сохранён"});

    prompts.answers = {ANSWER_YES};
    // With a path scripted, the same close saves there and takes that path as the document's file.
    prompts.savePath = folder.Path("named.ev");
    EXPECT_TRUE(pDoc->SaveModified());
    EXPECT_EQ(ReadBytes(prompts.savePath), "X { 1 }");
    EXPECT_EQ(pDoc->m_strFilePath, prompts.savePath);
}

TEST_F(ClosePrompt, WithoutAViewTheDocumentNeitherClosesNorSaves)
{
    // This document was never attached to a view. Closing it and saving it both fail without a
    // question and without creating the file.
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
    pView->answer = APPLY_DECLINED;

    prompts.answers = {ANSWER_OK};
    EXPECT_FALSE(Command(wxID_SAVE));
    // The refusal is reported once, although the command passes through both the manager and the
    // document.
    EXPECT_EQ(prompts.asked, std::vector<std::string>{kFormSavePrompt}) << "reported once";

    prompts.answers = {ANSWER_OK};
    prompts.savePath = other;
    // Save As asks for the name first and only then meets the form's refusal, so other.ev is not
    // written either.
    EXPECT_FALSE(Command(wxID_SAVEAS));
    EXPECT_EQ(prompts.nPathPrompts, 1) << "the name is asked before the form is checked";

    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(ReadBytes(other), "other");
    // Failed saves leave the saved text and the path as they were.
    EXPECT_EQ(pDoc->m_strSavedText, savedText);
    EXPECT_EQ(pDoc->m_strFilePath, filePath);
    EXPECT_EQ(prompts.status, std::vector<std::string>(2, "Файл не сохранён: форма содержит недопустимые символы"))
        << "the status line tells what happened";
}

TEST_F(SaveCommand, FormThatAcceptsWritesItsValues)
{
    const std::string path = folder.Path("p.ev");
    WriteBytes(path, "A { 1 }");
    Open(path);
    pView->mode = MODE_FORM;
    pView->formText = "A { 2 }\n";
    ASSERT_TRUE(Command(wxID_SAVE));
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
    // OK for the first save's error, Yes to the changed prompt, and OK for the error of the save
    // that Yes starts.
    prompts.answers = {ANSWER_OK, ANSWER_YES, ANSWER_OK};
    bool bSaved = true;
    bool bClosed = true;
    {
        // The 100 given to CFileSizeLimit is below the 5000 bytes of the new text, and the test
        // expects both saves inside this block to fail.
        const CFileSizeLimit limit(100);
        bSaved = Command(wxID_SAVE);
        // Also inside the limit, so the save started by the Yes answer fails too, and the close
        // returns false.
        bClosed = pDoc->SaveModified();
    }
    EXPECT_FALSE(bSaved);
    EXPECT_FALSE(bClosed) << "a failed save on close keeps the profile open";
    ASSERT_EQ(prompts.asked.size(), 3u);
    // rfind with a start position of 0 tests whether the string begins with the text.
    EXPECT_EQ(prompts.asked[0].rfind("Failed to save document.", 0), 0u);
    EXPECT_EQ(prompts.asked[1], kChangedPrompt);
    // The 200-byte old file survives a failed write untouched.
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(pDoc->m_strSavedText, savedText);
    EXPECT_EQ(pDoc->m_strFilePath, filePath);
    EXPECT_EQ(prompts.status, std::vector<std::string>(2, "Файл не сохранён"));
}

TEST_F(SaveCommand, SaveBeforeTheViewTookTheTextOverDoesNotDoubleCarriageReturns)
{
    const std::string path = folder.Path("p.ev");
    // Mixed line ends "a\r\nb\n" are saved from the document's own text in MODE_NONE. The existing
    // CR is kept and only the bare LF gains one, giving "a\r\nb\r\n".
    WriteBytes(path, "a\r\nb\n");
    Open(path);
    pView->mode = MODE_NONE;
    ASSERT_TRUE(Command(wxID_SAVE));
    EXPECT_EQ(ReadBytes(path), "a\r\nb\r\n");
}

TEST_F(SaveCommand, SaveIsEnabledExactlyWhenTheClosePromptWouldAsk)
{
    const std::string path = folder.Path("p.ev");
    WriteBytes(path, "a\r\nb\r\n");
    Open(path);
    struct Case {
        const char* name;
        ViewMode mode;
        std::string editorText;
        bool bModified;
        std::optional<std::string> formTextToWrite = std::nullopt;
    };
    // The cases run in order on one document opened from "a\r\nb\r\n". Code mode compares the
    // editor text and form mode compares formTextToWrite, where nullopt counts as changed; Save
    // must be enabled exactly when IsModified is true.
    const std::vector<Case> cases = {
        {"as opened", MODE_CODE, "a\nb\n", false},
        {"typed into", MODE_CODE, "a\nbx\n", true},
        {"typed and taken back", MODE_CODE, "a\nb\n", false},
        {"before the view took the text over", MODE_NONE, "", false},
        {"form: nothing changed", MODE_FORM, "", false, "a\nb\n"},
        {"form: a value changed", MODE_FORM, "", true, "a\nbx\n"},
        {"form: a value changed back", MODE_FORM, "", false, "a\nb\n"},
        {"form: what it would write is not known yet", MODE_FORM, "", true},
    };
    for (const Case& c : cases) {
        pView->mode = c.mode;
        pView->editorText = c.editorText;
        // Set in every case, so a form value from one case cannot carry into a code-mode case.
        pView->formTextToWrite = c.formTextToWrite;
        EXPECT_EQ(pDoc->IsModified(), c.bModified) << c.name;
        EXPECT_EQ(IsEnabled(wxID_SAVE), c.bModified) << c.name;
    }

    pView->mode = MODE_CODE;
    pView->editorText = "a\nbx\n";
    // After a real save the new text is the saved text, so Save turns off and the close asks
    // nothing.
    ASSERT_TRUE(Command(wxID_SAVE));
    EXPECT_EQ(ReadBytes(path), "a\r\nbx\r\n");
    EXPECT_FALSE(IsEnabled(wxID_SAVE)) << "saved";
    EXPECT_TRUE(pDoc->SaveModified()) << "and the close prompt agrees";
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(DocumentFile, PipesDevicesAndHugeFilesAreRefusedWithoutReading)
{
    const std::string fifo = folder.Path("pipe.ev");
    // Nobody opens this FIFO for writing, so reading it would block. The refusal has to come from
    // the file's type.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string huge = folder.Path("huge.ev");
    WriteBytes(huge, "");
    // 3ULL << 30 is three gibibytes. resize_file leaves the file sparse, so the refusal must come
    // from its size and not from reading it.
    std::filesystem::resize_file(huge, 3ULL << 30);  // sparse: no room taken on the disk
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    // The pipe and the device report their kind after the path. The three-gigabyte file is
    // reported against the 262144-character limit.
    const std::vector<Case> cases = {
        {"a pipe nobody writes to", fifo, "Failed to open document.\r\n\r\n" + fifo + ": not a regular file (a pipe)"},
        {"a device", "/dev/zero", "Failed to open document.\r\n\r\n/dev/zero: not a regular file (a device)"},
        {"a folder", folder.Root(), "not a regular file (a folder)"},
        {"three gigabytes", huge, "Файл не может быть открыт: профиль длиннее 262144 символов."},
    };
    for (const Case& c : cases) {
        prompts.asked.clear();
        prompts.answers = {ANSWER_OK};
        EXPECT_FALSE(pDoc->OnOpenDocument(wxString::FromUTF8(c.path))) << c.name;
        ASSERT_EQ(prompts.asked.size(), 1u) << c.name;
        EXPECT_NE(prompts.asked[0].find(c.message), std::string::npos) << c.name << ": " << prompts.asked[0];
        EXPECT_TRUE(pDoc->m_strFilePath.empty()) << c.name;
    }
}

}  // namespace
