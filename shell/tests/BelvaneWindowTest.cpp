// The Belvane window under the display: a profile opens coloured from its tags and a check compile.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/uiaction.h>
#include <wx/webview.h>
#include <wx/wx.h>

#include "ChildProcess.h"
#include "FormPage.h"
#include "FrameFixture.h"
#include "MessageBoxProbe.h"
#include "codeeditor/ColorEditEvents.h"
#include "codeeditor/EditCommands.h"
#include "compiler/Compile.h"
#include "shell/BelvaneDoc.h"
#include "form/FormCommands.h"
#include "shell/BelvaneDocManager.h"
#include "shell/BelvaneView.h"
#include "shell/MainFrame.h"
#include "shell/ShellCommands.h"
#include "shell/ShellPrompts.h"

namespace {

// Adds to FrameFixture helpers that drive one profile view: typing into the edit, waiting for the
// view's chosen editor, and asking the code editor for colours.
struct BelvaneWindowFixture : FrameFixture {
    void Type(CColorEdit& edit, wchar_t c)
    {
        // A character event with both the key code and the Unicode character set, sent straight to
        // the edit's handler. It needs neither focus nor the event loop, unlike
        // wxUIActionSimulator.
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = c;
        event.m_uniChar = c;
        event.SetEventObject(&edit);
        edit.GetEventHandler()->ProcessEvent(event);
    }

    // Until the view has chosen its first editor.
    static bool WaitChosen(CBelvaneView& view)
    {
        // A view starts in MODE_NONE and picks its first editor later. PumpUntil runs events until
        // the condition holds and reports whether it did.
        return PumpUntil([&] { return view.GetDialog()->GetMode() != MODE_NONE; });
    }
    // Until the form shows its page filled and takes input.
    static bool WaitForm(CBelvaneView& view)
    {
        CFormEditorDialog& form = view.GetDialog()->GetFormEditor();
        // All five must hold: form mode, the page loaded, its values filled, the form enabled and
        // a known URL. A test that acts earlier can race the page.
        return PumpUntil([&] {
            return view.GetDialog()->GetMode() == MODE_FORM && form.IsPageLoaded() && form.IsFormFilled() &&
                   form.IsEnabled() && !form.GetCurrentUrl().empty();
        });
    }

    // Fills a TextColorQuery for one text position by sending the colour request event to the code
    // editor's handler, which writes the colours into the query.
    TextColorQuery Ask(CBelvaneView& view, int nPos)
    {
        TextColorQuery query;
        query.nPos = nPos;
        CTextColorEvent event(UWM_GET_TEXT_COLOR, 1002, &query);
        view.GetCodeEditor().GetEventHandler()->ProcessEvent(event);
        return query;
    }
};

using BelvaneWindow = BelvaneWindowFixture;

TEST_F(BelvaneWindow, NamesAreColouredFromTheCheckCompileAndTypingRecolours)
{
    // Defines macro M and label L, then uses both on one line. The editor must show the text
    // without CRs, and loading must leave no undo step.
    const std::string text = "M { 1 }\r\nL:\r\n#S 0 M + L #.\r\n";
    CBelvaneView* const pView = Open("p.ev", text);
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    const std::string shown = edit.GetText();
    ASSERT_EQ(shown, "M { 1 }\nL:\n#S 0 M + L #.\n");
    EXPECT_FALSE(edit.CanUndo()) << "loading is not undoable";

    // The positions are offsets into the editor's CR-free text, which is what the colour query
    // takes.
    const int nMacroUse = static_cast<int>(shown.find("M +"));
    const int nReferenceUse = static_cast<int>(shown.find("L #"));
    EXPECT_EQ(Ask(*pView, nMacroUse).crText, MakeColorRef(30, 30, 30));
    EXPECT_EQ(Ask(*pView, nReferenceUse).crText, MakeColorRef(0, 128, 128));
    // Position 0 is M's definition, coloured like its use.
    EXPECT_EQ(Ask(*pView, 0).crText, MakeColorRef(30, 30, 30));

    edit.SetSelection(0, 0, false, false);
    // Inserting "@Q " at the start recolours position 0 at once. The new name Q at position 1
    // keeps a waiting colour until the next check compile knows it.
    edit.ReplaceSelection("@Q ", true, true);
    const TextColorQuery unknown = Ask(*pView, 0);
    EXPECT_EQ(unknown.crBack, MakeColorRef(255, 0, 0)) << "colours follow the keystroke";
    EXPECT_EQ(Ask(*pView, 1).crText, MakeColorRef(48, 48, 48)) << "a new name waits for the next check";
    // A No for the changed-profile prompt that the unsaved edit can still raise when the test
    // ends.
    prompts.answers = {ANSWER_NO};
}

TEST_F(BelvaneWindow, SaveWritesCrLfAndTheClosePromptGuardsChanges)
{
    CBelvaneView* const pView = Open("p.ev", "A { 1 }\r\n");
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    auto* const pDoc = static_cast<CBelvaneDoc*>(pView->GetDocument());

    // Puts the caret at the end with nothing selected, so the insert appends.
    edit.SetSelection(edit.GetModel().GetTextLength(), edit.GetModel().GetTextLength(), false, false);
    edit.ReplaceSelection("B { 2 }\n", true, true);
    Command(wxID_SAVE);
    // The editor's LF lines are written as CRLF.
    EXPECT_EQ(ReadBytes(folder.Path("p.ev")), "A { 1 }\r\nB { 2 }\r\n");

    // Inserted at the caret left after "B { 2 }\n", so the profile differs from the disk again.
    edit.ReplaceSelection("C", true, true);
    prompts.answers = {ANSWER_CANCEL};
    EXPECT_FALSE(pManager->CloseDocument(pDoc));
    prompts.answers = {ANSWER_NO};
    EXPECT_TRUE(pManager->CloseDocument(pDoc));
    // One question per close: two closes, two questions.
    EXPECT_EQ(prompts.asked.size(), 2u) << "asked once per close";
    EXPECT_EQ(ReadBytes(folder.Path("p.ev")), "A { 1 }\r\nB { 2 }\r\n");
}

TEST_F(BelvaneWindow, ProfileThatDoesNotFitIsNotOpened)
{
    prompts.answers = {ANSWER_OK};
    // 300000 characters is more than the editor holds. Open returns null and the manager keeps no
    // document.
    EXPECT_EQ(Open("big.ev", std::string(300000, 'x')), nullptr);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(pManager->GetDocuments().empty());
}

TEST_F(BelvaneWindow, SaveAfterOpenFollowsTheTextAndTheTitleShowsIt)
{
    CBelvaneView* const pView = Open("p.ev", "A { 1 }\r\n");
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    EXPECT_FALSE(IsEnabled(wxID_SAVE)) << "nothing to save after opening";
    // The child frame's title is the file name, with a * appended while the text differs from the
    // saved text.
    EXPECT_EQ(pFrame->GetActiveChild()->GetTitle(), "p.ev");

    Type(edit, L'x');
    EXPECT_TRUE(IsEnabled(wxID_SAVE)) << "typing enables Save";
    EXPECT_EQ(pFrame->GetActiveChild()->GetTitle(), "p.ev*");
    // Undoing back to the saved text clears the mark and disables Save, so "modified" follows the
    // text and not the number of edits.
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
    CBelvaneView* const pView = Open("p.ev", "A { 1 }\r\n");
    ASSERT_NE(pView, nullptr);
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    // Waits for the chosen editor so the click lands on an edit that is shown.
    ASSERT_TRUE(WaitChosen(*pView));
    ClickInto(edit);
    wxUIActionSimulator simulator;
    simulator.Char('z');
    // Lets the simulated key reach the edit before its text is checked.
    RunPending();
    ASSERT_EQ(std::string(edit.GetText()), "zA { 1 }\n");
    // Ctrl+S must act as the save command and must not insert an s.
    simulator.Char('s', wxMOD_CONTROL);
    RunPending();
    EXPECT_EQ(ReadBytes(folder.Path("p.ev")), "zA { 1 }\r\n");
    EXPECT_EQ(std::string(edit.GetText()), "zA { 1 }\n") << "Ctrl+S types nothing";
}

// The edit's context menu offers Cut, Copy and Paste always enabled, also without a selection,
// while the Edit menu greys Cut and Copy then.
TEST_F(BelvaneWindow, TheContextMenuKeepsCutCopyAndPasteEnabled)
{
    CBelvaneView* const pView = Open("p.ev", "A { 1 }\r\n");
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitChosen(*pView));
    CColorEdit& edit = *pView->GetColorEdit();
    ASSERT_FALSE(edit.HasSelection());
    {
        // The locker holds the clipboard only for this block. Putting text there gives Paste
        // something to paste.
        wxClipboardLocker lock;
        wxTheClipboard->SetData(new wxTextDataObject("z"));
    }
    pFrame->Raise();
    wxUIActionSimulator simulator;
    // A left click at (30, 5) puts the caret into the edit with nothing selected, so the Edit
    // menu's Copy is off.
    simulator.MouseMove(edit.ClientToScreen(wxPoint(30, 5)));
    simulator.MouseClick();
    RunPending();
    EXPECT_FALSE(IsEnabled(ID_EDIT_COPY)) << "the Edit menu: nothing selected";

