#include "shell/ShellPrompts.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

namespace {

wxString ToScreen(const std::string& text)
{
    wxString screen = wxString::FromUTF8(text);
    screen.Replace("\r\n", "\n");
    return screen;
}

// Real message boxes, the file dialog and the main window's status bar.
class CWindowPrompts final : public IShellPrompts {
public:
    PromptAnswer MessageBox(const std::string& text, PromptButtons buttons, PromptIcon icon) override
    {
        long style = icon == PROMPT_ICON_WARNING ? wxICON_WARNING
                   : icon == PROMPT_ICON_QUESTION ? wxICON_QUESTION
                                                  : wxICON_ERROR;
        style |= buttons == PROMPT_OK ? wxOK : buttons == PROMPT_YES_NO ? wxYES_NO : wxYES_NO | wxCANCEL;
        switch (wxMessageBox(ToScreen(text), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), style)) {
        case wxYES: return ANSWER_YES;
        case wxNO: return ANSWER_NO;
        case wxCANCEL: return ANSWER_CANCEL;
        default: return ANSWER_OK;
        }
    }

    std::string AskSavePath(const std::string& suggestedPath) override
    {
        const wxString chosen = wxFileSelector(wxString::FromUTF8("Сохранить как"), wxString(),
                                               wxString::FromUTF8(suggestedPath), "ev",
                                               "Belvane (*.ev)|*.ev|*|*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        return chosen.utf8_string();
    }

    void SetStatusText(const std::string& text) override
    {
        auto* const pFrame = wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame) : nullptr;
        if (pFrame && pFrame->GetStatusBar()) {
            pFrame->SetStatusText(wxString::FromUTF8(text));
        }
    }
};

CWindowPrompts g_windowPrompts;
IShellPrompts* g_pPrompts = &g_windowPrompts;

}  // namespace

IShellPrompts& ShellPrompts()
{
    return *g_pPrompts;
}

void SetShellPrompts(IShellPrompts* pPrompts)
{
    g_pPrompts = pPrompts ? pPrompts : &g_windowPrompts;
}
