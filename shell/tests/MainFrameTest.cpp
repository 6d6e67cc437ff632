// The Belvane main window: menus by state, find, the close prompt on Exit, recent files, About.

#include <algorithm>
#include <filesystem>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/filehistory.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "FrameFixture.h"
#include "shell/BelvaneDoc.h"
#include "shell/BelvaneDocManager.h"
#include "shell/MainFrame.h"
#include "shell/BelvaneView.h"
#include "shell/ShellCommands.h"
#include "shell/ShellPrompts.h"

namespace {

struct MainFrameFixture : FrameFixture {
    int nBeeps = 0;

    MainFrameFixture() : FrameFixture(true) { pFrame->SetBeeper([this] { ++nBeeps; }); }

    std::string Status() const { return pFrame->GetStatusBar()->GetStatusText(0).utf8_string(); }

    // Runs the event loop until done() holds; false after 10 s.
    template <typename Done>
    static bool PumpFor(Done done)
    {
        const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        while (!done()) {
            if (g_get_monotonic_time() > deadline) {
                return false;
            }
            g_main_context_iteration(nullptr, FALSE);
            wxTheApp->ProcessPendingEvents();
            wxMilliSleep(5);
        }
        return true;
    }
};

using MainFrame = MainFrameFixture;

TEST_F(MainFrame, StartsEmptyWithMenu128AndTheProfileCommandsOff)
{
    EXPECT_TRUE(pManager->GetDocuments().empty());
    wxMenuBar* const pMenus = pFrame->GetMenuBar();
    ASSERT_NE(pMenus, nullptr);
    EXPECT_EQ(pMenus->GetMenuCount(), 3u);
    EXPECT_EQ(pMenus->FindMenu("Edit"), wxNOT_FOUND);
    for (const int nId : {int(ID_EDIT_FIND), int(ID_EDIT_FIND_NEXT), int(ID_EDIT_COPY), int(ID_EDIT_PASTE),
                          int(ID_EDIT_UNDO), int(ID_PROGRAMMING)}) {
        EXPECT_FALSE(IsEnabled(nId)) << "command " << nId;
    }
    EXPECT_TRUE(IsEnabled(ID_FILE_NEW));
}

TEST_F(MainFrame, NewProfilesAreNumberedAndTheWindowCommandsStayOff)
{
    Command(ID_FILE_NEW);
    Command(ID_FILE_NEW);
    ASSERT_EQ(pManager->GetDocuments().size(), 2u);
    EXPECT_EQ(static_cast<wxDocument*>(pManager->GetDocuments()[0])->GetUserReadableName(), "Belvane1");
    EXPECT_EQ(static_cast<wxDocument*>(pManager->GetDocuments()[1])->GetUserReadableName(), "Belvane2");
    ASSERT_NE(pFrame->GetActiveChild(), nullptr);
    EXPECT_NE(pFrame->GetActiveChild()->GetMenuBar()->FindMenu("Edit"), wxNOT_FOUND) << "menu 129";
    for (const int nId : {int(ID_WINDOW_NEW), int(ID_WINDOW_CASCADE), int(ID_WINDOW_TILE_HORZ),
                          int(ID_WINDOW_ARRANGE), int(ID_FILE_PRINT), int(ID_FILE_PRINT_PREVIEW)}) {
        EXPECT_FALSE(IsEnabled(nId)) << "command " << nId;
    }
    EXPECT_TRUE(IsEnabled(ID_EDIT_FIND)) << "a new profile shows its code";
    EXPECT_TRUE(pManager->CloseDocuments(false)) << "untouched new profiles close without a question";
}

TEST_F(MainFrame, FindStartsFromASingleLineSelectionAndReportsMisses)
{
    CBelvaneView* const pView = Open("p.ev", "alpha\r\nbeta\r\nalpha\r\n");
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = *pView->GetColorEdit();

    Command(ID_EDIT_FIND_NEXT);
    EXPECT_EQ(nBeeps, 1) << "F3 before any search";
    Command(ID_EDIT_FIND_PREVIOUS);
    EXPECT_EQ(nBeeps, 2);

    edit.SetSelection(0, 8, false, false);
    Command(ID_EDIT_FIND);
    ASSERT_NE(pFrame->GetFindDialog(), nullptr);
    EXPECT_EQ(pFrame->GetFindDialog()->GetData()->GetFindString(), "") << "two lines are not a search text";
    EXPECT_TRUE(pFrame->GetFindDialog()->GetData()->GetFlags() & wxFR_DOWN);
    wxFindDialogEvent close(wxEVT_FIND_CLOSE, pFrame->GetFindDialog()->GetId());
    close.SetEventObject(pFrame->GetFindDialog());
    pFrame->ProcessWindowEvent(close);
    EXPECT_EQ(pFrame->GetFindDialog(), nullptr);

    edit.SetSelection(6, 10, false, false);
    Command(ID_EDIT_FIND);
    ASSERT_NE(pFrame->GetFindDialog(), nullptr);
    EXPECT_EQ(pFrame->GetFindDialog()->GetData()->GetFindString(), "beta");

    const auto search = [&](const wxString& text, int nFlags) {
        wxFindDialogEvent find(wxEVT_FIND, pFrame->GetFindDialog()->GetId());
        find.SetEventObject(pFrame->GetFindDialog());
        find.SetFindString(text);
        find.SetFlags(nFlags);
        pFrame->ProcessWindowEvent(find);
    };
    const auto selectionStart = [&] {
        return std::min(edit.GetModel().GetAnchorPos(), edit.GetModel().GetCaretPos());
    };
    edit.SetSelection(1, 1, false, false);
    search("alpha", wxFR_DOWN);
    EXPECT_EQ(edit.GetSelectedText(), "alpha");
    EXPECT_EQ(selectionStart(), 11) << "the next alpha";
    Command(ID_EDIT_FIND_NEXT);
    EXPECT_EQ(selectionStart(), 0) << "round to the first";
    Command(ID_EDIT_FIND_PREVIOUS);
    EXPECT_EQ(selectionStart(), 11) << "round back to the last";
    EXPECT_EQ(nBeeps, 2);

    search(wxString::FromUTF8("гамма"), wxFR_DOWN);
    EXPECT_EQ(nBeeps, 3);
    EXPECT_EQ(Status(), "Искомый текст не найден");

    EXPECT_TRUE(pManager->CloseDocuments(false));
    search("alpha", wxFR_DOWN);
    EXPECT_EQ(nBeeps, 4);
    EXPECT_EQ(Status(), "Невозможно выполнить поиск - нет открытых документов");
}

TEST_F(MainFrame, F3AndCtrlFOnTheKeyboard)
{
    CBelvaneView* const pView = Open("p.ev", "one\r\ntwo\r\n");
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = *pView->GetColorEdit();
    pFrame->Raise();
    wxUIActionSimulator simulator;
    simulator.MouseMove(edit.ClientToScreen(wxPoint(2, 2)));
    simulator.MouseClick();
    RunPending();
    simulator.KeyDown(WXK_F3);
    simulator.KeyUp(WXK_F3);
    RunPending();
    EXPECT_EQ(nBeeps, 1) << "F3 before any search beeps";
    edit.SetSelection(0, 5, false, false);
    simulator.Char('f', wxMOD_CONTROL);
    RunPending();
    ASSERT_NE(pFrame->GetFindDialog(), nullptr) << "Ctrl+F opens the find dialog";
    EXPECT_EQ(pFrame->GetFindDialog()->GetData()->GetFindString(), "");
}

TEST_F(MainFrame, ExitAsksForEveryChangedProfileAndCancelKeepsTheProgram)
{
    CBelvaneView* const pFirst = Open("a.ev", "A { 1 }\r\n");
    CBelvaneView* const pSecond = Open("b.ev", "B { 2 }\r\n");
    ASSERT_TRUE(pFirst && pSecond);
    pFirst->GetColorEdit()->ReplaceSelection("x", true, true);
    pSecond->GetColorEdit()->ReplaceSelection("y", true, true);

    prompts.answers = {ANSWER_NO, ANSWER_CANCEL};
    Command(ID_APP_EXIT);
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_FALSE(wxPendingDelete.Member(pFrame)) << "Cancel keeps the program";
    ASSERT_EQ(pManager->GetDocuments().size(), 1u);

    prompts.answers = {ANSWER_YES};
    pFrame->Close();
    EXPECT_EQ(prompts.asked.size(), 3u);
    EXPECT_TRUE(wxPendingDelete.Member(pFrame)) << "closing the main window ends the program";
    EXPECT_EQ(ReadBytes(folder.Path("a.ev")), "A { 1 }\r\n");
    EXPECT_EQ(ReadBytes(folder.Path("b.ev")), "yB { 2 }\r\n");
}

// The close box handled while other work runs the event loop (the form does so while it waits
// for the web engine): the documents stay until that work is done, then the close goes on.
TEST_F(MainFrame, ACloseInsideANestedLoopWaitsForTheMainLoop)
{
    CBelvaneView* const pChanged = Open("a.ev", "A { 1 }\r\n");
    ASSERT_NE(pChanged, nullptr);
    ASSERT_TRUE(PumpFor([&] { return pChanged->GetDialog()->GetMode() == MODE_CODE; })) << "the editor is chosen";
    pChanged->GetColorEdit()->ReplaceSelection("x", true, true);
    struct Nested {
        CMainFrame* pFrame;
        CBelvaneDocManager* pManager;
        bool bInnerRan = false;
        bool bClosedInside = false;
        bool bOuterDone = false;
    } nested{pFrame, pManager};
    g_idle_add(
        +[](gpointer data) -> gboolean {
            auto* const n = static_cast<Nested*>(data);
            g_idle_add(
                +[](gpointer inner) -> gboolean {
                    auto* const m = static_cast<Nested*>(inner);
                    m->pFrame->Close();
                    m->bInnerRan = true;
                    return FALSE;
                },
                n);
            const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
            while (!n->bInnerRan && g_get_monotonic_time() < deadline) {
                g_main_context_iteration(nullptr, TRUE);
            }
            n->bClosedInside = wxPendingDelete.Member(n->pFrame) || n->pManager->GetDocuments().empty();
            n->bOuterDone = true;
            return FALSE;
        },
        &nested);
    ASSERT_TRUE(PumpFor([&] { return nested.bOuterDone; }));
    ASSERT_TRUE(nested.bInnerRan);
    EXPECT_FALSE(nested.bClosedInside);
    EXPECT_TRUE(prompts.asked.empty()) << "nothing asked inside the nested loop";

    prompts.answers = {ANSWER_NO};
    ASSERT_TRUE(PumpFor([&] { return wxPendingDelete.Member(pFrame); })) << "the close goes on afterwards";
    EXPECT_EQ(prompts.asked.size(), 1u) << "and asks about the changed profile";
    EXPECT_EQ(ReadBytes(folder.Path("a.ev")), "A { 1 }\r\n");
}

TEST_F(MainFrame, RecentFilesKeepFourAndSurviveARestart)
{
    for (const char* name : {"1.ev", "2.ev", "3.ev", "4.ev", "5.ev"}) {
        ASSERT_NE(Open(name, "A { 1 }\r\n"), nullptr);
    }
    wxFileHistory* const pHistory = pManager->GetFileHistory();
    ASSERT_EQ(pHistory->GetCount(), 4u);
    EXPECT_EQ(pHistory->GetHistoryFile(0), folder.Path("5.ev"));
    ASSERT_TRUE(pManager->SaveHistory());

    CBelvaneDocManager restarted(folder.Path("config/Belvane.conf"));
    ASSERT_EQ(restarted.GetFileHistory()->GetCount(), 4u);
    EXPECT_EQ(restarted.GetFileHistory()->GetHistoryFile(0), folder.Path("5.ev"));
    EXPECT_EQ(restarted.GetFileHistory()->GetHistoryFile(3), folder.Path("2.ev"));
}

TEST_F(MainFrame, AboutShowsTheVersionAndDroppedFilesOpen)
{
    std::string title;
    std::string texts;
    wxTheApp->CallAfter([&] {
        for (wxWindow* pTop : wxTopLevelWindows) {
            auto* const pDialog = wxDynamicCast(pTop, wxDialog);
            if (pDialog && pDialog->IsModal()) {
                title = pDialog->GetTitle().utf8_string();
                for (wxWindow* pChild : pDialog->GetChildren()) {
                    if (auto* const pText = wxDynamicCast(pChild, wxStaticText)) {
                        texts += pText->GetLabel().utf8_string();
                    }
                }
                pDialog->EndModal(wxID_OK);
            }
        }
    });
    Command(ID_APP_ABOUT);
    EXPECT_EQ(title, "About Belvane");
    EXPECT_EQ(texts, "Belvane Version 1.0.0.7");

    WriteBytes(folder.Path("d.ev"), "D { 4 }\r\n");
    // The event owns its list of names.
    auto* const pFiles = new wxString[1]{wxString::FromUTF8(folder.Path("d.ev"))};
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, pFiles);
    pFrame->ProcessWindowEvent(drop);
    ASSERT_EQ(pManager->GetDocuments().size(), 1u);
    EXPECT_EQ(static_cast<CBelvaneDoc*>(pManager->GetDocuments()[0])->m_strFilePath, folder.Path("d.ev"));
}

}  // namespace
