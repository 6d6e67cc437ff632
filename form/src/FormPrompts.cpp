#include "form/FormPrompts.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

namespace {

class CWindowPrompts final : public IFormPrompts {
public:
    FormPromptAnswer MessageBox(const std::string& text, FormPromptButtons buttons) override
    {
        const long style = wxICON_WARNING | (buttons == FORM_PROMPT_YES_NO ? wxYES_NO : wxOK);
        const int answer = wxMessageBox(wxString::FromUTF8(text), wxTheApp->GetAppDisplayName(), style);
        if (buttons == FORM_PROMPT_OK) {
            return FORM_ANSWER_OK;
        }
        return answer == wxYES ? FORM_ANSWER_YES : FORM_ANSWER_NO;
    }
};

CWindowPrompts g_windowPrompts;
IFormPrompts* g_pPrompts = nullptr;

}  // namespace

IFormPrompts& FormPrompts()
{
    return g_pPrompts ? *g_pPrompts : g_windowPrompts;
}

void SetFormPrompts(IFormPrompts* pPrompts)
{
    g_pPrompts = pPrompts;
}