    // The context menu runs its own loop, so its items are read by a GLib timeout that fires every
    // 200 ms inside that loop and fills this record.
    struct Seen {
        std::vector<std::string> items;
        bool bClosed = false;
    } seen;
    // Runs inside the menu's loop: reads its items, then closes it with Escape.
    const guint source = g_timeout_add(
        200,
        +[](gpointer data) -> gboolean {
            // Looks through all top-level windows. Only a visible GtkMenu child counts, and each
            // of its items is recorded as on or off by its sensitivity.
            auto* const pSeen = static_cast<Seen*>(data);
            GList* const pWindows = gtk_window_list_toplevels();
            for (GList* p = pWindows; p; p = p->next) {
                GtkWidget* const pChild = gtk_bin_get_child(GTK_BIN(p->data));
                if (!pChild || !GTK_IS_MENU(pChild) || !gtk_widget_get_visible(pChild)) {
                    continue;
                }
                GList* const pItems = gtk_container_get_children(GTK_CONTAINER(pChild));
                for (GList* q = pItems; q; q = q->next) {
                    pSeen->items.push_back(gtk_widget_get_sensitive(GTK_WIDGET(q->data)) ? "on" : "off");
                }
                g_list_free(pItems);
            }
            g_list_free(pWindows);
            // Returning TRUE keeps the timeout alive until the menu has appeared.
            if (pSeen->items.empty()) {
                return TRUE;
            }
            // Escape closes the menu. Returning FALSE removes the source, so the test removes it
            // by hand only when the callback never got this far.
            wxUIActionSimulator().Char(WXK_ESCAPE);
            pSeen->bClosed = true;
            return FALSE;
        },
        &seen);
    // The right click opens the menu, and the timeout runs inside its loop. The wait below allows
    // up to 10 s.
    simulator.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpUntil([&] { return seen.bClosed; }, std::chrono::seconds(10));
    if (!seen.bClosed) {
        g_source_remove(source);
    }
    RunPending();
    // Three items, in the order Cut, Copy, Paste.
    EXPECT_EQ(seen.items, (std::vector<std::string>{"on", "on", "on"})) << "Cut, Copy, Paste";
    EXPECT_FALSE(IsEnabled(ID_EDIT_COPY)) << "the Edit menu keeps its own rule";
}

// --- the profile view: the form and the code editor of one profile ---

namespace fs = std::filesystem;

// A stand-in programmer that writes the count of its arguments and each one on a line.
void WriteArgsRecorder(const std::string& path, const std::string& out)
{
    // Writes into out.tmp and renames the file, so the output appears all at once and AwaitFile,
    // which waits only for the file to exist, never reads it half written. For one argument the
    // output is "1\n<argument>\n".
    WriteBytes(path, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" + out + ".tmp\"\nmv \"" +
                         out + ".tmp\" \"" + out + "\"\n");
    ::chmod(path.c_str(), 0755);
}

// Puts a folder in front of PATH for one test.
struct PathPrefix {
    // An unset PATH is saved as empty, and the destructor puts the saved value back.
    std::string strOld = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder goes first, so a program placed there is found before any of the same name
    // elsewhere on the path.
    explicit PathPrefix(const std::string& folder) { ::setenv("PATH", (folder + ":" + strOld).c_str(), 1); }
    ~PathPrefix() { ::setenv("PATH", strOld.c_str(), 1); }
};

