// The Belvane main window: menus by state, find, the close prompt on Exit, recent files, About.

#include <algorithm>
#include <filesystem>
#include <string>

#include <glib.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/filehistory.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "Desktop.h"
#include "FrameFixture.h"
#include "shell/BelvaneDoc.h"
#include "shell/BelvaneDocManager.h"
#include "shell/MainFrame.h"
#include "shell/BelvaneView.h"
#include "shell/ShellCommands.h"
#include "shell/ShellPrompts.h"

namespace {

// The message box the program shows now, if any.
GtkWindow* OpenMessageBox()
{
    // gtk_window_list_toplevels returns a new list without references to the windows, so only the
    // list is freed. The loop keeps the last visible message dialog in list order, or nullptr if
    // there is none.
    GList* const pWindows = gtk_window_list_toplevels();
    GtkWindow* pBox = nullptr;
    for (GList* p = pWindows; p; p = p->next) {
        if (GTK_IS_MESSAGE_DIALOG(p->data) && gtk_widget_get_visible(GTK_WIDGET(p->data))) {
            pBox = GTK_WINDOW(p->data);
        }
    }
    g_list_free(pWindows);
    return pBox;
}

// Reads the dialog's primary and secondary texts. g_object_get returns copies, which are freed
// with g_free. The secondary text is added after a blank line only when it is non-empty, so "A"
// and "B" give "A\n\nB".
std::string MessageBoxText(GtkWindow* pBox)
{
    gchar* pText = nullptr;
    gchar* pSecondary = nullptr;
    g_object_get(pBox, "text", &pText, "secondary-text", &pSecondary, nullptr);
    std::string text = pText ? pText : "";
    if (pSecondary && *pSecondary) {
        text += "\n\n" + std::string(pSecondary);
    }
    g_free(pText);
    g_free(pSecondary);
    return text;
}

// SetBeeper replaces the program's beep with a counter, so tests can check how often a command
// failed audibly.
struct MainFrameFixture : FrameFixture {
    int nBeeps = 0;

    MainFrameFixture() : FrameFixture(true) { pFrame->SetBeeper([this] { ++nBeeps; }); }

    // Field 0 of the status bar, where the find messages appear.
    std::string Status() const { return pFrame->GetStatusBar()->GetStatusText(0).utf8_string(); }

    // The expected close question for a name that the caller has already quoted. This form uses
    // \r\n line ends, as recorded by the test prompts.
    static std::string Changed(const std::string& name)
    {
        return "Файл " + name + " был изменён.\r\n\r\nСохранить изменения?";
    }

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
    // The IDs are cast to int so the initializer list has a single element type.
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
    // New profiles are named in the order they were made: Belvane1, then Belvane2.
    EXPECT_EQ(static_cast<wxDocument*>(pManager->GetDocuments()[0])->GetUserReadableName(), "Belvane1");
    EXPECT_EQ(static_cast<wxDocument*>(pManager->GetDocuments()[1])->GetUserReadableName(), "Belvane2");
    ASSERT_NE(pFrame->GetActiveChild(), nullptr);
    // The Edit menu is on the active child frame's own menu bar, not on the main frame's.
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
    // The editor holds the text with bare line feeds ("alpha\nbeta\nalpha\n"): "alpha" spans 0–4,
    // "beta" 6–9 and the second "alpha" 11–15. The positions used below count in that text.
    CBelvaneView* const pView = Open("p.ev", "alpha\r\nbeta\r\nalpha\r\n");
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = *pView->GetColorEdit();

    // Find Next and Find Previous with no earlier search text each beep once.
    Command(ID_EDIT_FIND_NEXT);
    EXPECT_EQ(nBeeps, 1) << "F3 before any search";
    Command(ID_EDIT_FIND_PREVIOUS);
    EXPECT_EQ(nBeeps, 2);

