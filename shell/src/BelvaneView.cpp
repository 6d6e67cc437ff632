#include "shell/BelvaneView.h"
#include "shell/ChildFrame.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "codeeditor/CodeEditorPrompts.h"
#include "codeeditor/EditCommands.h"
#include "compiler/Cp1251.h"
#include "platform/ProgramLauncher.h"
#include "form/FormCommands.h"
#include "form/FormPrompts.h"
#include "form/SettingsForm.h"
#include "shell/BelvaneDoc.h"
#include "shell/ShellCommands.h"
#include "shell/ShellPrompts.h"

wxDEFINE_EVENT(wxEVT_CHOOSE_MODE, wxCommandEvent);

namespace {

enum { TIMER_CHOOSE_MODE = 1 };

const char* const kProfileHasErrors = "Профиль содержит ошибки";
const char* const kFormLeftErrors = "Профиль содержит ошибки, форма не может быть показана.";

// The form asks the user through the shell's prompts, so that both speak alike.
class CShellFormPrompts final : public IFormPrompts {
public:
    FormPromptAnswer MessageBox(const std::string& text, FormPromptButtons buttons) override
    {
        const PromptAnswer answer = ShellPrompts().MessageBox(
            text, buttons == FORM_PROMPT_YES_NO ? PROMPT_YES_NO : PROMPT_OK, PROMPT_ICON_WARNING);
        switch (answer) {
        case ANSWER_YES: return FORM_ANSWER_YES;
        case ANSWER_OK: return buttons == FORM_PROMPT_OK ? FORM_ANSWER_OK : FORM_ANSWER_NO;
        default: return buttons == FORM_PROMPT_OK ? FORM_ANSWER_OK : FORM_ANSWER_NO;
        }
    }
};

CShellFormPrompts g_shellFormPrompts;

// And so does the code editor.
class CShellCodeEditorPrompts final : public ICodeEditorPrompts {
public:
    void Warn(const std::string& text) override { ShellPrompts().MessageBox(text, PROMPT_OK, PROMPT_ICON_WARNING); }
};

CShellCodeEditorPrompts g_shellCodeEditorPrompts;

}  // namespace

// --- the form's view of the document and the code editor ---

std::string& CMainViewDialog::CFormDocument::GetFormText()
{
    return m_pDoc->m_strText;
}

const TagList& CMainViewDialog::CFormDocument::GetFormTags() const
{
    return m_pDoc->m_tags;
}

std::string CMainViewDialog::CFormDocument::GetFormFilePath() const
{
    return m_pDoc->m_strFilePath;
}

// --- the code editor's view of the document ---

const std::string& CMainViewDialog::CCodeDocument::GetFilePath() const
{
    return m_pDoc->m_strFilePath;
}

const std::string& CMainViewDialog::CCodeDocument::GetText() const
{
    return m_pDoc->m_strText;
}

TagList& CMainViewDialog::CCodeDocument::GetTags()
{
    return m_pDoc->m_tags;
}

CodeBuffer& CMainViewDialog::CCodeDocument::GetCode()
{
    return m_pDoc->m_code;
}

void CMainViewDialog::CCodeDocument::TextEdited()
{
    m_pDoc->UpdateModifiedMark();
}

std::string CMainViewDialog::CFormCodeEditor::GetText() const
{
    return m_pDialog->GetCodeEditor().GetEdit().GetText();
}

bool CMainViewDialog::CFormCodeEditor::SetText(std::string_view text)
{
    // Only the values that changed: undo and redo then leave the caret at the change.
    return m_pDialog->GetCodeEditor().GetEdit().ChangeText(text);
}

bool CMainViewDialog::CFormCodeEditor::CheckProfile()
{
    m_bCheckOk = m_pDialog->GetCodeEditor().CheckProfile();
    return m_bCheckOk;
}

// --- CMainViewDialog ---

CMainViewDialog::CMainViewDialog(CBelvaneDoc* pDoc)
    : m_pDoc(pDoc), m_formDocument(pDoc), m_codeDocument(pDoc), m_formCodeEditor(this),
      m_timer(this, TIMER_CHOOSE_MODE)
{
}

CMainViewDialog::~CMainViewDialog()
{
    m_timer.Stop();
}

