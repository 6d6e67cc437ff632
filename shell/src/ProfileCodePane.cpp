/*
 * A panel that holds the colour editor for a profile document's text. LoadDocumentText fills the
 * editor from the document and compiles it; CheckProfile refills the macros, references and groups
 * that the colouring handler reads. Each text change re-tokenizes the editor text into both the
 * document's tags and the pane's own colour tags, and then updates the document's modified mark.
 */
#include "shell/ProfileCodePane.h"

#include <wx/sizer.h>

#include "compiler/Cp1251.h"
#include "codeeditor/TextHighlighter.h"
#include "compiler/Compile.h"
#include "shell/ShellPrompts.h"

namespace {

constexpr int kColorEditId = 1002;

}  // namespace

CProfileCodePane::CProfileCodePane(wxWindow* pParent, CBelvaneDoc* pDoc)
    : wxPanel(pParent, wxID_ANY), m_pDoc(pDoc)
{
    m_pEdit = new CColorEdit;
    m_pEdit->Create(this, kColorEditId, wxDefaultPosition, wxSize(400, 300), wxBORDER_SUNKEN | wxTAB_TRAVERSAL, 100,
                    "Courier New");
    m_pEdit->SetAccelerators(LoadColorEditAccelerators());
    auto* const pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pEdit, 1, wxEXPAND);
    SetSizer(pSizer);
    // Starts the visible tags from the still-empty colour tag list, so colour queries work before
    // any text arrives.
    m_visibleTags = TagsBeforeEnd(m_colorTags);
    Bind(UWM_TEXT_CHANGED, &CProfileCodePane::OnTextChanged, this);
    Bind(UWM_GET_TEXT_COLOR, &CProfileCodePane::OnGetTextColor, this);
}

void CProfileCodePane::LoadDocumentText()
{
    m_pEdit->SetText(m_pDoc->m_strText, true);
    m_pEdit->ResetUndo();
    m_pEdit->SetSelection(0, 0, true, true);
    CheckProfile();
}

// The four collections are emptied first so that nothing from an earlier compile remains; the last
// compiler message goes to the status bar, and Refresh(false) repaints the colours without erasing
// the background.
bool CProfileCodePane::CheckProfile()
{
    m_messages.clear();
    m_macros.RemoveAll();
    m_references.RemoveAll();
    m_groups.RemoveAll();
    const bool bCompiled = cmpl_CompileProfile(m_pDoc->m_strFilePath, m_pEdit->GetText(), &m_macros, &m_references,
                                               m_groups, m_messages, m_pDoc->m_tags, m_pDoc->m_code);
    if (!m_messages.empty()) {
        ShellPrompts().SetStatusText(Cp1251ToUtf8(m_messages.back().strText));
    }
    m_pEdit->Refresh(false);
    return bCompiled;
}

void CProfileCodePane::RetokenizeText()
{
    cmpl_StringToTags(m_pEdit->GetText(), m_pDoc->m_tags);
    cmpl_StringToTags(m_pEdit->GetText(), m_colorTags);
    m_visibleTags = TagsBeforeEnd(m_colorTags);
}

void CProfileCodePane::OnTextChanged(wxCommandEvent&)
{
    RetokenizeText();
    m_pDoc->UpdateModifiedMark();
}

void CProfileCodePane::OnGetTextColor(CTextColorEvent& event)
{
    GetTextColor(m_visibleTags, m_macros, m_references, event.GetQuery());
}