    // 0–8 covers "alpha\nbe", which crosses a line end, so it cannot serve as search text.
    edit.SetSelection(0, 8, false, false);
    Command(ID_EDIT_FIND);
    ASSERT_NE(pFrame->GetFindDialog(), nullptr);
    EXPECT_EQ(pFrame->GetFindDialog()->GetData()->GetFindString(), "") << "two lines are not a search text";
    EXPECT_TRUE(pFrame->GetFindDialog()->GetData()->GetFlags() & wxFR_DOWN);
    // The close event the dialog itself would send. The frame must drop its dialog pointer on it.
    wxFindDialogEvent close(wxEVT_FIND_CLOSE, pFrame->GetFindDialog()->GetId());
    close.SetEventObject(pFrame->GetFindDialog());
    pFrame->ProcessWindowEvent(close);
    EXPECT_EQ(pFrame->GetFindDialog(), nullptr);

    // 6–10 selects exactly "beta".
    edit.SetSelection(6, 10, false, false);
    Command(ID_EDIT_FIND);
    ASSERT_NE(pFrame->GetFindDialog(), nullptr);
    EXPECT_EQ(pFrame->GetFindDialog()->GetData()->GetFindString(), "beta");

    // Sends the find event the dialog's Find button would send, with the given text and direction
    // flags.
    const auto search = [&](const wxString& text, int nFlags) {
        wxFindDialogEvent find(wxEVT_FIND, pFrame->GetFindDialog()->GetId());
        find.SetEventObject(pFrame->GetFindDialog());
        find.SetFindString(text);
        find.SetFlags(nFlags);
        pFrame->ProcessWindowEvent(find);
    };
    // A selection can be made with the caret before the anchor, so its start is the smaller of the
    // two.
    const auto selectionStart = [&] {
        return std::min(edit.GetModel().GetAnchorPos(), edit.GetModel().GetCaretPos());
    };
    // With the caret at 1, inside the first "alpha", a downward search finds the next one at 11,
    // not the one under the caret.
    edit.SetSelection(1, 1, false, false);
    search("alpha", wxFR_DOWN);
    EXPECT_EQ(edit.GetSelectedText(), "alpha");
    EXPECT_EQ(selectionStart(), 11) << "the next alpha";
    // No "alpha" lies below 11, so the search wraps to 0, and wrapping does not beep: nBeeps stays
    // 2.
    Command(ID_EDIT_FIND_NEXT);
    EXPECT_EQ(selectionStart(), 0) << "round to the first";
    Command(ID_EDIT_FIND_PREVIOUS);
    EXPECT_EQ(selectionStart(), 11) << "round back to the last";
    EXPECT_EQ(nBeeps, 2);

    // Text that is not there beeps and puts its message in the status bar.
    search(wxString::FromUTF8("гамма"), wxFR_DOWN);
    EXPECT_EQ(nBeeps, 3);
    EXPECT_EQ(Status(), "Искомый текст не найден");

