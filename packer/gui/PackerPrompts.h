#pragma once
// The modal questions the packer asks: file choices, messages, the About box.
// Windowed tests answer them without a modal loop.

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/window.h>

enum class PromptAnswer { YES, NO, CANCEL };

class CPackerPrompts {
public:
    virtual ~CPackerPrompts() = default;

    // WAV files to add; empty when cancelled.
    virtual wxArrayString ChooseWavFiles(wxWindow* parent) = 0;
    // Container to write, as typed: the packer adds ".psnd" and asks before
    // replacing a file. Empty when cancelled.
    virtual wxString ChooseSavePath(wxWindow* parent) = 0;
    // Container to read; empty when cancelled.
    virtual wxString ChooseLoadPath(wxWindow* parent) = 0;
    // A message box with only an OK button.
    virtual void ShowMessage(wxWindow* parent, const wxString& text) = 0;
    virtual bool AskYesNo(wxWindow* parent, const wxString& text) = 0;
    virtual PromptAnswer AskYesNoCancel(wxWindow* parent, const wxString& text) = 0;
    virtual void ShowAbout(wxWindow* parent) = 0;
};

// The prompts as the desktop's own dialogs.
class CDesktopPrompts : public CPackerPrompts {
public:
    wxArrayString ChooseWavFiles(wxWindow* parent) override;
    wxString ChooseSavePath(wxWindow* parent) override;
    wxString ChooseLoadPath(wxWindow* parent) override;
    void ShowMessage(wxWindow* parent, const wxString& text) override;
    bool AskYesNo(wxWindow* parent, const wxString& text) override;
    PromptAnswer AskYesNoCancel(wxWindow* parent, const wxString& text) override;
    void ShowAbout(wxWindow* parent) override;
};

// The path a chosen save name stands for: ".psnd" added when it has no extension.
wxString WithPackExtension(const wxString& path);