struct ProfileView : BelvaneWindowFixture, FormPage {
    // The example profile with its includes, form pages and sound file, copied into sub.
    std::string CopyExample(const std::string& sub)
    {
        const fs::path to = folder.Path(sub);
        fs::create_directories(to);
        // Copies all seven example files, so the includes, both form pages and the sound file sit
        // beside device.ev.
        for (const char* name : {"device.ev", "common.ev", "sounds.ev", "sounds.psnd", "device.mht", "device.html",
                                 "device-panel.png"}) {
            fs::copy_file(fs::path(EXAMPLES_DIR) / name, to / name);
        }
        return (to / "device.ev").string();
    }
    CBelvaneView* OpenPath(const std::string& path)
    {
        // wxDOC_SILENT opens without a dialog. The new view becomes the manager's current view,
        // and a failed cast gives null.
        if (!pManager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT)) {
            return nullptr;
        }
        return dynamic_cast<CBelvaneView*>(pManager->GetCurrentView());
    }
    // What a user does in the form: types a new value into an element.
    static void UserSets(CFormEditorDialog& form, const std::string& id, const std::string& value)
    {
        // Sets the value by script and dispatches an input event so the page reacts as it would to
        // typing. The trailing 1 gives the script a result, so RunScript reports success.
        ASSERT_TRUE(form.RunScript("var e = " + Js(id) + "; e.value = '" + value +
                                   "'; e.dispatchEvent(new Event('input')); 1"))
            << id;
    }
    // The example copied into sub, opened and shown in its form, filled; null when it is not.
    CBelvaneView* OpenExampleForm(const std::string& sub)
    {
        CBelvaneView* const pView = OpenPath(CopyExample(sub));
        // Null both when the open fails and when the form never becomes ready.
        return pView && WaitForm(*pView) ? pView : nullptr;
    }
    // Real keys into a field of the form: a click on it, its text selected, then typed.
    void TypeInto(CFormEditorDialog& form, const std::string& id, const std::string& text)
    {
        // Raises the frame and scrolls the field into view so its centre is on screen. It then
        // clicks to focus the field and selects its text, so the typed text replaces the whole
        // value.
        pFrame->Raise();
        ASSERT_TRUE(form.RunScript(Js(id) + ".scrollIntoView(); 1"));
        Pump(std::chrono::milliseconds(100));
        wxUIActionSimulator simulator;
        simulator.MouseMove(ElementCentre(form, id));
        simulator.MouseClick();
        Pump(std::chrono::milliseconds(200));
        ASSERT_TRUE(form.RunScript(Js(id) + ".select(); 1"));
        simulator.Text(text.c_str());
        RunPending();
    }
    static std::string AwaitFile(const std::string& path)
    {
        // Waits up to 5 s for the file and then reads whatever is there.
        PumpUntil([&] { return fs::exists(path); }, std::chrono::seconds(5));
        return ReadBytes(path);
    }
    static bool EndsWith(const std::string& s, const std::string& end)
    {
        // The size check comes first, so compare is never given a start position before the
        // beginning of s.
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }
};

TEST_F(ProfileView, TheFirstEditorIsTheMhtPageThenTheHtmlPageElseTheCode)
{
    const std::string profile = CopyExample("p");
    struct Case {
        std::vector<const char*> removed;
        const char* page;  // the page shown; null for the code editor
    };
    // Removals build up across the cases on the same copy. The second case has no .mht, and the
    // third has neither page. fs::remove on a file already gone returns false without throwing.
    const Case cases[] = {
        {{}, "device.mht"},
        {{"device.mht"}, "device.html"},
        {{"device.mht", "device.html"}, nullptr},
    };
    for (const Case& c : cases) {
        for (const char* name : c.removed) {
            fs::remove(folder.Path(std::string("p/") + name));
        }
        CBelvaneView* const pView = OpenPath(profile);
        ASSERT_NE(pView, nullptr);
        // Just after opening no editor is chosen yet and the dialog is disabled.
        EXPECT_EQ(pView->GetDialog()->GetMode(), MODE_NONE) << "the choice waits half a second";
        EXPECT_FALSE(pView->GetDialog()->IsEnabled());
        ASSERT_TRUE(WaitChosen(*pView));
        if (c.page) {
            ASSERT_TRUE(WaitForm(*pView)) << c.page;
            EXPECT_TRUE(EndsWith(pView->GetDialog()->GetFormEditor().GetCurrentUrl(), c.page))
                << pView->GetDialog()->GetFormEditor().GetCurrentUrl();
            EXPECT_TRUE(pView->GetDialog()->GetFormEditor().IsShown());
            EXPECT_FALSE(pView->GetCodeEditor().IsShown());
        } else {
            EXPECT_EQ(pView->GetDialog()->GetMode(), MODE_CODE);
            EXPECT_TRUE(pView->GetCodeEditor().IsShown());
        }
        // Find searches the code only.
        for (const int nId : {int(ID_EDIT_FIND), int(ID_EDIT_FIND_NEXT), int(ID_EDIT_FIND_PREVIOUS)}) {
            // The find commands are enabled only while the code editor is shown.
            EXPECT_EQ(IsEnabled(nId), c.page == nullptr) << nId << " with " << (c.page ? c.page : "the code");
        }
        // Choosing the first editor writes nothing undoable into the code.
        EXPECT_FALSE(pView->GetCodeEditor().GetEdit().CanUndo());
        // Nothing changed, so closing without force asks nothing, and the next case can reopen the
        // same file.
        EXPECT_TRUE(pManager->CloseDocuments(false));
    }
}

TEST_F(ProfileView, AProfileWithErrorsShowsPage152AndKeepsItsText)
{
    // A page with an input for A lies beside p.ev, and the profile's second line, zz, is an error.
    WriteBytes(folder.Path("p.html"), "<html><body><input id=\"A\"></body></html>");
    CBelvaneView* const pView = Open("p.ev", "A {1}\r\nzz\r\n");
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitChosen(*pView));
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    // With errors the form shows the page whose URL ends in 152 instead of the profile's own page.
    ASSERT_TRUE(PumpUntil([&] { return form.IsPageLoaded(); }));
    EXPECT_EQ(pView->GetDialog()->GetMode(), MODE_FORM);
    EXPECT_TRUE(EndsWith(form.GetCurrentUrl(), "152")) << form.GetCurrentUrl();
    auto* const pDoc = static_cast<CBelvaneDoc*>(pView->GetDocument());
    // The document holds the loaded text without its CRs.
    EXPECT_EQ(pDoc->m_strText, "A {1}\nzz\n");

    Command(ID_VIEW_TOGGLE_FORM);
    EXPECT_EQ(pView->GetDialog()->GetMode(), MODE_CODE);
    EXPECT_TRUE(pView->GetCodeEditor().IsShown());
    EXPECT_EQ(std::string(pView->GetCodeEditor().GetEdit().GetText()), "A {1}\nzz\n");
    // Showing the error page wrote nothing into the code, so there is nothing to undo.
    EXPECT_FALSE(pView->GetCodeEditor().GetEdit().CanUndo()) << "nothing was written into the code";
    prompts.answers = {ANSWER_NO};
}

TEST_F(ProfileView, AFormEditShowsInTheCodeOneUndoRevertsItAndTogglingKeepsEdits)
{
    CBelvaneView* const pView = OpenPath(CopyExample("p"));
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitForm(*pView));
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    const std::string original = edit.GetText();
    ASSERT_NE(original.find("LOCK_TIME {3000}"), std::string::npos);
    // The form shows 3000, read from LOCK_TIME {3000}.
    EXPECT_EQ(Shown(form, "LOCK_TIME"), "3000");

    UserSets(form, "LOCK_TIME", "4500");
    EXPECT_TRUE(IsEnabled(ID_VIEW_TOGGLE_FORM));
    // Toggling to the code writes the form's change into it.
    Command(ID_VIEW_TOGGLE_FORM);
    ASSERT_EQ(pView->GetDialog()->GetMode(), MODE_CODE);
    EXPECT_NE(std::string(edit.GetText()).find("LOCK_TIME {4500}"), std::string::npos);
    EXPECT_TRUE(IsEnabled(wxID_SAVE)) << "the form's change is unsaved";

    // Undo follows the focused window, so it is enabled only once the edit has the focus.
    edit.SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == &edit; }, std::chrono::seconds(3)));
    ASSERT_TRUE(IsEnabled(ID_EDIT_UNDO));
    Command(ID_EDIT_UNDO);
    // The whole form change is one undo step.
    EXPECT_EQ(std::string(edit.GetText()), original) << "one undo reverts the whole form change";
    EXPECT_FALSE(IsEnabled(ID_EDIT_UNDO));
    EXPECT_TRUE(IsEnabled(ID_EDIT_REDO));
    // Redo puts 4500 back for the rest of the test.
    Command(ID_EDIT_REDO);

    // An edit in the code survives a round through the form, and the form shows it.
    edit.SetSelection(0, 0, false, false);
    // An edit made in the code must survive a trip through the form and back, and the form must
    // still show 4500.
    edit.ReplaceSelection("// note\n", true, true);
    Command(ID_VIEW_TOGGLE_FORM);
    ASSERT_TRUE(WaitForm(*pView));
    EXPECT_EQ(Shown(form, "LOCK_TIME"), "4500");
    Command(ID_VIEW_TOGGLE_FORM);
    ASSERT_EQ(pView->GetDialog()->GetMode(), MODE_CODE);
    EXPECT_EQ(std::string(edit.GetText()).rfind("// note\n", 0), 0u);
    EXPECT_NE(std::string(edit.GetText()).find("LOCK_TIME {4500}"), std::string::npos);
    prompts.answers = {ANSWER_NO};
}