bool CMainViewDialog::Create(wxWindow* pParent)
{
    // The half second counts from the start of creation, so that the web engine's start-up
    // overlaps it instead of adding to it.
    const auto started = std::chrono::steady_clock::now();
    if (!wxPanel::Create(pParent, wxID_ANY, wxDefaultPosition, pParent->GetClientSize(), wxTAB_TRAVERSAL)) {
        return false;
    }
    m_pFormEditor = new CFormEditorDialog(this, &m_formDocument, this);
    m_pCodeEditor = new CCodeEditorDialog(&m_codeDocument);
    // Hidden until chosen: its help pane is made when the code is first shown.
    m_pCodeEditor->Hide();
    if (!m_pCodeEditor->Create(this)) {
        delete m_pCodeEditor;
        m_pCodeEditor = nullptr;
        return false;
    }
    m_pFormEditor->ShowResourcePage(FORM_PAGE_LOADING);

    Bind(wxEVT_TIMER, &CMainViewDialog::OnTimer, this, TIMER_CHOOSE_MODE);
    Bind(wxEVT_CHOOSE_MODE, &CMainViewDialog::OnChooseMode, this, UWM_CHOOSE_MODE);
    Bind(wxEVT_SIZE, &CMainViewDialog::OnSize, this);
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    m_timer.StartOnce(static_cast<int>(std::max<long long>(1, CHOOSE_MODE_DELAY_MS - spent)));
    Disable();
    return true;
}

void CMainViewDialog::OnTimer(wxTimerEvent&)
{
    m_timer.Stop();
    auto* pEvent = new wxCommandEvent(wxEVT_CHOOSE_MODE, UWM_CHOOSE_MODE);
    pEvent->SetEventObject(this);
    // Enabled by the choice itself: re-enabling first queues enough redrawing to hold the choice
    // back by a few hundred milliseconds.
    GetEventHandler()->QueueEvent(pEvent);
}

void CMainViewDialog::OnChooseMode(wxCommandEvent&)
{
    Enable();
    // The page beside a saved profile, its .mht before its .html; a new profile starts as code.
    if (!FindFormPage(m_pDoc->m_strFilePath).empty()) {
        ShowForm();
    } else {
        ShowCode();
    }
    m_pCodeEditor->GetEdit().ResetUndo();
}

void CMainViewDialog::OnSize(wxSizeEvent& event)
{
    const wxSize size = GetClientSize();
    if (size.x > 0 && size.y > 0 && m_pFormEditor && m_pCodeEditor) {
        m_pFormEditor->SetSize(0, 0, size.x, size.y);
        m_pCodeEditor->SetSize(0, 0, size.x, size.y);
    }
    event.Skip();
}

void CMainViewDialog::ShowForm()
{
    wxBusyCursor wait;
    m_nMode = MODE_FORM;
    m_pDoc->m_strText = m_pCodeEditor->GetEdit().GetText();
    const bool bCheckOk = m_pCodeEditor->CheckProfile();
    // A never-saved profile fails the check for want of a file, but what it lacks is a form page.
    const bool bSaved = !m_pDoc->m_strFilePath.empty();
    m_pFormEditor->ShowProfileForm(bSaved && !bCheckOk);
    m_pCodeEditor->Hide();
    m_pFormEditor->Show();
}

void CMainViewDialog::ShowCode()
{
    wxBusyCursor wait;
    // The code shows its messages itself.
    if (!Apply(false)) {
        return;
    }
    m_pFormEditor->Hide();
    m_pCodeEditor->Show();
    m_nMode = MODE_CODE;
    m_pFormEditor->ShowResourcePage(FORM_PAGE_LOADING);
    m_pCodeEditor->GetEdit().SetFocus();
}

bool CMainViewDialog::ApplyForm()
{
    return Apply(true);
}

bool CMainViewDialog::Apply(bool bReportErrors)
{
    // Only an apply from the profile's own page can leave errors the user has not seen.
    const bool bFormShown = m_nMode == MODE_FORM && m_pFormEditor->IsProfilePageShown();
    m_formCodeEditor.m_bCheckOk = true;
    m_bApplyLeftErrors = false;
    if (!ApplyFormValues(*m_pFormEditor, m_pCodeEditor ? &m_formCodeEditor : nullptr)) {
        return false;
    }
    m_bApplyLeftErrors = bFormShown && !m_formCodeEditor.m_bCheckOk;
    if (m_bApplyLeftErrors && bReportErrors) {
        ReportFormErrors();
    }
    return true;
}

