/*
 * Routes the shell's prompts, save-path dialog and status text through one replaceable
 * IShellPrompts object. By default it is an object that shows real message boxes, the file dialog
 * and the top window's status bar. SetShellPrompts swaps in another implementation, and passing
 * null restores the default.
 */
#include "shell/ShellPrompts.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/frame.h>

#include "platform/MessageBox.h"

namespace {

// Real message boxes, the file dialog and the main window's status bar.
class CWindowPrompts final : public IShellPrompts {
public:
    PromptAnswer MessageBox(const std::string& text, PromptButtons buttons, PromptIcon icon) override
    {
        // Any icon other than warning or question shows as an error, and any button set other than
        // OK or Yes/No shows Yes/No/Cancel; the title is the app's display name, or empty with no
        // app.
        const MessageBoxIcon boxIcon = icon == PROMPT_ICON_WARNING  ? MESSAGE_BOX_WARNING
                                     : icon == PROMPT_ICON_QUESTION ? MESSAGE_BOX_QUESTION
                                                                    : MESSAGE_BOX_ERROR;
        const MessageBoxButtons boxButtons = buttons == PROMPT_OK       ? MESSAGE_BOX_OK
                                           : buttons == PROMPT_YES_NO   ? MESSAGE_BOX_YES_NO
                                                                        : MESSAGE_BOX_YES_NO_CANCEL;
        switch (ShowMessageBox(nullptr, text, wxTheApp ? wxTheApp->GetAppDisplayName().utf8_string() : std::string(),
                               boxButtons, boxIcon, RussianButtonLabels())) {
        case MESSAGE_BOX_ANSWER_YES: return ANSWER_YES;
        case MESSAGE_BOX_ANSWER_NO: return ANSWER_NO;
        case MESSAGE_BOX_ANSWER_CANCEL: return ANSWER_CANCEL;
        // OK and any unlisted answer both come back as ANSWER_OK.
        case MESSAGE_BOX_ANSWER_OK: break;
        }
        return ANSWER_OK;
    }

    // Suggests the given path with the ev extension and asks before overwriting; wxFileSelector
    // returns an empty string when the user cancels.
    std::string AskSavePath(const std::string& suggestedPath) override
    {
        const wxString chosen = wxFileSelector(wxString::FromUTF8("Сохранить как"), wxString(),
                                               wxString::FromUTF8(suggestedPath), "ev",
                                               "Belvane (*.ev)|*.ev|*|*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        return chosen.utf8_string();
    }

    // Writes field 0 of the top window only if it is a frame with a status bar; otherwise the text
    // is dropped.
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
    // Null puts back the default window prompts, so ShellPrompts always has an object to return.
    g_pPrompts = pPrompts ? pPrompts : &g_windowPrompts;
}