TEST_F(ProfileView, CopyFollowsTheFocusAndTheSelection)
{
    CBelvaneView* const pView = Open("p.ev", "A { 1 }\r\n");
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitChosen(*pView));
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    pFrame->Raise();
    edit.SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == &edit; }, std::chrono::seconds(3)));
    EXPECT_FALSE(IsEnabled(ID_EDIT_COPY)) << "nothing selected";
    // Selecting the first character turns Copy on while the edit has the focus.
    edit.SetSelection(0, 1, false, false);
    EXPECT_TRUE(IsEnabled(ID_EDIT_COPY));
    pView->GetCodeEditor().GetTree().SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != &edit; }, std::chrono::seconds(3)));
    // With the macro tree focused Copy is off, although the edit keeps its selection; toggling the
    // form does not depend on the focus.
    EXPECT_FALSE(IsEnabled(ID_EDIT_COPY)) << "not while the macro tree has the focus";
    EXPECT_TRUE(IsEnabled(ID_VIEW_TOGGLE_FORM));
}

TEST_F(ProfileView, ASaveInTheFirstHalfSecondWritesTheEditorsText)
{
    // Edits and saves before the first editor is chosen, while the view is still in MODE_NONE.
    CBelvaneView* const pView = Open("p.ev", "A { 1 }\r\nB { 2 }\r\n");
    ASSERT_NE(pView, nullptr);
    ASSERT_EQ(pView->GetDialog()->GetMode(), MODE_NONE);
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    edit.SetSelection(0, 0, false, false);
    edit.ReplaceSelection("x", true, true);
    Command(wxID_SAVE);
    // The save ran in MODE_NONE and still wrote the edited text with CRLF.
    ASSERT_EQ(pView->GetDialog()->GetMode(), MODE_NONE) << "saved before the first editor was chosen";
    EXPECT_EQ(ReadBytes(folder.Path("p.ev")), "xA { 1 }\r\nB { 2 }\r\n");
    EXPECT_TRUE(WaitChosen(*pView));
}

TEST_F(ProfileView, ANeverSavedProfileShowsPage149EvenWithAFormInTheCurrentFolder)
{
    // Pages named Belvane1 in the current folder must not be picked up by a profile that has never
    // been saved.
    CopyExample("cwd");
    fs::copy_file(folder.Path("cwd/device.html"), folder.Path("cwd/Belvane1.html"));
    fs::copy_file(folder.Path("cwd/device.mht"), folder.Path("cwd/Belvane1.mht"));
    fs::current_path(folder.Path("cwd"));
    ASSERT_NE(pManager->CreateNewDocument(), nullptr);
    auto* const pView = dynamic_cast<CBelvaneView*>(pManager->GetCurrentView());
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitChosen(*pView));
    EXPECT_EQ(pView->GetDialog()->GetMode(), MODE_CODE) << "a new profile starts as code";
    // A small profile is typed in so that toggling has something to show. The form then shows the
    // page whose URL ends in 149.
    pView->GetCodeEditor().GetEdit().ReplaceSelection("##T \"p\" ##V 1 #S 0 7 #.\n", true, true);
    Command(ID_VIEW_TOGGLE_FORM);
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    ASSERT_TRUE(PumpUntil([&] { return form.IsPageLoaded() && EndsWith(form.GetCurrentUrl(), "149"); }))
        << form.GetCurrentUrl();
    EXPECT_EQ(pView->GetDialog()->GetMode(), MODE_FORM);
    Command(ID_VIEW_TOGGLE_FORM);
    EXPECT_EQ(pView->GetDialog()->GetMode(), MODE_CODE);
    prompts.answers = {ANSWER_NO};
}

TEST_F(ProfileView, TheFormsFileButtonProgramsThatFileWithUnsavedChangesAndBlanksInThePath)
{
    fs::create_directories(folder.Path("bin"));
    const std::string out = folder.Path("args.txt");
    // A recorder named kestova is put on PATH in place of the programmer.
    WriteArgsRecorder(folder.Path("bin/kestova"), out);
    PathPrefix path(folder.Path("bin"));
    // The folder name holds a blank, a semicolon and $(id), which a shell command line would split
    // or expand. The recorder must still receive the path as a single argument.
    const std::string profile = CopyExample("my profiles; $(id)");
    const std::string saved = ReadBytes(profile);

    CBelvaneView* const pView = OpenPath(profile);
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitForm(*pView));
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    UserSets(form, "LOCK_TIME", "4500");
    // The form's file button programs sounds.psnd. The recorded count of 1 and the full path show
    // that exactly one argument arrived.
    ASSERT_TRUE(form.RunScript(Js("ct_programming_ex") + ".click(); 1"));
    EXPECT_EQ(AwaitFile(out), "1\n" + folder.Path("my profiles; $(id)/sounds.psnd") + "\n");
    EXPECT_TRUE(prompts.asked.empty());
    // Programming leaves the profile on disk unchanged and the unsaved form value in place.
    EXPECT_EQ(ReadBytes(profile), saved) << "nothing is saved";
    EXPECT_EQ(Shown(form, "LOCK_TIME"), "4500") << "the unsaved change stays in the form";
    prompts.answers = {ANSWER_NO};
}

