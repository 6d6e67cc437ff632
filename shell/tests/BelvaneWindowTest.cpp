// The Belvane window under the display: a profile opens coloured from its tags and a check compile.

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "codeeditor/ColorEditEvents.h"
#include "shell/BelvaneDoc.h"
#include "shell/BelvaneDocManager.h"
#include "shell/MainFrame.h"
#include "shell/ProfileCodeView.h"
#include "shell/ShellPrompts.h"

namespace {

struct BelvaneWindowFixture : testing::Test {
    CTempFolder folder;
    CScriptedPrompts prompts;
    std::filesystem::path oldFolder = std::filesystem::current_path();
    wxDocManager* pManager = new CBelvaneDocManager(std::string());
    CMainFrame* pFrame = nullptr;

    BelvaneWindowFixture()
    {
        SetShellPrompts(&prompts);
        pFrame = new CMainFrame(pManager);
        wxTheApp->SetTopWindow(pFrame);
        pFrame->Show();
    }
    ~BelvaneWindowFixture() override
    {
        pManager->CloseDocuments(true);
        // Gone before its manager, so that no later key reaches its menus.
        pFrame->Hide();
        pFrame->Destroy();
        wxTheApp->ProcessIdle();
        wxTheApp->SetTopWindow(nullptr);
        delete pManager;
        SetShellPrompts(nullptr);
        std::filesystem::current_path(oldFolder);
    }

    CProfileCodeView* Open(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder.Path(name);
        WriteBytes(path, bytes);
        if (!pManager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT)) {
            return nullptr;
        }
        return dynamic_cast<CProfileCodeView*>(pManager->GetCurrentView());
    }

    // Sends a menu command to the main window, as choosing it does.
    void Command(int nId)
    {
        wxCommandEvent command(wxEVT_MENU, nId);
        command.SetEventObject(pFrame);
        pFrame->ProcessWindowEvent(command);
    }

    // Whether the framework enables a command of the main window now.
    bool IsEnabled(int nId)
    {
        wxUpdateUIEvent update(nId);
        update.SetEventObject(pFrame);
        pFrame->ProcessWindowEvent(update);
        return update.GetSetEnabled() && update.GetEnabled();
    }

    void Type(CColorEdit& edit, wchar_t c)
    {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = c;
        event.m_uniChar = c;
        event.SetEventObject(&edit);
        edit.GetEventHandler()->ProcessEvent(event);
    }

    TextColorQuery Ask(CProfileCodeView& view, int nPos)
    {
        TextColorQuery query;
        query.nPos = nPos;
        CTextColorEvent event(UWM_GET_TEXT_COLOR, 1002, &query);
        view.GetDialog()->GetEventHandler()->ProcessEvent(event);
        return query;
    }
};

using BelvaneWindow = BelvaneWindowFixture;

TEST_F(BelvaneWindow, NamesAreColouredFromTheCheckCompileAndTypingRecolours)
{
    const std::string text = "M { 1 }\r\nL:\r\n#S 0 M + L #.\r\n";
    CProfileCodeView* const pView = Open("p.ev", text);
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = pView->GetDialog()->GetEdit();
    const std::string shown = edit.GetText();
    ASSERT_EQ(shown, "M { 1 }\nL:\n#S 0 M + L #.\n");
    EXPECT_FALSE(edit.CanUndo()) << "loading is not undoable";

    const int nMacroUse = static_cast<int>(shown.find("M +"));
    const int nReferenceUse = static_cast<int>(shown.find("L #"));
    EXPECT_EQ(Ask(*pView, nMacroUse).crText, MakeColorRef(30, 30, 30));
    EXPECT_EQ(Ask(*pView, nReferenceUse).crText, MakeColorRef(0, 128, 128));
    EXPECT_EQ(Ask(*pView, 0).crText, MakeColorRef(30, 30, 30));

    edit.SetSelection(0, 0, false, false);
    edit.ReplaceSelection("@Q ", true, true);
    const TextColorQuery unknown = Ask(*pView, 0);
    EXPECT_EQ(unknown.crBack, MakeColorRef(255, 0, 0)) << "colours follow the keystroke";
    EXPECT_EQ(Ask(*pView, 1).crText, MakeColorRef(48, 48, 48)) << "a new name waits for the next check";
    prompts.answers = {ANSWER_NO};
}

