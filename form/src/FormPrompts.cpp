/*
 * Routes the form's questions to a replaceable prompter: FormPrompts returns the one given to
 * SetFormPrompts, or else a built-in one that shows a warning box titled with the application's
 * display name.
 */
#include "form/FormPrompts.h"

#include <wx/app.h>

#include "platform/MessageBox.h"

namespace {

class CWindowPrompts final : public IFormPrompts {
public:
    FormPromptAnswer MessageBox(const std::string& text, FormPromptButtons buttons) override
    {
        const MessageBoxAnswer answer =
            ShowMessageBox(nullptr, text, wxTheApp ? wxTheApp->GetAppDisplayName().utf8_string() : std::string(),
                           buttons == FORM_PROMPT_YES_NO ? MESSAGE_BOX_YES_NO : MESSAGE_BOX_OK, MESSAGE_BOX_WARNING,
                           RussianButtonLabels());
        // An OK box has only one answer, whatever the box itself returned.
        if (buttons == FORM_PROMPT_OK) {
            return FORM_ANSWER_OK;
        }
        return answer == MESSAGE_BOX_ANSWER_YES ? FORM_ANSWER_YES : FORM_ANSWER_NO;
    }
};

CWindowPrompts g_windowPrompts;
IFormPrompts* g_pPrompts = nullptr;

}  // namespace

IFormPrompts& FormPrompts()
{
    return g_pPrompts ? *g_pPrompts : g_windowPrompts;
}

// nullptr brings back the built-in box; pPrompts is not deleted here, so the caller keeps it alive
// while it is set.
void SetFormPrompts(IFormPrompts* pPrompts)
{
    g_pPrompts = pPrompts;
}