// device.ev changed in its form, sounds.ev changed in code and in front, then Ctrl+Q: each
// question comes over its own profile and names it, so Yes saves the profile the user sees.
TEST_F(ProfileView, ExitAsksAboutEachProfileOverItsOwnTab)
{
    const std::string device = CopyExample("p");
    CBelvaneView* const pDevice = OpenPath(device);
    ASSERT_NE(pDevice, nullptr);
    ASSERT_TRUE(WaitForm(*pDevice));
    // The first engine call right after the page is ready sometimes fails; the user types later.
    CFormEditorDialog& form = pDevice->GetDialog()->GetFormEditor();
    // Retries the script until the page's engine has run it.
    ASSERT_TRUE(PumpUntil([&] {
        return form.RunScript("var e = " + Js("LOCK_TIME") + "; e.value = '4500'; e.dispatchEvent(new Event('input')); 1")
            .has_value();
    }));
    const std::string sounds = folder.Path("p/sounds.ev");
    const std::string soundsOnDisk = ReadBytes(sounds);
    CBelvaneView* const pSounds = OpenPath(sounds);
    ASSERT_NE(pSounds, nullptr);
    ASSERT_TRUE(WaitChosen(*pSounds));
    ASSERT_EQ(pSounds->GetDialog()->GetMode(), MODE_CODE);
    std::vector<std::string> fronts;
    // Records which file is in front each time a question is asked.
    prompts.onAsk = [&] { fronts.push_back(ActiveFileName()); };

    CColorEdit& edit = *pSounds->GetColorEdit();
    ClickInto(edit);
    wxUIActionSimulator simulator;
    simulator.Char('z');
    RunPending();
    ASSERT_EQ(std::string(edit.GetText()).substr(0, 1), "z");
    // Yes to the first question and No to the second; Ctrl+Q then asks about both changed
    // profiles.
    prompts.answers = {ANSWER_YES, ANSWER_NO};
    simulator.Char('q', wxMOD_CONTROL);
    RunPending();
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0], "Файл \"device.ev\" был изменён.\r\n\r\nСохранить изменения?");
    EXPECT_EQ(prompts.asked[1], "Файл \"sounds.ev\" был изменён.\r\n\r\nСохранить изменения?");
    EXPECT_EQ(fronts, (std::vector<std::string>{"device.ev", "sounds.ev"})) << "each asked over its own tab";
    // The frame is either gone or queued for deletion.
    EXPECT_TRUE(!pFrame || wxPendingDelete.Member(pFrame)) << "the program ends";
    EXPECT_NE(ReadBytes(device).find("LOCK_TIME {4500}"), std::string::npos) << "Yes saved the profile it named";
    EXPECT_EQ(ReadBytes(sounds), soundsOnDisk) << "No left the other as it was";
}

TEST_F(ProfileView, ARefusedCorrectionKeepsTheFormAndProgrammingWorksInBothModes)
{
    fs::create_directories(folder.Path("bin"));
    const std::string out = folder.Path("args.txt");
    WriteArgsRecorder(folder.Path("bin/kestova"), out);
    PathPrefix path(folder.Path("bin"));
    const std::string profile = CopyExample("p");
    CBelvaneView* const pView = OpenPath(profile);
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitForm(*pView));
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    const std::string original = edit.GetText();

    // The form's question reaches the user through the program's own message boxes.
    UserSets(form, "LOCK_TIME", "45\\\"00");
    // In the C++ source, \\\" becomes \" inside the single-quoted script string, so the field gets
    // 45"00, which the form must correct. No is given to both the toggle's question and the
    // programming command's question.
    prompts.answers = {ANSWER_NO, ANSWER_NO};
    Command(ID_VIEW_TOGGLE_FORM);
    EXPECT_EQ(pView->GetDialog()->GetMode(), MODE_FORM) << "refused: the form stays";
    Command(ID_TOOLS_PROGRAMMING);
    Pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(out)) << "refused: nothing is programmed";
    // One question per command; answering No leaves the question to be asked again next time.
    EXPECT_EQ(prompts.asked.size(), 2u) << "No keeps the question for next time";
    EXPECT_EQ(std::string(edit.GetText()), original);

    // Yes lets the form correct the value, and the code then holds LOCK_TIME {4500}.
    prompts.answers = {ANSWER_YES};
    Command(ID_VIEW_TOGGLE_FORM);
    ASSERT_EQ(pView->GetDialog()->GetMode(), MODE_CODE);
    EXPECT_NE(std::string(edit.GetText()).find("LOCK_TIME {4500}"), std::string::npos) << "corrected";

    EXPECT_TRUE(IsEnabled(ID_TOOLS_PROGRAMMING));
    Command(ID_TOOLS_PROGRAMMING);
    // From the code, programming compiles the profile and passes device.evc to the programmer.
    EXPECT_EQ(AwaitFile(out), "1\n" + folder.Path("p/device.evc") + "\n");
    EXPECT_EQ(prompts.asked.size(), 3u);
    prompts.answers = {ANSWER_NO};
}

// Tools writes a first form for a profile without one; the form then changes only what the user changed.
TEST_F(ProfileView, ToolsWritesAFormThatChangesOnlyTheValueTheUserChanged)
{
    const std::string profile = CopyExample("p");
    // With neither page, the profile opens in code and Tools can write a form for it.
    fs::remove(folder.Path("p/device.mht"));
    fs::remove(folder.Path("p/device.html"));
    CBelvaneView* const pView = OpenPath(profile);
    ASSERT_NE(pView, nullptr);
    EXPECT_FALSE(IsEnabled(ID_TOOLS_CREATE_FORM)) << "not before the first editor is chosen";
    ASSERT_TRUE(WaitChosen(*pView));
    ASSERT_EQ(pView->GetDialog()->GetMode(), MODE_CODE);
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    // The night mode marked as a switch in its description; the other values of 0 or 1 say nothing.
    std::string marked = edit.GetText();
    const size_t nMark = marked.find(" */\nNIGHT_MODE {1}");
    ASSERT_NE(nMark, std::string::npos);
    marked.insert(nMark, " on/off");
    // Replaces the editor text. original is read back afterwards, so later comparisons use the
    // editor's own text.
    ASSERT_TRUE(edit.SetText(marked));
    const std::string original = edit.GetText();

    ASSERT_TRUE(IsEnabled(ID_TOOLS_CREATE_FORM));
    Command(ID_TOOLS_CREATE_FORM);
    ASSERT_TRUE(WaitForm(*pView));
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    EXPECT_TRUE(EndsWith(form.GetCurrentUrl(), "device.html")) << form.GetCurrentUrl();
    EXPECT_TRUE(prompts.asked.empty());
    // Once the page is written it exists, so the command turns off.
    EXPECT_FALSE(IsEnabled(ID_TOOLS_CREATE_FORM)) << "a page is never written over";
    EXPECT_EQ(Shown(form, "LOCK_TIME"), "3000");
    EXPECT_EQ(form.RunScript(Js("NIGHT_MODE") + ".checked ? 'on' : 'off'").value_or("?"), "on");
    // A value of 0 or 1 without the mark stays a text field. NIGHT_FROM holds code, so it is shown
    // as it stands and is read-only.
    EXPECT_EQ(form.RunScript(Js("ENTRY_autoincr_") + ".type").value_or("?"), "text") << "a number, not a switch";
    EXPECT_EQ(Shown(form, "NIGHT_FROM"), " #M 22 30 ");
    EXPECT_EQ(form.RunScript(Js("NIGHT_FROM") + ".readOnly ? 'ro' : 'rw'").value_or("?"), "ro") << "code";

    UserSets(form, "LOCK_TIME", "4500");
    Command(ID_VIEW_TOGGLE_FORM);
    ASSERT_EQ(pView->GetDialog()->GetMode(), MODE_CODE);
    std::string expected = original;
    // 16 is the length of "LOCK_TIME {3000}", so only that value differs from the original.
    expected.replace(expected.find("LOCK_TIME {3000}"), 16, "LOCK_TIME {4500}");
    EXPECT_EQ(std::string(edit.GetText()), expected);

    // A real click on a checkbox of the written page.
    Command(ID_VIEW_TOGGLE_FORM);
    // The page is shown again so the checkbox can get a real click.
    ASSERT_TRUE(WaitForm(*pView));
    pFrame->Raise();
    Pump(std::chrono::milliseconds(200));
    ASSERT_TRUE(form.RunScript(Js("NIGHT_MODE") + ".scrollIntoView(); 1"));
    Pump(std::chrono::milliseconds(100));
    wxUIActionSimulator simulator;
    simulator.MouseMove(ElementCentre(form, "NIGHT_MODE"));
    simulator.MouseClick();
    // The real click unchecks the box; waits up to 3 s for it.
    ASSERT_TRUE(PumpUntil([&] { return form.RunScript(Js("NIGHT_MODE") + ".checked ? 'on' : 'off'") == "off"; },
                          std::chrono::seconds(3)));
    Command(ID_VIEW_TOGGLE_FORM);
    ASSERT_EQ(pView->GetDialog()->GetMode(), MODE_CODE);
    // 14 is the length of "NIGHT_MODE {1}".
    expected.replace(expected.find("NIGHT_MODE {1}"), 14, "NIGHT_MODE {0}");
    EXPECT_EQ(std::string(edit.GetText()), expected);
    prompts.answers = {ANSWER_NO};
}

