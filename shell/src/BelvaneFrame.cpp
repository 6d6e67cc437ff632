#include "shell/BelvaneFrame.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "codeeditor/EditCommands.h"
#include "shell/BelvaneDoc.h"
#include "shell/ProfileCodeView.h"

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
    auto* const pMenuBar = new wxMenuBar;
    pMenuBar->Append(pFile, "&File");
    pMenuBar->Append(pEdit, "&Edit");
    SetMenuBar(pMenuBar);
    CreateStatusBar();
    SetSizer(new wxBoxSizer(wxVERTICAL));
    for (const EditCommandId id : kColorEditCommands) {
        Bind(wxEVT_MENU, &CBelvaneFrame::OnEditCommand, this, id);
    }
}

void CBelvaneFrame::OnEditCommand(wxCommandEvent& event)
{
    auto* const pView = dynamic_cast<CProfileCodeView*>(GetDocumentManager()->GetCurrentView());
    if (!pView || !pView->GetDialog()) {
        return;
    }
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    pView->GetDialog()->GetEdit().GetEventHandler()->ProcessEvent(command);
}

void AddProfileTemplate(wxDocManager* pManager)
{
    new wxDocTemplate(pManager, "Belvane", "*.ev", "", "ev", "Belvane.Document", "Belvane.View",
                      CLASSINFO(CBelvaneDoc), CLASSINFO(CProfileCodeView));
    pManager->SetMaxDocsOpen(1);
}
