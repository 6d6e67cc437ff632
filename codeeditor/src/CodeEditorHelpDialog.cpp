#include "codeeditor/CodeEditorHelpDialog.h"

namespace {

constexpr const char* kHelpBody = "help_body";

HtmlHostOptions HelpOptions()
{
    HtmlHostOptions options;
    options.bPageScripts = false;
    options.bBlockNavigation = true;
    options.bOpenLinksOutside = true;
    return options;
}

}  // namespace

CCodeEditorHelpDialog::CCodeEditorHelpDialog(wxWindow* pParent, wxWindowID id, const wxPoint& pos,
                                             const wxSize& size)
    : CHtmlHost(pParent, id, HelpOptions(), 0, pos,
                size == wxDefaultSize ? pParent->ConvertDialogToPixels(wxSize(186, 90)) : size, wxBORDER_SIMPLE)
{
    SetDocumentCompleteHandler([this](const std::string&) { OnPageReady(); });
    LoadResourcePage(kPageId);
}

bool CCodeEditorHelpDialog::SetHelpContent(const std::string& fragment)
{
    if (!IsPageLoaded()) {
        m_strPending = fragment;
        m_bHasPending = true;
        return true;
    }
    m_bHasPending = false;
    return SetElementHtml(kHelpBody, fragment);
}

void CCodeEditorHelpDialog::OnPageReady()
{
    if (m_bHasPending) {
        m_bHasPending = false;
        SetElementHtml(kHelpBody, m_strPending);
    }
}