// The form is written from the text being edited; without a file, with a page or with errors there is none.
TEST_F(ProfileView, ToolsWritesTheFormOfTheEditedTextAndOnlyWhereItCan)
{
    CBelvaneView* const pView = Open("q.ev", "A {1}\r\n");
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitChosen(*pView));
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    edit.SetSelection(0, 0, false, false);
    // Unsaved lines: B {7}, and BEEP {0} under an on/off description.
    edit.ReplaceSelection("// unsaved\nB {7}\n/*! Beeper on/off */\nBEEP {0}\n", true, true);
    // On the keyboard: Alt+T opens Tools on its first item, the form command is the next one.
    pFrame->Raise();
    // Alt+T needs the keyboard focus in this frame's edit.
    edit.SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == &edit; }, std::chrono::seconds(3)));
    wxUIActionSimulator simulator;
    // Alt+T opens Tools on its first item; Down and Return then pick the second item, the form
    // command.
    simulator.Char('t', wxMOD_ALT);
    Pump(std::chrono::milliseconds(300));
    simulator.Char(WXK_DOWN);
    Pump(std::chrono::milliseconds(100));
    simulator.Char(WXK_RETURN);
    ASSERT_TRUE(WaitForm(*pView));
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    EXPECT_EQ(Shown(form, "B"), "7");
    // 1 without the mark gives a text field, and BEEP's description makes it a checkbox.
    EXPECT_EQ(form.RunScript(Js("A") + ".type").value_or("?"), "text") << "1 alone does not make a switch";
    EXPECT_EQ(form.RunScript(Js("BEEP") + ".type").value_or("?"), "checkbox");
    // The page is written from the editor's text while the file on disk stays untouched.
    EXPECT_EQ(ReadBytes(folder.Path("q.ev")), "A {1}\r\n") << "writing the form saves nothing";
    const std::string page = ReadBytes(folder.Path("q.html"));
    EXPECT_NE(page.find("charset=\"windows-1251\""), std::string::npos);
    // A second command leaves the existing page byte for byte.
    Command(ID_TOOLS_CREATE_FORM);
    EXPECT_EQ(ReadBytes(folder.Path("q.html")), page);
    prompts.answers = {ANSWER_NO};
    ASSERT_TRUE(pManager->CloseDocuments(false));

    // Any m.mht beside the profile counts as its page, whatever it contains.
    WriteBytes(folder.Path("m.mht"), "archive");
    ASSERT_NE(Open("m.ev", "A { 1 }\r\n"), nullptr);
    ASSERT_TRUE(WaitChosen(*static_cast<CBelvaneView*>(pManager->GetCurrentView())));
    EXPECT_FALSE(IsEnabled(ID_TOOLS_CREATE_FORM)) << "the profile has a page";
    ASSERT_TRUE(pManager->CloseDocuments(false));

    Command(ID_FILE_NEW);
    ASSERT_TRUE(WaitChosen(*static_cast<CBelvaneView*>(pManager->GetCurrentView())));
    EXPECT_FALSE(IsEnabled(ID_TOOLS_CREATE_FORM)) << "a profile never saved has no place for a page";
    ASSERT_TRUE(pManager->CloseDocuments(false));

    // The closing brace is missing. The command is enabled but reports the errors, writes no page
    // and leaves the view in code.
    CBelvaneView* const pBroken = Open("broken.ev", "A { 1 \r\n");
    ASSERT_NE(pBroken, nullptr);
    ASSERT_TRUE(WaitChosen(*pBroken));
    ASSERT_TRUE(IsEnabled(ID_TOOLS_CREATE_FORM));
    prompts.asked.clear();
    prompts.answers = {ANSWER_OK};
    Command(ID_TOOLS_CREATE_FORM);
    ASSERT_EQ(prompts.asked.size(), 1u);
    // Starts with the errors message.
    EXPECT_EQ(prompts.asked[0].rfind("Профиль содержит ошибки.", 0), 0u) << prompts.asked[0];
    EXPECT_FALSE(fs::exists(folder.Path("broken.html")));
    EXPECT_EQ(pBroken->GetDialog()->GetMode(), MODE_CODE);
}

