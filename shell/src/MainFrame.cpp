/*
 * Builds the main MDI frame: its menu bars, toolbar, status bar with lock-key indicators, find
 * dialog and the routing of commands to the active document view. Edit, Programming, Toggle and
 * new-form commands go to the active view through OnEditCommand and OnUpdateViewCommand, while the
 * find commands search the view's colour editor through FindInActiveView. The frame keeps the last
 * search text and flags, so Find Next and Find Previous can repeat a search after the dialog has
 * closed. Closing the window and opening handed-over files are both put off by one-shot timers
 * while other work runs a nested loop. Files waiting in m_handedOver stay queued until
 * OpenHandedOver finds the program idle.
 */
#include "shell/MainFrame.h"

#include <cstdio>

#include <gdk/gdk.h>

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "codeeditor/ColorEdit.h"
#include "compiler/Cp1251.h"
#include "form/HtmlHost.h"
#include "form/WorkGuard.h"
#include "shell/BelvaneDocManager.h"
#include "shell/BelvaneView.h"
#include "shell/ShellCommands.h"

namespace {

// Messages that FindInActiveView writes into the message field; they are UTF-8 literals, so each
// use goes through wxString::FromUTF8.
const char* const kNoDocuments = "Невозможно выполнить поиск - нет открытых документов";
const char* const kNotFound = "Искомый текст не найден";

// Indices of the status bar fields; FIELD_COUNT is the number of fields and sizes both
// CreateStatusBar and the widths array.
enum StatusField { FIELD_MESSAGE, FIELD_CAPS, FIELD_NUM, FIELD_SCROLL, FIELD_COUNT };

// Returns a new File menu for the menu bar to take over on Append; with bProfile false only New,
// Open, Close, Print Setup and Exit are present.
wxMenu* FileMenu(bool bProfile)
{
    auto* const pMenu = new wxMenu;
    pMenu->Append(ID_FILE_NEW, "&New\tCtrl+N", "Create a new document");
    pMenu->Append(ID_FILE_OPEN, "&Open...\tCtrl+O", "Open an existing document");
    pMenu->Append(ID_FILE_CLOSE, "&Close", "Close the active document");
    if (bProfile) {
        pMenu->Append(ID_FILE_SAVE, "&Save\tCtrl+S", "Save the active document");
        pMenu->Append(ID_FILE_SAVE_AS, "Save &As...", "Save the active document with a new name");
        pMenu->AppendSeparator();
        pMenu->Append(ID_FILE_PRINT, "&Print...\tCtrl+P", "Print the active document");
        pMenu->Append(ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Display full pages");
    }
    pMenu->Append(ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options");
    pMenu->AppendSeparator();
    pMenu->Append(ID_APP_EXIT, "E&xit", "Quit the application; prompts to save documents");
    return pMenu;
}

// The View menu's two check items get their state from OnUpdateViewBar; Toggle Form/Code is added
// only for the profile menu bar.
wxMenu* ViewMenu(bool bProfile)
{
    auto* const pMenu = new wxMenu;
    pMenu->AppendCheckItem(ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar");
    pMenu->AppendCheckItem(ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar");
    if (bProfile) {
        pMenu->AppendSeparator();
        pMenu->Append(ID_TOGGLE_FORM_CODE, "Toggle &Form/Code\tCtrl+M", "Toggle form/code mode");
    }
    return pMenu;
}

wxMenu* HelpMenu()
{
    auto* const pMenu = new wxMenu;
    pMenu->Append(ID_APP_ABOUT, "&About Belvane...", "Display program information, version number and copyright");
    return pMenu;
}

}  // namespace

// The menu bar the frame installs at construction: File, View and Help with no profile items; its
// menu 0 (File) is the one the file history fills.
wxMenuBar* CreateMenu128()
{
    auto* const pBar = new wxMenuBar;
    pBar->Append(FileMenu(false), "&File");
    pBar->Append(ViewMenu(false), "&View");
    pBar->Append(HelpMenu(), "&Help");
    return pBar;
}

// The full menu bar, in the order File, Edit, View, Tools, Window, Help, with the profile items of
// the shared File and View builders switched on.
wxMenuBar* CreateMenu129()
{
    auto* const pEdit = new wxMenu;
    pEdit->Append(ID_EDIT_UNDO, "&Undo\tCtrl+Z", "Undo the last action");
    pEdit->Append(ID_EDIT_REDO, "&Redo\tCtrl+Y", "Redo the previously undone action");
    pEdit->AppendSeparator();
    pEdit->Append(ID_EDIT_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard");
    pEdit->Append(ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard");
    pEdit->Append(ID_EDIT_PASTE, "&Paste\tCtrl+V", "Insert Clipboard contents");
    pEdit->AppendSeparator();
    pEdit->Append(ID_EDIT_FIND, "&Find...\tCtrl+F", "Find the specified text");
    pEdit->Append(ID_EDIT_FIND_NEXT, "Find &Next\tF3", "Find next specified text");
    pEdit->Append(ID_EDIT_FIND_PREVIOUS, "Find Pre&vious\tShift+F3", "Find previous specified text");
    auto* const pTools = new wxMenu;
    pTools->Append(ID_PROGRAMMING, "&Programming\tCtrl+D", "Start programming");
    pTools->Append(ID_TOOLS_CREATE_FORM, wxString::FromUTF8("Создать форму настройки..."),
                   wxString::FromUTF8("Записать рядом с профилем первую форму настройки и показать её"));
    auto* const pWindow = new wxMenu;
    pWindow->Append(ID_WINDOW_NEW, "&New Window", "Open another window for the active document");
    pWindow->Append(ID_WINDOW_CASCADE, "&Cascade", "Arrange windows so they overlap");
    pWindow->Append(ID_WINDOW_TILE_HORZ, "&Tile", "Arrange windows as non-overlapping tiles");
    pWindow->Append(ID_WINDOW_ARRANGE, "&Arrange Icons", "Arrange icons at the bottom of the window");

    auto* const pBar = new wxMenuBar;
    pBar->Append(FileMenu(true), "&File");
    pBar->Append(pEdit, "&Edit");
    pBar->Append(ViewMenu(true), "&View");
    pBar->Append(pTools, "&Tools");
    pBar->Append(pWindow, "&Window");
    pBar->Append(HelpMenu(), "&Help");
    return pBar;
}

// wxFRAME_NO_WINDOW_MENU keeps the MDI frame from adding its stock Window menu; the find data
// starts out searching downwards, and m_beep rings the bell after each failed search.
CMainFrame::CMainFrame(wxDocManager* pManager)
    : wxDocMDIParentFrame(pManager, nullptr, wxID_ANY, "Belvane", wxDefaultPosition, wxSize(1000, 750),
                          wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU),
      m_findData(wxFR_DOWN),
      m_beep([] { wxBell(); })
{
    wxIcon icon;
    icon.CopyFromBitmap(BelvaneIcon(32));
    SetIcon(icon);
    wxMenuBar* const pMenuBar = CreateMenu128();
    // UseMenu registers File for later history updates and AddFilesToMenu fills in the entries
    // already known; the destructor detaches the menu again.
    if (wxFileHistory* const pHistory = pManager->GetFileHistory()) {
        pHistory->UseMenu(pMenuBar->GetMenu(0));
        pHistory->AddFilesToMenu(pMenuBar->GetMenu(0));
    }
    SetMenuBar(pMenuBar);
    CreateBars();

    // The keys of accelerator table 128 that no menu item shows.
    const wxAcceleratorEntry keys[] = {
        {wxACCEL_CTRL, WXK_INSERT, ID_EDIT_COPY},     {wxACCEL_SHIFT, WXK_DELETE, ID_EDIT_CUT},
        {wxACCEL_SHIFT, WXK_INSERT, ID_EDIT_PASTE},   {wxACCEL_ALT, WXK_BACK, ID_EDIT_UNDO},
        {wxACCEL_NORMAL, WXK_F6, ID_NEXT_PANE},       {wxACCEL_SHIFT, WXK_F6, ID_PREV_PANE},
    };
    // Six extra key bindings; Ctrl+Insert, Shift+Delete, Shift+Insert and Alt+Backspace give the
    // same ids as their menu items, so they take the same handlers.
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));

    // The view decides the edit commands, Programming, Toggle and the new form in both of its modes.
    for (const int nId : {int(ID_EDIT_COPY), int(ID_EDIT_CUT), int(ID_EDIT_PASTE), int(ID_EDIT_UNDO), int(ID_EDIT_REDO),
                          int(ID_PROGRAMMING), int(ID_TOGGLE_FORM_CODE), int(ID_TOOLS_CREATE_FORM)}) {
        // Each id gets both handlers, so the view decides whether the item is enabled and also
        // carries out the command.
        Bind(wxEVT_MENU, &CMainFrame::OnEditCommand, this, nId);
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewCommand, this, nId);
    }
    for (const int nId : {int(ID_EDIT_FIND), int(ID_EDIT_FIND_NEXT), int(ID_EDIT_FIND_PREVIOUS)}) {
        // Find, Find Next and Find Previous are enabled only while the active profile view is in
        // code mode; their menu handlers are bound further down.
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCodeCommand, this, nId);
    }
    // Print has no handler; the MDI children are tabs with nothing to arrange; a second window on a
    // profile would never be saved.
    for (const int nId : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_WINDOW_NEW, ID_WINDOW_CASCADE,
                          ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE}) {
        // The item stays disabled, and the empty handler consumes the command without skipping it,
        // so the event goes no further.
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, nId);
        Bind(wxEVT_MENU, [](wxCommandEvent&) {}, nId);
    }
    Bind(wxEVT_MENU, &CMainFrame::OnFind, this, ID_EDIT_FIND);
    Bind(wxEVT_MENU, &CMainFrame::OnFindNext, this, ID_EDIT_FIND_NEXT);
    Bind(wxEVT_MENU, &CMainFrame::OnFindPrevious, this, ID_EDIT_FIND_PREVIOUS);
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, ID_APP_ABOUT);
    Bind(wxEVT_MENU, &CMainFrame::OnViewBar, this, ID_VIEW_TOOLBAR);
    Bind(wxEVT_MENU, &CMainFrame::OnViewBar, this, ID_VIEW_STATUS_BAR);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewBar, this, ID_VIEW_TOOLBAR);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateViewBar, this, ID_VIEW_STATUS_BAR);
    Bind(wxEVT_MENU, &CMainFrame::OnNextPane, this, ID_NEXT_PANE);
    // One handler serves both pane ids and tells them apart by the event id.
    Bind(wxEVT_MENU, &CMainFrame::OnNextPane, this, ID_PREV_PANE);
    // Find and Find Next from the dialog both store the dialog's settings and search with them.
    Bind(wxEVT_FIND, &CMainFrame::OnFindDialog, this);
    Bind(wxEVT_FIND_NEXT, &CMainFrame::OnFindDialog, this);
    Bind(wxEVT_FIND_CLOSE, &CMainFrame::OnFindDialogClose, this);
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    // The timers are owned by the frame so that their events reach these bindings; m_closeLater
    // retries Close and m_openLater re-runs OpenHandedOver with no new files, which only works
    // through the queue.
    m_closeLater.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(); }, m_closeLater.GetId());
    m_openLater.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OpenHandedOver({}); }, m_openLater.GetId());
    DragAcceptFiles(true);
}

