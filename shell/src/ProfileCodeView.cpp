/*
 * A document view that creates a child frame with a code editor dialog for a profile document.
 * OnUpdate loads the document's text into the dialog's editor and focuses it, and OnClose destroys
 * the dialog when the window is deleted.
 */
#include "shell/ProfileCodeView.h"


#include "shell/BelvaneDoc.h"
#include "shell/ChildFrame.h"

wxIMPLEMENT_DYNAMIC_CLASS(CProfileCodeView, wxView);

bool CProfileCodeView::OnCreate(wxDocument* pDoc, long)
{
    CChildFrame* const pFrame = CreateChildFrame(pDoc, this);
    if (!pFrame) {
        return false;
    }
    // If the dialog cannot be created it is deleted and creation of the view fails.
    m_pDialog = new CCodeEditorDialog(static_cast<CBelvaneDoc*>(pDoc));
    if (!m_pDialog->Create(pFrame)) {
        delete m_pDialog;
        m_pDialog = nullptr;
        return false;
    }
    SetFrame(pFrame);
    pFrame->Show();
    Activate(true);
    return true;
}

void CProfileCodeView::OnUpdate(wxView*, wxObject*)
{
    // Reloads the editor from the document and refreshes the modified mark after the reload.
    m_pDialog->LoadDocumentText();
    m_bTextTakenOver = true;
    static_cast<CBelvaneDoc*>(GetDocument())->UpdateModifiedMark();
    m_pDialog->GetEdit().SetFocus();
}

bool CProfileCodeView::OnClose(bool bDeleteWindow)
{
    // The document manager has run the close prompt before it closes the views.
    Activate(false);
    if (bDeleteWindow && m_pDialog) {
        m_pDialog->Destroy();
        m_pDialog = nullptr;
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
    return m_pDialog->GetEdit().GetText();
}
