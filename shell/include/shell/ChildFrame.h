#pragma once
// CChildFrame: the MDI child frame that holds one profile's view (a tab on GTK).

#include <wx/docmdi.h>
#include <wx/filehistory.h>

class CChildFrame : public wxDocMDIChildFrame {
public:
    CChildFrame(wxDocument* pDoc, wxView* pView, wxMDIParentFrame* pParent);
    ~CChildFrame() override;

private:
    wxFileHistory* m_pHistory = nullptr;
};

// A child frame under the program's main window for the view, or null when there is no main window.
CChildFrame* CreateChildFrame(wxDocument* pDoc, wxView* pView);
