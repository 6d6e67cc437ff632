/*
 * Makes the maximized MDI child window that hosts a profile's view, titled with the document's
 * name and placed under the application's top window. The manager's file history is attached to
 * the child's first menu while the window lives and detached when it goes.
 */
#include "shell/ChildFrame.h"

#include <wx/app.h>
#include <wx/menu.h>

#include "shell/MainFrame.h"

CChildFrame::CChildFrame(wxDocument* pDoc, wxView* pView, wxMDIParentFrame* pParent)
    : wxDocMDIChildFrame(pDoc, pView, pParent, wxID_ANY, pDoc->GetUserReadableName(), wxDefaultPosition,
                         wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxMAXIMIZE)
{
    wxMenuBar* const pMenuBar = CreateMenu129();
    m_pHistory = pDoc->GetDocumentManager()->GetFileHistory();
    if (m_pHistory) {
        wxMenu* const pFile = pMenuBar->GetMenu(0);
        m_pHistory->UseMenu(pFile);
        m_pHistory->AddFilesToMenu(pFile);
    }
    SetMenuBar(pMenuBar);
}

CChildFrame::~CChildFrame()
{
    // Detaching keeps the shared history from updating a menu that is being destroyed along with
    // this frame.
    if (m_pHistory && GetMenuBar()) {
        m_pHistory->RemoveMenu(GetMenuBar()->GetMenu(0));
    }
}

CChildFrame* CreateChildFrame(wxDocument* pDoc, wxView* pView)
{
    auto* const pParent = wxDynamicCast(wxTheApp->GetTopWindow(), wxMDIParentFrame);
    // Returns null when the top window is not an MDI parent frame, and no child is created.
    if (!pParent) {
        return nullptr;
    }
    return new CChildFrame(pDoc, pView, pParent);
}