    // With every document closed, a find still reaches the frame, beeps and reports a different
    // status message.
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
    // The click gives the editor keyboard focus, so the simulated keys go to it.
    ClickInto(edit);
    wxUIActionSimulator simulator;
    simulator.KeyDown(WXK_F3);
    simulator.KeyUp(WXK_F3);
    // Lets the simulated key events be dispatched before their effect is checked.
    RunPending();
    EXPECT_EQ(nBeeps, 1) << "F3 before any search beeps";
    // 0–5 is "one\nt", which spans two lines, so Ctrl+F opens the dialog with empty search text.
    edit.SetSelection(0, 5, false, false);
    simulator.Char('f', wxMOD_CONTROL);
    RunPending();
    ASSERT_NE(pFrame->GetFindDialog(), nullptr) << "Ctrl+F opens the find dialog";
    EXPECT_EQ(pFrame->GetFindDialog()->GetData()->GetFindString(), "");
}

// Exit asks about every changed profile, each over its own tab and by its name, before it closes
// any: Cancel keeps them all with their edits, also the one answered No before.
TEST_F(MainFrame, ExitAsksAboutEveryChangedProfileBeforeClosingAny)
{
    CBelvaneView* const pFirst = Open("a.ev", "A { 1 }\r\n");
    CBelvaneView* const pUnchanged = Open("u.ev", "U { 0 }\r\n");
    CBelvaneView* const pSecond = Open("b.ev", "B { 2 }\r\n");
    ASSERT_TRUE(pFirst && pUnchanged && pSecond);
    // Inserts at the caret, at 0, so the text becomes "xA { 1 }".
    pFirst->GetColorEdit()->ReplaceSelection("x", true, true);
    pSecond->GetColorEdit()->ReplaceSelection("y", true, true);
    std::vector<std::string> fronts;
    // Records which file's tab is in front each time a question is asked.
    prompts.onAsk = [&] { fronts.push_back(ActiveFileName()); };

    // a.ev is answered No and b.ev Cancel. u.ev is unchanged and is never asked about.
    prompts.answers = {ANSWER_NO, ANSWER_CANCEL};
    Command(ID_APP_EXIT);
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{Changed("\"a.ev\""), Changed("\"b.ev\"")}));
    EXPECT_EQ(fronts, (std::vector<std::string>{"a.ev", "b.ev"})) << "each question over its own tab";
    EXPECT_FALSE(wxPendingDelete.Member(pFrame)) << "Cancel keeps the program";
    ASSERT_EQ(pManager->GetDocuments().size(), 3u) << "and every profile";
    EXPECT_EQ(std::string(pFirst->GetColorEdit()->GetText()), "xA { 1 }\n") << "with its edits";
    // The No answer neither wrote a.ev to disk nor closed it, because Cancel came before anything
    // closed.
    EXPECT_EQ(ReadBytes(folder.Path("a.ev")), "A { 1 }\r\n");

    // The second round saves a.ev and discards b.ev, adding two questions to the earlier two.
    prompts.answers = {ANSWER_YES, ANSWER_NO};
    pFrame->Close();  // the window's close box
    EXPECT_EQ(prompts.asked.size(), 4u) << "asked again, unchanged profile not";
    EXPECT_TRUE(wxPendingDelete.Member(pFrame)) << "closing the main window ends the program";
    EXPECT_TRUE(pManager->GetDocuments().empty());
    // The saved text gets CR LF line ends on disk: "xA { 1 }\n" is written as "xA { 1 }\r\n".
    EXPECT_EQ(ReadBytes(folder.Path("a.ev")), "xA { 1 }\r\n");
    EXPECT_EQ(ReadBytes(folder.Path("b.ev")), "B { 2 }\r\n");
}

// Two open profiles of one name: the question says which folder it means.
TEST_F(MainFrame, ClosePromptNamesTheFolderWhenTwoProfilesShareAName)
{
    std::filesystem::create_directories(folder.Path("one"));
    std::filesystem::create_directories(folder.Path("two"));
    CBelvaneView* const pOne = Open("one/p.ev", "A { 1 }\r\n");
    CBelvaneView* const pTwo = Open("two/p.ev", "B { 2 }\r\n");
    ASSERT_TRUE(pOne && pTwo);
    pOne->GetColorEdit()->ReplaceSelection("x", true, true);
    prompts.answers = {ANSWER_CANCEL};
    Command(ID_APP_EXIT);
    EXPECT_EQ(prompts.asked,
              std::vector<std::string>{Changed("\"p.ev\" в папке \"" + folder.Path("one") + "\"")});

    // Closing the unchanged two/p.ev, at index 1, leaves one p.ev open, so the next question names
    // it alone.
    pManager->CloseDocument(static_cast<wxDocument*>(pManager->GetDocuments()[1]));
    prompts.answers = {ANSWER_CANCEL};
    Command(ID_FILE_CLOSE);
    EXPECT_EQ(prompts.asked.back(), Changed("\"p.ev\"")) << "alone, the name is enough";
    prompts.answers = {ANSWER_NO};
}