// The road of one change: a field of the form, the programming button, the compiled profile, the
// programmer started on it, and the device that receives it.
TEST_F(ProfileView, AChangeInTheFormReachesTheCompiledProfileAndTheProgrammer)
{
    fs::create_directories(folder.Path("bin"));
    const std::string out = folder.Path("args.txt");
    WriteArgsRecorder(folder.Path("bin/kestova"), out);
    PathPrefix path(folder.Path("bin"));
    const std::string profile = CopyExample("site 7");
    const std::string saved = ReadBytes(profile);

    CBelvaneView* const pView = OpenPath(profile);
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitForm(*pView));
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();

    // Real keys into the field, a real click on the button.
    pFrame->Raise();
    // The field is selected before and after the double click, so the typed digits replace the
    // whole value whatever the click did to the selection.
    Pump(std::chrono::milliseconds(200));
    wxUIActionSimulator simulator;
    ASSERT_TRUE(form.RunScript(Js("LOCK_TIME") + ".scrollIntoView(); " + Js("LOCK_TIME") + ".select(); 1"));
    simulator.MouseMove(ElementCentre(form, "LOCK_TIME"));
    simulator.MouseDblClick();
    Pump(std::chrono::milliseconds(200));
    ASSERT_TRUE(form.RunScript(Js("LOCK_TIME") + ".select(); 1"));
    simulator.Text("4500");
    ASSERT_TRUE(PumpUntil([&] { return Shown(form, "LOCK_TIME") == "4500"; }, std::chrono::seconds(3)))
        << Shown(form, "LOCK_TIME");
    // Then a real click on the programming button.
    ASSERT_TRUE(form.RunScript(Js("ct_programming") + ".scrollIntoView(); 1"));
    Pump(std::chrono::milliseconds(100));
    simulator.MouseMove(ElementCentre(form, "ct_programming"));
    simulator.MouseClick();

    const std::string compiled = folder.Path("site 7/device.evc");
    // The recorder got device.evc from the profile's folder.
    EXPECT_EQ(AwaitFile(out), "1\n" + compiled + "\n");
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(ReadBytes(profile), saved) << "programming does not save";

    // The same profile with the new value, compiled apart, gives the same bytes; the old one does not.
    std::string changed = saved;
    // The same profile with the new value, compiled on its own, must give the same bytes, and the
    // old one must not.
    const size_t nAt = changed.find("LOCK_TIME {3000}");
    ASSERT_NE(nAt, std::string::npos);
    // Compiles the text as if it were a profile at that name in site 7, writes the compiled file
    // and returns its bytes.
    const auto compileAs = [&](const std::string& name, const std::string& text) {
        const std::string path = folder.Path("site 7/" + name);
        CompileResult result = cmpl_CompileText(text, path);
        EXPECT_TRUE(cmpl_WriteCompiledProfile(path, result));
        return ReadBytes(cmpl_CompiledPath(path));
    };
    // The compiles run from the profile's folder, the folder that opening a profile makes current.
    fs::current_path(folder.Path("site 7"));
    const std::string before = compileAs("before.ev", saved);
    changed.replace(nAt, 16, "LOCK_TIME {4500}");
    const std::string after = compileAs("after.ev", changed);
    // The old and new values compile differently, and the view's compiled file equals the new one,
    // so programming compiled the unsaved form value.
    ASSERT_NE(before, after);
    EXPECT_EQ(ReadBytes(compiled), after);

    // The programmer's command line sends the file the stand-in was given to a device on the line.
    const std::string recorded = ReadBytes(out);
    // recorded is "1\n" + path + "\n". substr from 2 for size − 3 bytes drops the count line and
    // the last LF; with a 10-byte path, recorded has 13 bytes and substr(2, 10) is the path.
    const std::string argument = recorded.substr(2, recorded.size() - 3);
    const std::string port = folder.Path("port");
    const std::string received = folder.Path("received.img");
    // The device simulator links on port, writes what it receives to received and runs for up to
    // 60 s. The port file appearing shows it is ready.
    CBackgroundChild device(KESTOVA_DEVSIM, {"--link", port, "--output", received, "--seconds", "60"});
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(port); }, std::chrono::seconds(5)));
    const ChildResult sent = RunChild(KESTOVA_CLI, {"program", "--port", port, "--address", "1", argument},
                                      std::chrono::seconds(30));
    EXPECT_EQ(sent.nExitCode, 0) << sent.strOut << sent.strErr;
    EXPECT_EQ(AwaitFile(received), after) << "the device received the compiled profile byte for byte";
    // Stop returns the simulator's exit code.
    EXPECT_EQ(device.Stop(), 0);
    prompts.answers = {ANSWER_NO};
}

// The modified mark, Save and the close prompt follow what the form would write.
TEST_F(ProfileView, InTheFormTheMarkSaveAndTheClosePromptFollowWhatTheFormWouldWrite)
{
    CBelvaneView* const pView = OpenExampleForm("p");
    ASSERT_NE(pView, nullptr);
    const std::string profile = folder.Path("p/device.ev");
    const std::string saved = ReadBytes(profile);
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    auto* const pDoc = static_cast<CBelvaneDoc*>(pView->GetDocument());
    // Read as UTF-8 so it compares with std::string.
    const auto title = [&] { return pFrame->GetActiveChild()->GetTitle().utf8_string(); };
    EXPECT_EQ(title(), "device.ev");
    EXPECT_FALSE(IsEnabled(wxID_SAVE)) << "nothing changed yet";

    TypeInto(form, "LOCK_TIME", "4500");
    ASSERT_TRUE(PumpUntil([&] { return Shown(form, "LOCK_TIME") == "4500"; }, std::chrono::seconds(3)));
    EXPECT_TRUE(PumpUntil([&] { return title() == "device.ev*"; }, std::chrono::seconds(3))) << title();
    EXPECT_TRUE(IsEnabled(wxID_SAVE));

    // Typed back to the saved value: once the form has looked, there is nothing to save or ask.
    TypeInto(form, "LOCK_TIME", "3000");
    // After typing back the saved value, the form's text matches again, so Save turns off and the
    // mark goes.
    EXPECT_TRUE(PumpUntil([&] { return !IsEnabled(wxID_SAVE); }, std::chrono::seconds(3)));
    EXPECT_EQ(title(), "device.ev");
    EXPECT_TRUE(pDoc->SaveModified());
    EXPECT_TRUE(prompts.asked.empty());

    // Ctrl+S on the keyboard in the form: saved, and the mark goes.
    TypeInto(form, "LOCK_TIME", "4500");
    // Changed again, then saved with Ctrl+S pressed while the form has the focus.
    ASSERT_TRUE(PumpUntil([&] { return IsEnabled(wxID_SAVE); }, std::chrono::seconds(3)));
    wxUIActionSimulator simulator;
    simulator.Char('s', wxMOD_CONTROL);
    std::string expected = saved;
    expected.replace(expected.find("LOCK_TIME {3000}"), 16, "LOCK_TIME {4500}");
    EXPECT_TRUE(PumpUntil([&] { return ReadBytes(profile) == expected; }, std::chrono::seconds(5)));
    EXPECT_TRUE(PumpUntil([&] { return !IsEnabled(wxID_SAVE); }, std::chrono::seconds(3)));
    EXPECT_EQ(title(), "device.ev") << "right after a save nothing is marked";
    EXPECT_EQ(prompts.status.back(), "Файл сохранён");
    EXPECT_TRUE(pManager->CloseDocuments(false)) << "and the close prompt agrees";
    EXPECT_TRUE(prompts.asked.empty());
}