void CMainViewDialog::ReportFormErrors()
{
    const CompilerMessage* const pFirst = m_pCodeEditor->GetMessages().FirstError();
    std::string first = pFirst ? Cp1251ToUtf8(pFirst->strText) : std::string();
    if (pFirst && pFirst->nStart >= 0 && pFirst->strFile == m_pDoc->m_strFilePath) {
        const std::string_view text = m_pDoc->m_strText;
        const auto nLine = std::count(text.begin(), text.begin() + std::min<size_t>(pFirst->nStart, text.size()), '\n');
        first += " (строка " + std::to_string(nLine + 1) + ")";
    }
    ShellPrompts().SetStatusText(first.empty() ? kProfileHasErrors : first);
    ShellPrompts().MessageBox(std::string(kFormLeftErrors) + (first.empty() ? "" : "\r\n\r\n" + first) +
                                  "\r\n\r\nИсправьте ошибку в коде (Ctrl+M).",
                              PROMPT_OK, PROMPT_ICON_ERROR);
    // Not shown as if all were well: the page of a profile with errors, once this apply is over.
    CallAfter([this] {
        if (m_nMode == MODE_FORM) {
            m_pFormEditor->ShowProfileForm(true);
        }
    });
}

void CMainViewDialog::Programming()
{
    if (m_nMode == MODE_FORM) {
        wxBusyCursor wait;
        // A profile the apply left with errors has been reported already.
        if (!ApplyForm() || m_bApplyLeftErrors) {
            return;
        }
    }
    m_pCodeEditor->ProgramDevice();
}

void CMainViewDialog::Toggle()
{
    if (m_nMode == MODE_CODE) {
        ShowForm();
    } else {
        ShowCode();
    }
}

bool CMainViewDialog::CanCreateForm() const
{
    return !m_pDoc->m_strFilePath.empty() && FindFormPage(m_pDoc->m_strFilePath).empty();
}

void CMainViewDialog::CreateForm()
{
    wxBusyCursor wait;
    // From the text being edited, so that the page binds what the user sees; the profile's file
    // gives the page its name and folder.
    std::string page;
    std::string error;
    if (!WriteSettingsForm(m_pDoc->m_strFilePath, std::string(m_pCodeEditor->GetEdit().GetText()), page, error)) {
        ShellPrompts().MessageBox(error, PROMPT_OK, PROMPT_ICON_WARNING);
        return;
    }
    ShowForm();
}

void CMainViewDialog::FormTextChanged()
{
    m_pDoc->UpdateModifiedMark();
}

void CMainViewDialog::ProgramFile(const std::string& path)
{
    wxBusyCursor wait;
    // The programmer beside this program first, else on PATH; the path is its one argument, no shell.
    const char* const searchPath = std::getenv("PATH");
    const std::string program = FindProgram("kestova", ExecutableDir(), searchPath ? searchPath : "");
    std::string error;
    if (program.empty() || !StartProgram(program, {path}, error)) {
        ShellPrompts().MessageBox("Не удалось запустить программатор!", PROMPT_OK, PROMPT_ICON_WARNING);
    }
    m_pFormEditor->Refresh();
    m_pFormEditor->Update();
}

// --- CBelvaneView ---

wxIMPLEMENT_DYNAMIC_CLASS(CBelvaneView, wxView);

bool CBelvaneView::OnCreate(wxDocument* pDoc, long)
{
    CChildFrame* const pFrame = CreateChildFrame(pDoc, this);
    if (!pFrame) {
        return false;
    }
    SetFormPrompts(&g_shellFormPrompts);
    SetCodeEditorPrompts(&g_shellCodeEditorPrompts);
    m_pDialog = new CMainViewDialog(static_cast<CBelvaneDoc*>(pDoc));
    if (!m_pDialog->Create(pFrame)) {
        m_pDialog->Destroy();
        m_pDialog = nullptr;
        return false;
    }
    SetFrame(pFrame);
    pFrame->Show();
    Activate(true);
    return true;
}