// A profile handed over by a later start while a close question is open waits for the answer:
// the program's own message box stays over the profile it names, and the new tab comes after.
TEST_F(MainFrame, AProfileHandedOverUnderAnOpenQuestionOpensAfterTheAnswer)
{
    const CWindowManager windowManager;
    ASSERT_TRUE(windowManager.IsRunning());
    CBelvaneView* const pFirst = Open("a.ev", "A { 1 }\r\n");
    CBelvaneView* const pSecond = Open("b.ev", "B { 2 }\r\n");
    ASSERT_TRUE(pFirst && pSecond);
    // Both views must reach MODE_CODE before the edits, so the edits go to the code editors.
    ASSERT_TRUE(PumpFor([&] {
        return pFirst->GetDialog()->GetMode() == MODE_CODE && pSecond->GetDialog()->GetMode() == MODE_CODE;
    })) << "the editors are chosen";
    pFirst->GetColorEdit()->ReplaceSelection("x", true, true);
    pSecond->GetColorEdit()->ReplaceSelection("y", true, true);
    WriteBytes(folder.Path("c.ev"), "C { 3 }\r\n");
    // With no test prompts set, the program shows real GTK message boxes. The fixture's prompts
    // are set back at the end.
    SetShellPrompts(nullptr);  // real message boxes

    // State shared with the timer callback. pTest gives the plain callback access to the fixture.
    struct Seen {
        MainFrameFixture* pTest;
        std::string strText;
        std::string strFront;
        std::string strFrontAtAnswer;
        size_t nDocsUnderBox = 0;
        bool bAnswered = false;
    } seen{this, {}, {}, {}, 0, false};
    // Runs inside the message box's loop: hands the profile over, looks, then presses Escape.
    const auto step = +[](gpointer data) -> gboolean {
        auto* const pSeen = static_cast<Seen*>(data);
        GtkWindow* const pBox = OpenMessageBox();
        if (!pBox) {
            return TRUE;
        }
        if (pSeen->strText.empty()) {
            pSeen->strText = MessageBoxText(pBox);
            pSeen->strFront = pSeen->pTest->ActiveFileName();
            pSeen->pTest->pFrame->OpenHandedOver({pSeen->pTest->folder.Path("c.ev")});
            return TRUE;
        }
        pSeen->nDocsUnderBox = pSeen->pTest->pManager->GetDocuments().size();
        pSeen->strFrontAtAnswer = pSeen->pTest->ActiveFileName();
        wxUIActionSimulator().Char(WXK_ESCAPE);
        pSeen->bAnswered = true;
        return FALSE;
    };
    // The timer fires inside the message box's modal loop, which Command(ID_APP_EXIT) enters and
    // leaves only once the box is answered.
    const guint source = g_timeout_add(300, step, &seen);
    Command(ID_APP_EXIT);
    // If the callback never finished, its source is still installed, and it would fire later with
    // a pointer to this test's stack, so it is removed.
    if (!seen.bAnswered) {
        g_source_remove(source);
    }
    ASSERT_TRUE(seen.bAnswered);
    // The real box shows \n\n where the test prompts record \r\n\r\n.
    EXPECT_EQ(seen.strText, "Файл \"a.ev\" был изменён.\n\nСохранить изменения?");
    EXPECT_EQ(seen.strFront, "a.ev") << "the box stands over the profile it asks about";
    EXPECT_EQ(seen.strFrontAtAnswer, "a.ev") << "and stays there until it is answered";
    EXPECT_EQ(seen.nDocsUnderBox, 2u) << "nothing opened under the box";

    EXPECT_FALSE(wxPendingDelete.Member(pFrame)) << "Escape cancelled the exit";
    // c.ev opens only after Escape, which makes three documents.
    ASSERT_TRUE(PumpFor([&] { return pManager->GetDocuments().size() == 3u; })) << "the profile opened afterwards";
    EXPECT_EQ(ActiveFileName(), "c.ev");
    EXPECT_EQ(std::string(pFirst->GetColorEdit()->GetText()), "xA { 1 }\n");
    EXPECT_EQ(std::string(pSecond->GetColorEdit()->GetText()), "yB { 2 }\n");
    SetShellPrompts(&prompts);
    // Two No answers for the two changed profiles, should a later close ask about them.
    prompts.answers = {ANSWER_NO, ANSWER_NO};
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
    // The outer idle callback schedules an inner one and then runs its own nested loop with
    // blocking iterations until the inner one has run or 5 s have passed. The inner callback
    // presses the close box from within that nested loop.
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
            // A close handled in the nested loop must neither schedule the frame's deletion nor
            // close any document.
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
    // Once the nested loop has returned, the main loop carries the close on. The one question
    // about a.ev is answered No, so the file on disk is left unchanged.
    ASSERT_TRUE(PumpFor([&] { return wxPendingDelete.Member(pFrame); })) << "the close goes on afterwards";
    EXPECT_EQ(prompts.asked.size(), 1u) << "and asks about the changed profile";
    EXPECT_EQ(ReadBytes(folder.Path("a.ev")), "A { 1 }\r\n");
}