// A save refused in the form names what would be removed and leaves the status line true.
TEST_F(ProfileView, ARefusedSaveInTheFormNamesTheCharactersAndTheStatusLineSaysSo)
{
    CBelvaneView* const pView = OpenExampleForm("p");
    ASSERT_NE(pView, nullptr);
    const std::string profile = folder.Path("p/device.ev");
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    // A first save, so that saved is the profile as the form itself writes it.
    Command(wxID_SAVE);
    ASSERT_EQ(prompts.status.back(), "Файл сохранён");
    const std::string saved = ReadBytes(profile);

    TypeInto(form, "LOCK_TIME", "45{00");
    ASSERT_TRUE(PumpUntil([&] { return Shown(form, "LOCK_TIME") == "45{00"; }, std::chrono::seconds(3)))
        << Shown(form, "LOCK_TIME");
    // Gives the form half a second to take in the new value.
    Pump(std::chrono::milliseconds(500));
    EXPECT_TRUE(IsEnabled(wxID_SAVE)) << "a value the form cannot write as it stands counts as a change";
    // Scripted answers for the questions the refused save asks.
    prompts.answers = {ANSWER_NO, ANSWER_OK};
    wxUIActionSimulator simulator;
    simulator.Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return prompts.asked.size() == 2; }, std::chrono::seconds(5)));
    // The message names the character that would be removed.
    EXPECT_NE(prompts.asked[0].find("\n\nБудут удалены: «{»\n\n"), std::string::npos) << prompts.asked[0];
    EXPECT_EQ(prompts.status.back(), "Файл не сохранён: форма содержит недопустимые символы");
    EXPECT_EQ(ReadBytes(profile), saved);
    // Scripted answers for what the unsaved value can still ask when the test ends.
    prompts.answers = {ANSWER_NO, ANSWER_YES};
}

// Undo and redo of a form change in the code: the caret at the change, nothing selected, so that
// the next key changes only what it is typed over.
TEST_F(ProfileView, UndoOfAFormChangeLeavesTheCaretAtTheChangeWithNothingSelected)
{
    CBelvaneView* const pView = OpenExampleForm("p");
    ASSERT_NE(pView, nullptr);
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    CColorEdit& edit = pView->GetCodeEditor().GetEdit();
    const std::string original = edit.GetText();
    // "LOCK_TIME {" is 11 characters, so nAt is where 3000 starts.
    const int nAt = static_cast<int>(original.find("LOCK_TIME {3000}")) + 11;

    TypeInto(form, "LOCK_TIME", "4500");
    ASSERT_TRUE(PumpUntil([&] { return Shown(form, "LOCK_TIME") == "4500"; }, std::chrono::seconds(3)));
    wxUIActionSimulator simulator;
    // Ctrl+M switches to the code.
    simulator.Char('m', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return pView->GetDialog()->GetMode() == MODE_CODE; }, std::chrono::seconds(3)));
    // A click near the top-left corner gives the edit the focus, so Ctrl+Z goes to it.
    simulator.MouseMove(edit.ClientToScreen(wxPoint(4, 4)));
    simulator.MouseClick();
    RunPending();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == &edit; }, std::chrono::seconds(3)));

    simulator.Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return std::string(edit.GetText()) == original; }, std::chrono::seconds(3)));
    const CColorEditModel& model = edit.GetModel();
    EXPECT_FALSE(edit.HasSelection()) << "one key must not replace the profile";
    // Undo leaves the caret at the start of the changed value.
    EXPECT_EQ(model.GetCaretPos(), nAt);
    // The caret's line must be among the visible lines; max keeps the range at least one line
    // long.
    EXPECT_GE(model.GetCaretLine(), model.GetFirstLine()) << "scrolled to the change, not to the end";
    EXPECT_LT(model.GetCaretLine(), model.GetFirstLine() + std::max(1, model.GetVisibleLines()));

    simulator.Char('y', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return std::string(edit.GetText()) != original; }, std::chrono::seconds(3)));
    EXPECT_FALSE(edit.HasSelection());
    // After redo the caret sits after 4500, at nAt + 4.
    EXPECT_EQ(model.GetCaretPos(), nAt + 4);
    simulator.Char('7');
    RunPending();
    std::string expected = original;
    // The 7 typed after 4500 gives 45007 over the four digits the original had there.
    expected.replace(nAt, 4, "45007");
    EXPECT_EQ(std::string(edit.GetText()), expected);
    prompts.answers = {ANSWER_NO};
}

// An apply that leaves the profile with errors is told at once, and the form gives way.
TEST_F(ProfileView, AFormApplyThatLeavesErrorsIsToldAtOnceAndTheFormGivesWay)
{
    CBelvaneView* const pView = OpenExampleForm("p");
    ASSERT_NE(pView, nullptr);
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();

    // abc is not a valid value, so applying it leaves the profile with an error.
    TypeInto(form, "LOCK_TIME", "abc");
    ASSERT_TRUE(PumpUntil([&] { return Shown(form, "LOCK_TIME") == "abc"; }, std::chrono::seconds(3)));
    prompts.answers = {ANSWER_OK};
    wxUIActionSimulator simulator;
    // Ctrl+D, which the assertion below treats as the programming command.
    simulator.Char('d', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return !prompts.asked.empty(); }, std::chrono::seconds(5)));
    // The form gives way to the error page whose URL ends in 152.
    EXPECT_TRUE(PumpUntil([&] { return EndsWith(form.GetCurrentUrl(), "152"); }, std::chrono::seconds(3)))
        << form.GetCurrentUrl();
    ASSERT_EQ(prompts.asked.size(), 1u) << "told once; the programming command neither compiles nor asks again";
    EXPECT_EQ(prompts.asked[0].rfind("Профиль содержит ошибки, форма не может быть показана.\r\n\r\nОшибка", 0), 0u)
        << prompts.asked[0];
    EXPECT_NE(prompts.asked[0].find("(строка "), std::string::npos) << prompts.asked[0];
    EXPECT_EQ(prompts.status.back().rfind("Ошибка", 0), 0u) << prompts.status.back();
    EXPECT_NE(std::string(pView->GetCodeEditor().GetEdit().GetText()).find("LOCK_TIME {abc}"), std::string::npos)
        << "the value is in the code, where the error can be mended";
    prompts.answers = {ANSWER_NO};
}

// Belvane's own boxes say Да, Нет, Отмена whatever the locale; a real click answers them.
TEST_F(BelvaneWindow, TheClosePromptIsARussianBoxAnsweredByARealClick)
{
    CBelvaneView* const pView = Open("p.ev", "A { 1 }\r\n");
    ASSERT_NE(pView, nullptr);
    ASSERT_TRUE(WaitChosen(*pView));
    Type(pView->GetCodeEditor().GetEdit(), L'x');
    pFrame->Raise();
    // Without the scripted prompts the program shows its own box. The prompts are put back after
    // the probe.
    SetShellPrompts(nullptr);
    bool bClosed = true;
    CMessageBoxProbe::Seen seen;
    {
        // While it lives, the probe presses Отмена in the box it finds and records what it saw.
        CMessageBoxProbe probe("Отмена");
        bClosed = pManager->CloseDocuments(false);
        seen = probe.GetSeen();
    }
    SetShellPrompts(&prompts);
    EXPECT_FALSE(bClosed) << "Cancel keeps the profile open";
    ASSERT_TRUE(seen.bSeen);
    EXPECT_FALSE(seen.bForced);
    std::vector<std::string> labels = seen.labels;
    // Sorted, because only the set of button labels is checked, not their order.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Да", "Нет", "Отмена"}));
    EXPECT_EQ(seen.type, GTK_MESSAGE_QUESTION);
    prompts.answers = {ANSWER_NO};
}

}  // namespace
