#pragma once
// The view of one profile: a dialog holding the settings form and the code editor, one shown.

#include <string>
#include <string_view>

#include <wx/docview.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "codeeditor/CodeEditorDialog.h"
#include "form/ApplyForm.h"
#include "form/FormEditorDialog.h"
#include "shell/ProfileView.h"

class CBelvaneDoc;

// Posted by the dialog to itself when the first editor is to be chosen.
inline constexpr int UWM_CHOOSE_MODE = 1025;
wxDECLARE_EVENT(wxEVT_CHOOSE_MODE, wxCommandEvent);

// Timer 1 chooses the first editor this long after the dialog's creation began.
inline constexpr int CHOOSE_MODE_DELAY_MS = 500;

// Owns both editors of a profile and keeps them in step.
class CMainViewDialog : public wxPanel, public IFormOwner {
public:
    explicit CMainViewDialog(CBelvaneDoc* pDoc);
    ~CMainViewDialog() override;

    bool Create(wxWindow* pParent);

    void ShowForm();
    void ShowCode();
    bool ApplyForm() override;
    void ProgramFile(const std::string& path) override;
    void FormTextChanged() override;
    // Programming 32786: in form mode the form is applied first.
    void Programming();
    void Toggle();
    // A saved profile without a form page gets one written from its text, and shows it.
    bool CanCreateForm() const;
    void CreateForm();

    ViewMode GetMode() const { return m_nMode; }
    CFormEditorDialog& GetFormEditor() { return *m_pFormEditor; }
    CCodeEditorDialog& GetCodeEditor() { return *m_pCodeEditor; }

private:
    // The document and the code editor as the form sees them.
    class CFormDocument final : public IFormDocument {
    public:
        explicit CFormDocument(CBelvaneDoc* pDoc) : m_pDoc(pDoc) {}
        std::string& GetFormText() override;
        const TagList& GetFormTags() const override;
        std::string GetFormFilePath() const override;

    private:
        CBelvaneDoc* m_pDoc;
    };
    // The document as the code editor sees it.
    class CCodeDocument final : public ICodeDocument {
    public:
        explicit CCodeDocument(CBelvaneDoc* pDoc) : m_pDoc(pDoc) {}
        const std::string& GetFilePath() const override;
        const std::string& GetText() const override;
        TagList& GetTags() override;
        CodeBuffer& GetCode() override;
        void TextEdited() override;

    private:
        CBelvaneDoc* m_pDoc;
    };
    class CFormCodeEditor final : public IFormCodeEditor {
    public:
        explicit CFormCodeEditor(CMainViewDialog* pDialog) : m_pDialog(pDialog) {}
        std::string GetText() const override;
        bool SetText(std::string_view text) override;
        bool CheckProfile() override;

        bool m_bCheckOk = true;  // what the last check of an apply found

    private:
        CMainViewDialog* m_pDialog;
    };

    // Applies the form; with bReportErrors a profile the apply left with errors is told at once.
    bool Apply(bool bReportErrors);
    void ReportFormErrors();

    void OnTimer(wxTimerEvent& event);
    void OnChooseMode(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    CBelvaneDoc* m_pDoc;
    CFormDocument m_formDocument;
    CCodeDocument m_codeDocument;
    CFormCodeEditor m_formCodeEditor;
    CFormEditorDialog* m_pFormEditor = nullptr;
    CCodeEditorDialog* m_pCodeEditor = nullptr;
    ViewMode m_nMode = MODE_NONE;
    bool m_bApplyLeftErrors = false;
    wxTimer m_timer;
};

// Shows one CBelvaneDoc; the document reaches it as its IProfileView.
class CBelvaneView : public wxView, public IProfileView {
public:
    bool OnCreate(wxDocument* pDoc, long flags) override;
    void OnUpdate(wxView* pSender, wxObject* pHint) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool bDeleteWindow) override;
    void OnActivateView(bool bActivate, wxView* pActivated, wxView* pDeactivated) override;

    // Until the first editor is chosen the code editor's text counts, once it holds the document's.
    ViewMode GetMode() const override;
    std::string GetCodeEditorText() const override;
    bool ApplyForm() override;
    std::optional<std::string> GetFormTextToWrite() const override;
    void BringToFront() override;
    CColorEdit* GetColorEdit() override { return m_pDialog ? &m_pDialog->GetCodeEditor().GetEdit() : nullptr; }

    // The commands of the view and whether they are enabled now.
    void OnCommand(int nId);
    bool IsCommandEnabled(int nId) const;
    static bool IsViewCommand(int nId);

    CMainViewDialog* GetDialog() const { return m_pDialog; }
    CCodeEditorDialog& GetCodeEditor() const { return m_pDialog->GetCodeEditor(); }

private:
    CMainViewDialog* m_pDialog = nullptr;
    bool m_bTextTakenOver = false;

    wxDECLARE_DYNAMIC_CLASS(CBelvaneView);
};
