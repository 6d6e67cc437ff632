/*
 * Gives the code editor one place to show warnings: a message box titled with the application's
 * display name, unless a replacement set through SetCodeEditorPrompts takes over.
 */
#include "codeeditor/CodeEditorPrompts.h"

#include <wx/app.h>

#include "platform/MessageBox.h"

namespace {

class CWindowPrompts final : public ICodeEditorPrompts {
public:
    void Warn(const std::string& text) override
    {
        ShowMessageBox(nullptr, text, wxTheApp ? wxTheApp->GetAppDisplayName().utf8_string() : std::string(),
                       MESSAGE_BOX_OK, MESSAGE_BOX_WARNING, RussianButtonLabels());
    }
};

CWindowPrompts g_windowPrompts;
// Null until SetCodeEditorPrompts installs a replacement; passing null again brings back the
// message box.
ICodeEditorPrompts* g_pPrompts = nullptr;

}  // namespace

ICodeEditorPrompts& CodeEditorPrompts()
{
    return g_pPrompts ? *g_pPrompts : g_windowPrompts;
}

void SetCodeEditorPrompts(ICodeEditorPrompts* pPrompts)
{
    g_pPrompts = pPrompts;
}
