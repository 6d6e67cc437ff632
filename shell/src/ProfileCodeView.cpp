#include "shell/ProfileCodeView.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(CProfileCodeView, wxView);

bool CProfileCodeView::OnCreate(wxDocument* pDoc, long)
{
    auto* const pFrame = wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame);
    if (!pFrame) {
        return false;
    }
    m_pPane = new CProfileCodePane(pFrame, static_cast<CBelvaneDoc*>(pDoc));
    pFrame->GetSizer()->Add(m_pPane, 1, wxEXPAND);
    pFrame->Layout();
    SetFrame(pFrame);
    Activate(true);
    return true;
}

void CProfileCodeView::OnUpdate(wxView*, wxObject*)
{
    m_pPane->LoadDocumentText();
    m_bTextTakenOver = true;
    static_cast<CBelvaneDoc*>(GetDocument())->UpdateModifiedMark();
    m_pPane->GetEdit().SetFocus();
}

bool CProfileCodeView::OnClose(bool bDeleteWindow)
{
    // The document manager has run the close prompt before it closes the views.
    Activate(false);
    if (bDeleteWindow && m_pPane) {
        m_pPane->Destroy();
        m_pPane = nullptr;
    }
    return true;
}

void CProfileCodeView::OnActivateView(bool bActivate, wxView*, wxView*)
{
    if (bActivate) {
        static_cast<CBelvaneDoc*>(GetDocument())->SetCurrentFolder();
    }
}

std::string CProfileCodeView::GetCodeEditorText() const
{
    return m_pPane->GetEdit().GetText();
}
