/*
 * Builds the profile editor's parent frame, with its File, Edit, View and Tools menus and a status
 * bar, and routes the Edit, View and Tools commands to the current view. For each of those ids, a
 * click goes through OnEditCommand to CBelvaneView::OnCommand, and an update-UI pass asks the
 * view's IsCommandEnabled, so with no current profile view the items are greyed and do nothing.
 * The File menu uses stock ids that the doc/view frame handles itself. AddProfileTemplate
 * registers the document and view classes for ".ev" files.
 */
#include "shell/BelvaneFrame.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "codeeditor/EditCommands.h"
#include "shell/BelvaneDoc.h"
#include "form/FormCommands.h"
#include "shell/BelvaneView.h"

CBelvaneFrame::CBelvaneFrame(wxDocManager* pManager, const wxString& title)
    : wxDocParentFrame(pManager, nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(900, 700))
{
    auto* const pFile = new wxMenu;
    pFile->Append(wxID_OPEN, "&Open...\tCtrl+O");
    pFile->Append(wxID_SAVE, "&Save\tCtrl+S");
    pFile->Append(wxID_SAVEAS, "Save &As...");
    pFile->AppendSeparator();
    pFile->Append(wxID_EXIT, "E&xit");
    auto* const pEdit = new wxMenu;
    pEdit->Append(ID_EDIT_UNDO, "&Undo\tCtrl+Z");
    pEdit->Append(ID_EDIT_REDO, "&Redo\tCtrl+Y");
    pEdit->AppendSeparator();
    pEdit->Append(ID_EDIT_CUT, "Cu&t\tCtrl+X");
    pEdit->Append(ID_EDIT_COPY, "&Copy\tCtrl+C");
    pEdit->Append(ID_EDIT_PASTE, "&Paste\tCtrl+V");
    pEdit->Append(ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A");
    auto* const pView = new wxMenu;
    pView->Append(ID_VIEW_TOGGLE_FORM, "&Toggle Form/Code\tCtrl+M");
    auto* const pTools = new wxMenu;
    pTools->Append(ID_TOOLS_PROGRAMMING, "&Programming\tCtrl+D");
    auto* const pMenuBar = new wxMenuBar;
    pMenuBar->Append(pFile, "&File");
    pMenuBar->Append(pEdit, "&Edit");
    pMenuBar->Append(pView, "&View");
    pMenuBar->Append(pTools, "&Tools");
    SetMenuBar(pMenuBar);
    CreateStatusBar();
    SetSizer(new wxBoxSizer(wxVERTICAL));
    // The same list feeds both bindings, so each menu item that can be clicked is also enabled or
    // greyed by the view.
    for (const int id : {int(ID_EDIT_COPY), int(ID_EDIT_CUT), int(ID_EDIT_PASTE), int(ID_EDIT_SELECT_ALL),
                         int(ID_EDIT_UNDO), int(ID_EDIT_REDO), int(ID_TOOLS_PROGRAMMING), int(ID_VIEW_TOGGLE_FORM)}) {
        Bind(wxEVT_MENU, &CBelvaneFrame::OnEditCommand, this, id);
        Bind(wxEVT_UPDATE_UI, &CBelvaneFrame::OnUpdateViewCommand, this, id);
    }
}

void CBelvaneFrame::OnEditCommand(wxCommandEvent& event)
{
    // The cast yields null when there is no current view or it is another view class; the command
    // is then dropped silently.
    if (auto* const pView = dynamic_cast<CBelvaneView*>(GetDocumentManager()->GetCurrentView())) {
        pView->OnCommand(event.GetId());
    }
}

void CBelvaneFrame::OnUpdateViewCommand(wxUpdateUIEvent& event)
{
    auto* const pView = dynamic_cast<CBelvaneView*>(GetDocumentManager()->GetCurrentView());
    event.Enable(pView && pView->IsCommandEnabled(event.GetId()));
}

void AddProfileTemplate(wxDocManager* pManager)
{
    new wxDocTemplate(pManager, "Belvane", "*.ev", "", "ev", "Belvane.Document", "Belvane.View",
                      CLASSINFO(CBelvaneDoc), CLASSINFO(CBelvaneView));
    // With a limit of one, the document manager closes the open profile before it creates another,
    // so the frame holds at most one profile.
    pManager->SetMaxDocsOpen(1);
}