// Files still queued are reported on stderr, since they will not be opened now; the file history
// is detached from the File menu before the menu bar goes away.
CMainFrame::~CMainFrame()
{
    for (const std::string& file : m_handedOver) {
        std::fprintf(stderr, "belvane: not opened, the program is ending: %s\n", file.c_str());
    }
    if (m_pFindDialog) {
        m_pFindDialog->Destroy();
    }
    wxFileHistory* const pHistory = GetDocumentManager() ? GetDocumentManager()->GetFileHistory() : nullptr;
    if (pHistory && GetMenuBar()) {
        pHistory->RemoveMenu(GetMenuBar()->GetMenu(0));
    }
}

// The toolbar uses 16x16 art-provider bitmaps and falls back to the program's own icon when a
// theme has none; the status bar gives the message field all spare width (-1) and each indicator
// 48 pixels.
void CMainFrame::CreateBars()
{
    wxToolBar* const pTools = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
    pTools->SetToolBitmapSize(wxSize(16, 16));
    const auto add = [pTools](int nId, const wxArtID& art, const char* shortHelp, const char* longHelp) {
        wxBitmap bitmap = wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(16, 16));
        if (!bitmap.IsOk()) {
            bitmap = BelvaneIcon(16);
        }
        pTools->AddTool(nId, shortHelp, bitmap, shortHelp, wxITEM_NORMAL)->SetLongHelp(longHelp);
    };
    add(ID_FILE_NEW, wxART_NEW, "New", "Create a new document");
    add(ID_FILE_OPEN, wxART_FILE_OPEN, "Open", "Open an existing document");
    add(ID_FILE_SAVE, wxART_FILE_SAVE, "Save", "Save the active document");
    pTools->AddSeparator();
    add(ID_EDIT_CUT, wxART_CUT, "Cut", "Cut the selection and put it on the Clipboard");
    add(ID_EDIT_COPY, wxART_COPY, "Copy", "Copy the selection and put it on the Clipboard");
    add(ID_EDIT_PASTE, wxART_PASTE, "Paste", "Insert Clipboard contents");
    pTools->AddSeparator();
    add(ID_EDIT_UNDO, wxART_UNDO, "Undo", "Undo the last action");
    add(ID_EDIT_REDO, wxART_REDO, "Redo", "Redo the previously undone action");
    pTools->AddSeparator();
    add(ID_FILE_PRINT, wxART_PRINT, "Print", "Print the active document");
    pTools->AddTool(ID_APP_ABOUT, "About", BelvaneIcon(16), "About")
        ->SetLongHelp("Display program information, version number and copyright");
    pTools->Realize();

    wxStatusBar* const pStatus = CreateStatusBar(FIELD_COUNT);
    const int widths[FIELD_COUNT] = {-1, 48, 48, 48};
    pStatus->SetStatusWidths(FIELD_COUNT, widths);
    // Fills the indicators at once rather than waiting for the first idle event.
    UpdateIndicators();
}