TEST_F(BelvaneWindow, SaveWritesCrLfAndTheClosePromptGuardsChanges)
{
    CProfileCodeView* const pView = Open("p.ev", "A { 1 }\r\n");
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = pView->GetDialog()->GetEdit();
    auto* const pDoc = static_cast<CBelvaneDoc*>(pView->GetDocument());

    edit.SetSelection(edit.GetModel().GetTextLength(), edit.GetModel().GetTextLength(), false, false);
    edit.ReplaceSelection("B { 2 }\n", true, true);
    Command(wxID_SAVE);
    EXPECT_EQ(ReadBytes(folder.Path("p.ev")), "A { 1 }\r\nB { 2 }\r\n");

    edit.ReplaceSelection("C", true, true);
    prompts.answers = {ANSWER_CANCEL};
    EXPECT_FALSE(pManager->CloseDocument(pDoc));
    prompts.answers = {ANSWER_NO};
    EXPECT_TRUE(pManager->CloseDocument(pDoc));
    EXPECT_EQ(prompts.asked.size(), 2u) << "asked once per close";
    EXPECT_EQ(ReadBytes(folder.Path("p.ev")), "A { 1 }\r\nB { 2 }\r\n");
}

TEST_F(BelvaneWindow, ProfileThatDoesNotFitIsNotOpened)
{
    prompts.answers = {ANSWER_OK};
    EXPECT_EQ(Open("big.ev", std::string(300000, 'x')), nullptr);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(pManager->GetDocuments().empty());
}

TEST_F(BelvaneWindow, SaveAfterOpenFollowsTheTextAndTheTitleShowsIt)
{
    CProfileCodeView* const pView = Open("p.ev", "A { 1 }\r\n");
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = pView->GetDialog()->GetEdit();
    EXPECT_FALSE(IsEnabled(wxID_SAVE)) << "nothing to save after opening";
    EXPECT_EQ(pFrame->GetActiveChild()->GetTitle(), "p.ev");

    Type(edit, L'x');
    EXPECT_TRUE(IsEnabled(wxID_SAVE)) << "typing enables Save";
    EXPECT_EQ(pFrame->GetActiveChild()->GetTitle(), "p.ev*");
    edit.Undo();
    EXPECT_FALSE(IsEnabled(wxID_SAVE)) << "undone, the text is the file's again";
    EXPECT_EQ(pFrame->GetActiveChild()->GetTitle(), "p.ev");

    Type(edit, L'y');
    Command(wxID_SAVE);
    EXPECT_EQ(ReadBytes(folder.Path("p.ev")), "yA { 1 }\r\n");
    EXPECT_FALSE(IsEnabled(wxID_SAVE));
    EXPECT_EQ(pFrame->GetActiveChild()->GetTitle(), "p.ev");
    EXPECT_EQ(prompts.status.back(), "Файл сохранён");
    EXPECT_TRUE(pManager->CloseDocuments(false)) << "the close prompt agrees: nothing to ask";
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(BelvaneWindow, CtrlSOnTheKeyboardSavesWhatWasTyped)
{
    CProfileCodeView* const pView = Open("p.ev", "A { 1 }\r\n");
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = pView->GetDialog()->GetEdit();
    pFrame->Raise();
    wxUIActionSimulator simulator;
    simulator.MouseMove(edit.ClientToScreen(wxPoint(2, 2)));
    simulator.MouseClick();
    const auto runPending = [] {
        for (int i = 0; i < 20; ++i) {
            wxYield();
            wxMilliSleep(10);
        }
    };
    runPending();
    simulator.Char('z');
    runPending();
    ASSERT_EQ(std::string(edit.GetText()), "zA { 1 }\n");
    simulator.Char('s', wxMOD_CONTROL);
    runPending();
    EXPECT_EQ(ReadBytes(folder.Path("p.ev")), "zA { 1 }\r\n");
    EXPECT_EQ(std::string(edit.GetText()), "zA { 1 }\n") << "Ctrl+S types nothing";
}

}  // namespace