void CBelvaneView::OnUpdate(wxView*, wxObject*)
{
    m_pDialog->GetCodeEditor().LoadDocumentText();
    m_bTextTakenOver = true;
    static_cast<CBelvaneDoc*>(GetDocument())->UpdateModifiedMark();
}

bool CBelvaneView::OnClose(bool bDeleteWindow)
{
    // The document manager has run the close prompt before it closes the views.
    Activate(false);
    if (bDeleteWindow && m_pDialog) {
        m_pDialog->Destroy();
        m_pDialog = nullptr;
    }
    return true;
}

void CBelvaneView::OnActivateView(bool bActivate, wxView*, wxView*)
{
    if (bActivate && m_pDialog) {
        static_cast<CBelvaneDoc*>(GetDocument())->SetCurrentFolder();
        if (m_bTextTakenOver) {
            m_pDialog->GetCodeEditor().CheckProfile();
        }
    }
}

void CBelvaneView::BringToFront()
{
    auto* const pFrame = wxDynamicCast(GetFrame(), wxMDIChildFrame);
    if (!pFrame) {
        return;
    }
    pFrame->Activate();
    if (wxWindow* const pMain = pFrame->GetParent()) {
        pMain->Raise();
    }
}

ViewMode CBelvaneView::GetMode() const
{
    if (!m_pDialog || !m_bTextTakenOver) {
        return MODE_NONE;
    }
    // In the first half second the code editor already holds the text without the file's CRs.
    return m_pDialog->GetMode() == MODE_FORM ? MODE_FORM : MODE_CODE;
}

std::string CBelvaneView::GetCodeEditorText() const
{
    return m_pDialog->GetCodeEditor().GetEdit().GetText();
}

bool CBelvaneView::ApplyForm()
{
    return m_pDialog->ApplyForm();
}

std::optional<std::string> CBelvaneView::GetFormTextToWrite() const
{
    return m_pDialog ? m_pDialog->GetFormEditor().GetTextToWrite() : std::nullopt;
}

bool CBelvaneView::IsViewCommand(int nId)
{
    switch (nId) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
    case ID_EDIT_SELECT_ALL:
    case ID_TOOLS_PROGRAMMING:
    case ID_VIEW_TOGGLE_FORM:
    case ID_TOOLS_CREATE_FORM:
        return true;
    default:
        return false;
    }
}

void CBelvaneView::OnCommand(int nId)
{
    if (!m_pDialog) {
        return;
    }
    switch (nId) {
    case ID_TOOLS_PROGRAMMING:
        m_pDialog->Programming();
        return;
    case ID_VIEW_TOGGLE_FORM:
        m_pDialog->Toggle();
        return;
    case ID_TOOLS_CREATE_FORM:
        if (IsCommandEnabled(nId)) {
            m_pDialog->CreateForm();
        }
        return;
    default:
        break;
    }
    if (!IsCommandEnabled(nId)) {
        return;
    }
    CColorEdit& edit = m_pDialog->GetCodeEditor().GetEdit();
    wxCommandEvent command(wxEVT_MENU, nId);
    command.SetEventObject(&edit);
    edit.GetEventHandler()->ProcessEvent(command);
    static_cast<CBelvaneDoc*>(GetDocument())->UpdateModifiedMark();
}

bool CBelvaneView::IsCommandEnabled(int nId) const
{
    if (!m_pDialog) {
        return false;
    }
    if (nId == ID_TOOLS_PROGRAMMING || nId == ID_VIEW_TOGGLE_FORM) {
        return true;
    }
    if (nId == ID_TOOLS_CREATE_FORM) {
        return m_pDialog->GetMode() != MODE_NONE && m_pDialog->CanCreateForm();
    }
    CColorEdit& edit = m_pDialog->GetCodeEditor().GetEdit();
    if (wxWindow::FindFocus() != &edit) {
        return false;
    }
    switch (nId) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
        return edit.HasSelection();
    case ID_EDIT_PASTE: {
        // Update-UI also runs while the clipboard waits for its owner; it must not open it again.
        if (wxTheClipboard->IsOpened()) {
            return true;
        }
        wxClipboardLocker lock;
        return !!lock && wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
    }
    case ID_EDIT_UNDO:
        return edit.CanUndo();
    case ID_EDIT_REDO:
        return edit.CanRedo();
    case ID_EDIT_SELECT_ALL:
        return true;
    default:
        return false;
    }
}