// Reads the lock keys from the GDK keymap and packs them as caps 1, num 2, scroll 4, so Caps plus
// Scroll Lock gives 5; the fields are rewritten only when that value changes, because OnIdle calls
// this again and again.
void CMainFrame::UpdateIndicators()
{
    GdkKeymap* const pKeymap = gdk_keymap_get_for_display(gdk_display_get_default());
    // No default display or no status bar leaves the indicators untouched.
    if (!pKeymap || !GetStatusBar()) {
        return;
    }
    const bool bCaps = gdk_keymap_get_caps_lock_state(pKeymap);
    const bool bNum = gdk_keymap_get_num_lock_state(pKeymap);
    const bool bScroll = gdk_keymap_get_scroll_lock_state(pKeymap);
    const int nState = (bCaps ? 1 : 0) | (bNum ? 2 : 0) | (bScroll ? 4 : 0);
    if (nState == m_nIndicators) {
        return;
    }
    m_nIndicators = nState;
    SetStatusText(bCaps ? "CAP" : "", FIELD_CAPS);
    SetStatusText(bNum ? "NUM" : "", FIELD_NUM);
    SetStatusText(bScroll ? "SCRL" : "", FIELD_SCROLL);
}

// A vetoable close inside a nested main loop is vetoed and retried every 50 ms through
// m_closeLater, whose handler calls Close and so comes back here until the depth is 1; a close
// that cannot be vetoed goes straight on.
void CMainFrame::OnClose(wxCloseEvent& event)
{
    // A close that comes inside a loop run by other work (the form waiting for the web engine, a
    // message box) would take the documents away from under that work: it is done once the
    // program is back in its main loop.
    if (event.CanVeto() && g_main_depth() > 1) {
        event.Veto();
        m_closeLater.StartOnce(50);
        return;
    }
    // Every changed profile is asked about before any closes, so that Cancel keeps them all.
    auto* const pManager = dynamic_cast<CBelvaneDocManager*>(GetDocumentManager());
    // A false result means the user cancelled one of the save prompts, so the window stays open.
    if (event.CanVeto() && pManager && !pManager->CloseAllAskingFirst()) {
        event.Veto();
        return;
    }
    // Skipping lets the default close handling run.
    event.Skip();  // the document frame closes what is left and then the window
}

