#pragma once
// The view of a profile in the Belvane window: its code in the code editor dialog.

#include <wx/docview.h>

#include "codeeditor/CodeEditorDialog.h"
#include "shell/ProfileView.h"

// Shows one CBelvaneDoc as code; the document reaches it as its IProfileView.
class CProfileCodeView : public wxView, public IProfileView {
public:
    bool OnCreate(wxDocument* pDoc, long flags) override;
    void OnUpdate(wxView* pSender, wxObject* pHint) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool bDeleteWindow) override;
    void OnActivateView(bool bActivate, wxView* pActivated, wxView* pDeactivated) override;

    // Code once the edit has taken the document's text over; until then the document's own text counts.
    ViewMode GetMode() const override { return m_bTextTakenOver ? MODE_CODE : MODE_NONE; }
    std::string GetCodeEditorText() const override;
    bool ApplyForm() override { return true; }
    CColorEdit* GetColorEdit() override { return m_pDialog ? &m_pDialog->GetEdit() : nullptr; }

    CCodeEditorDialog* GetDialog() const { return m_pDialog; }

private:
    CCodeEditorDialog* m_pDialog = nullptr;
    bool m_bTextTakenOver = false;

    wxDECLARE_DYNAMIC_CLASS(CProfileCodeView);
};
