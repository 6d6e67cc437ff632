#pragma once
// CCodeEditorHelpDialog: the code editor's help pane, built-in page 151 with help in "help_body".

#include <string>

#include "form/HtmlHost.h"

// Shows help fragments. Page scripts never run, the page never leaves page 151, loads nothing
// but built-in and inline resources (its content security policy), and links open outside
// through the desktop.
class CCodeEditorHelpDialog : public CHtmlHost {
public:
    static constexpr int kPageId = 151;

    CCodeEditorHelpDialog(wxWindow* pParent, wxWindowID id = wxID_ANY,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Puts the fragment (code page 1251) into "help_body". Before the page is ready the fragment
    // is kept and set when it is. False when the page has no "help_body" or the engine does
    // not answer.
    bool SetHelpContent(const std::string& fragment);

private:
    void OnPageReady();
    bool ShowHelp(const std::string& fragment);

    std::string m_strPending;
    bool m_bHasPending = false;
};