// Queues the files, then opens the whole queue only when no modal dialog, guarded work or
// web-engine wait is running; otherwise it retries in 100 ms. For example, two files handed over
// during a save wait in m_handedOver and are opened together once the save ends.
void CMainFrame::OpenHandedOver(const std::vector<std::string>& files)
{
    m_handedOver.insert(m_handedOver.end(), files.begin(), files.end());
    // Nor inside other work (a save, a wait for the form's page).
    if (m_modalDialogs.GetOpen() > 0 || CWorkGuard::IsBusy() || CHtmlHost::IsWaiting()) {
        m_openLater.StartOnce(100);
        return;
    }
    // Moving the queue out leaves m_handedOver in an unspecified state, which the clear makes
    // empty again.
    const std::vector<std::string> pending = std::move(m_handedOver);
    m_handedOver.clear();
    for (const std::string& file : pending) {
        GetDocumentManager()->CreateDocument(wxString::FromUTF8(file), wxDOC_SILENT);
    }
    // The frame is restored from an icon and raised so that the opened files can be seen.
    Iconize(false);
    Raise();
}

// Lock keys can change while another window has the keyboard, so the indicators are polled on each
// idle event; Skip lets other idle handlers run.
void CMainFrame::OnIdle(wxIdleEvent& event)
{
    UpdateIndicators();
    event.Skip();
}

