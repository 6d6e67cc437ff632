#pragma once
// The modal questions the programmer asks: the file to program, another port, messages,
// the About box. Windowed tests answer them without a modal loop.

#include <wx/string.h>
#include <wx/window.h>

class CProgrammerPrompts {
public:
    virtual ~CProgrammerPrompts() = default;

    // A message box with only an OK button.
    virtual void ShowMessage(wxWindow* parent, const wxString& text) = 0;
    // An existing file to program, the dialog opening in folder; empty when cancelled.
    virtual wxString ChooseProgramFile(wxWindow* parent, const wxString& folder) = 0;
    virtual void ShowAbout(wxWindow* parent) = 0;
    // The path of a port that is not in the list; empty when cancelled.
    virtual wxString AskPortPath(wxWindow* parent) = 0;
};

// The prompts as the desktop's own dialogs.
class CDesktopPrompts : public CProgrammerPrompts {
public:
    void ShowMessage(wxWindow* parent, const wxString& text) override;
    wxString ChooseProgramFile(wxWindow* parent, const wxString& folder) override;
    void ShowAbout(wxWindow* parent) override;
    wxString AskPortPath(wxWindow* parent) override;
};