TEST_F(MainFrame, RecentFilesKeepFourAndSurviveARestart)
{
    for (const char* name : {"1.ev", "2.ev", "3.ev", "4.ev", "5.ev"}) {
        ASSERT_NE(Open(name, "A { 1 }\r\n"), nullptr);
    }
    // Five profiles were opened, and the history keeps the four newest, newest first.
    wxFileHistory* const pHistory = pManager->GetFileHistory();
    ASSERT_EQ(pHistory->GetCount(), 4u);
    EXPECT_EQ(pHistory->GetHistoryFile(0), folder.Path("5.ev"));
    ASSERT_TRUE(pManager->SaveHistory());

    // A new manager reading the same settings file stands for a restart. Entry 0 is 5.ev, entry 3
    // is 2.ev, and 1.ev is gone.
    CBelvaneDocManager restarted(folder.Path("config/Belvane.conf"));
    ASSERT_EQ(restarted.GetFileHistory()->GetCount(), 4u);
    EXPECT_EQ(restarted.GetFileHistory()->GetHistoryFile(0), folder.Path("5.ev"));
    EXPECT_EQ(restarted.GetFileHistory()->GetHistoryFile(3), folder.Path("2.ev"));
}

// Recent files that cannot be saved (the settings folder is a file) are reported on stderr: no
// box waits for an answer at exit.
TEST_F(MainFrame, RecentFilesThatCannotBeSavedAreReportedOnStderrAndNothingAsks)
{
    // Counts every wx log record instead of showing it, so any message that could have become a
    // message box is seen.
    class CCountingLog final : public wxLog {
    public:
        int nMessages = 0;

    protected:
        void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++nMessages; }
    };
    // A regular file named "file" makes the settings folder path below impossible to create.
    WriteBytes(folder.Path("file"), "");
    const std::string settings = folder.Path("file/Local AppWizard-Generated Applications/Belvane.conf");
    auto* const pLog = new CCountingLog;
    // SetActiveTarget returns the previous target. That target is put back before pLog is deleted,
    // so wx never holds a pointer to the deleted log.
    wxLog* const pOldLog = wxLog::SetActiveTarget(pLog);
    {
        CBelvaneDocManager manager(settings);
        manager.GetFileHistory()->AddFileToHistory(folder.Path("p.ev"));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(manager.SaveHistory());
        const std::string error = testing::internal::GetCapturedStderr();
        // rfind(..., 0) == 0 means the output starts with this prefix. The system's reason follows
        // it.
        EXPECT_EQ(error.rfind("belvane: the recent files were not saved to " + settings + ": ", 0), 0u) << error;
    }
    wxLog::SetActiveTarget(pOldLog);
    EXPECT_EQ(pLog->nMessages, 0) << "nothing for a message box";
    delete pLog;
}

TEST_F(MainFrame, AboutShowsTheVersionAndDroppedFilesOpen)
{
    std::string title;
    std::string texts;
    // CallAfter runs once the modal About dialog's loop processes pending calls. It takes the
    // title and joins every static text in child order, then ends the dialog with wxID_OK so that
    // Command returns.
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
    // Dropping a file on the frame opens it as a document that stores the dropped path.
    pFrame->ProcessWindowEvent(drop);
    ASSERT_EQ(pManager->GetDocuments().size(), 1u);
    EXPECT_EQ(static_cast<CBelvaneDoc*>(pManager->GetDocuments()[0])->m_strFilePath, folder.Path("d.ev"));
}

}  // namespace