// Null when there is no active child, when the child is not a document MDI child, or when its view
// does not implement IProfileView.
IProfileView* CMainFrame::GetActiveProfileView() const
{
    auto* const pChild = wxDynamicCast(GetActiveChild(), wxDocMDIChildFrame);
    return pChild ? dynamic_cast<IProfileView*>(pChild->GetView()) : nullptr;
}

CColorEdit* CMainFrame::GetActiveColorEdit() const
{
    IProfileView* const pView = GetActiveProfileView();
    return pView ? pView->GetColorEdit() : nullptr;
}

// False with no active profile view, so the find items are disabled when no document is open.
bool CMainFrame::IsCodeActive() const
{
    IProfileView* const pView = GetActiveProfileView();
    return pView && pView->GetMode() == MODE_CODE;
}

void CMainFrame::OnUpdateCodeCommand(wxUpdateUIEvent& event)
{
    event.Enable(IsCodeActive());
}

// Narrows the active profile view to the concrete view type, which is the one that handles
// commands; other IProfileView implementations give null.
CBelvaneView* CMainFrame::GetActiveBelvaneView() const
{
    return dynamic_cast<CBelvaneView*>(GetActiveProfileView());
}

// With no active view the command is dropped.
void CMainFrame::OnEditCommand(wxCommandEvent& event)
{
    if (CBelvaneView* const pView = GetActiveBelvaneView()) {
        pView->OnCommand(event.GetId());
    }
}

// Disabled when no view is active; otherwise the view decides for each id.
void CMainFrame::OnUpdateViewCommand(wxUpdateUIEvent& event)
{
    CBelvaneView* const pView = GetActiveBelvaneView();
    event.Enable(pView && pView->IsCommandEnabled(event.GetId()));
}

// A single-line selection, converted from the editor's CP1251 text to UTF-8, seeds the search; a
// selection holding a newline leaves it empty. If the modeless dialog is already open it is only
// raised and focused, and the selection is not used.
void CMainFrame::OnFind(wxCommandEvent&)
{
    wxString initial;
    if (CColorEdit* const pEdit = GetActiveColorEdit()) {
        const std::string selected = pEdit->GetSelectedText();
        if (selected.find('\n') == std::string::npos) {
            initial = wxString::FromUTF8(Cp1251ToUtf8(selected));
        }
    }
    if (m_pFindDialog) {
        m_pFindDialog->Raise();
        m_pFindDialog->SetFocus();
        return;
    }
    m_findData.SetFindString(initial);
    m_findData.SetFlags(wxFR_DOWN);
    // wxFR_NOWHOLEWORD hides the whole-word option of the dialog.
    m_pFindDialog = new wxFindReplaceDialog(this, &m_findData, "Find", wxFR_NOWHOLEWORD);
    m_pFindDialog->Show();
}

// Text, case and whole-word flags are kept for F3 and Shift+F3, while the direction is taken from
// the dialog each time and not stored.
void CMainFrame::OnFindDialog(wxFindDialogEvent& event)
{
    m_strFindText = event.GetFindString();
    m_bMatchCase = (event.GetFlags() & wxFR_MATCHCASE) != 0;
    m_bWholeWord = (event.GetFlags() & wxFR_WHOLEWORD) != 0;
    FindInActiveView(m_strFindText, m_bMatchCase, m_bWholeWord, (event.GetFlags() & wxFR_DOWN) != 0);
}

// The pointer is reset so that the next Find creates a fresh dialog.
void CMainFrame::OnFindDialogClose(wxFindDialogEvent&)
{
    if (m_pFindDialog) {
        m_pFindDialog->Destroy();
        m_pFindDialog = nullptr;
    }
}

// Before any search has been made there is nothing to repeat, so it only beeps.
void CMainFrame::OnFindNext(wxCommandEvent&)
{
    if (m_strFindText.empty()) {
        m_beep();
        return;
    }
    FindInActiveView(m_strFindText, m_bMatchCase, m_bWholeWord, true);
}

