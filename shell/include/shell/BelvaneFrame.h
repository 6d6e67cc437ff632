#pragma once
// The Belvane main window: one profile at a time, shown as its form or its code.

#include <wx/docview.h>

// The main window over the document manager; edit commands go to the colour edit.
class CBelvaneFrame : public wxDocParentFrame {
public:
    CBelvaneFrame(wxDocManager* pManager, const wxString& title);

private:
    void OnEditCommand(wxCommandEvent& event);
    void OnUpdateViewCommand(wxUpdateUIEvent& event);
};

// Registers the profile document template with the manager.
void AddProfileTemplate(wxDocManager* pManager);
