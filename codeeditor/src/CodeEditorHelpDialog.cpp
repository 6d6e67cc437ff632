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
    // A page that stopped answering is loaded anew; the help follows when it is ready.
    if (!IsAnswering()) {
        LoadResourcePage(kPageId);
    }
    if (!IsPageLoaded()) {
        m_strPending = fragment;
        m_bHasPending = true;
        return true;
    }
    m_bHasPending = false;
    return ShowHelp(fragment);
}

// The new help from its top: its heading is what the user reads first.
bool CCodeEditorHelpDialog::ShowHelp(const std::string& fragment)
{
    const bool bSet = SetElementHtml(kHelpBody, fragment);
    return ScrollToTop() && bSet;
}

void CCodeEditorHelpDialog::OnPageReady()
{
    if (m_bHasPending) {
        m_bHasPending = false;
        ShowHelp(m_strPending);
    }
}