void CMainFrame::OnFindPrevious(wxCommandEvent&)
{
    if (m_strFindText.empty()) {
        m_beep();
        return;
    }
    FindInActiveView(m_strFindText, m_bMatchCase, m_bWholeWord, false);
}

// The text is converted to CP1251 for the editor, and the editor's second argument is the reverse
// of bDownwards; each failure writes a message to the status bar and beeps.
bool CMainFrame::FindInActiveView(const wxString& text, bool bMatchCase, bool bWholeWord, bool bDownwards)
{
    CColorEdit* const pEdit = GetActiveColorEdit();
    if (!pEdit) {
        SetStatusText(wxString::FromUTF8(kNoDocuments), FIELD_MESSAGE);
        m_beep();
        return false;
    }
    if (pEdit->Find(Utf8ToCp1251(text.utf8_string()), !bDownwards, bMatchCase, bWholeWord)) {
        return true;
    }
    SetStatusText(wxString::FromUTF8(kNotFound), FIELD_MESSAGE);
    m_beep();
    return false;
}

void CMainFrame::OnAbout(wxCommandEvent&)
{
    ShowAboutBox(this);
}

// Each dropped file is opened at once and silently, without the queue that OpenHandedOver uses.
void CMainFrame::OnDropFiles(wxDropFilesEvent& event)
{
    for (int i = 0; i < event.GetNumberOfFiles(); ++i) {
        GetDocumentManager()->CreateDocument(event.GetFiles()[i], wxDOC_SILENT);
    }
}

// Flips the bar's visibility, and SendSizeEvent lays out the client area again for the space it
// gained or lost.
void CMainFrame::OnViewBar(wxCommandEvent& event)
{
    wxWindow* const pBar = event.GetId() == ID_VIEW_TOOLBAR ? static_cast<wxWindow*>(GetToolBar())
                                                            : static_cast<wxWindow*>(GetStatusBar());
    if (pBar) {
        pBar->Show(!pBar->IsShown());
        SendSizeEvent();
    }
}

void CMainFrame::OnUpdateViewBar(wxUpdateUIEvent& event)
{
    wxWindow* const pBar = event.GetId() == ID_VIEW_TOOLBAR ? static_cast<wxWindow*>(GetToolBar())
                                                            : static_cast<wxWindow*>(GetStatusBar());
    event.Check(pBar && pBar->IsShown());
}

// Moves through the MDI children forwards or backwards, for F6 and Shift+F6.
void CMainFrame::OnNextPane(wxCommandEvent& event)
{
    if (event.GetId() == ID_NEXT_PANE) {
        ActivateNext();
    } else {
        ActivatePrevious();
    }
}

// Draws the program icon at run time in units of one eighth of its size (at least 1). At 32 pixels
// the unit is 4: a vertical bar at (8,4) of 8 by 24, and three 16 by 8 bars at y 4, 14 and 20.
wxBitmap BelvaneIcon(int nSize)
{
    wxBitmap bitmap(nSize, nSize, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(40, 90, 160)));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(250, 200, 60)));
    const int nUnit = std::max(1, nSize / 8);
    dc.DrawRectangle(nUnit * 2, nUnit, nUnit * 2, nSize - nUnit * 2);
    dc.DrawRectangle(nUnit * 2, nUnit, nUnit * 4, nUnit * 2);
    dc.DrawRectangle(nUnit * 2, nSize / 2 - nUnit / 2, nUnit * 4, nUnit * 2);
    dc.DrawRectangle(nUnit * 2, nSize - nUnit * 3, nUnit * 4, nUnit * 2);
    // Deselecting the bitmap from the memory DC finishes the drawing before the bitmap is
    // returned.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// A modal dialog on the stack, with the icon and version text in a row and an OK button beneath;
// SetSizerAndFit sizes it to its content.
void ShowAboutBox(wxWindow* pParent)
{
    wxDialog dialog(pParent, wxID_ANY, "About Belvane");
    auto* const pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(new wxStaticBitmap(&dialog, wxID_ANY, BelvaneIcon(32)), 0, wxALL, 12);
    pRow->Add(new wxStaticText(&dialog, wxID_ANY, "Belvane Version 1.0.0.7"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 12);
    auto* const pColumn = new wxBoxSizer(wxVERTICAL);
    pColumn->Add(pRow);
    pColumn->Add(dialog.CreateButtonSizer(wxOK), 0, wxALIGN_RIGHT | wxALL, 8);
    dialog.SetSizerAndFit(pColumn);
    dialog.CentreOnParent();
    dialog.ShowModal();
}
