#pragma once
// The modal questions the packer asks: file choices, messages, the About box.
// Windowed tests answer them without a modal loop.

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/window.h>

#include <memory>

#include "ConversionProgress.h"
#include "packer/SoundConverter.h"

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

    // Sound files of any kind to convert; empty when cancelled.
    virtual wxArrayString ChooseSoundFiles(wxWindow* parent) = 0;
    // Rate and normalising for the conversions of one command; false when cancelled.
    virtual bool ChooseConvertOptions(wxWindow* parent, ConvertOptions& options) = 0;
    // The message of a rejected WAV file, with a second button that converts
    // it instead; true for that button.
    virtual bool OfferConversion(wxWindow* parent, const wxString& text) = 0;
    // Shows a conversion of file going on, until the returned object goes.
    virtual std::unique_ptr<CConversionProgress> ShowConversionProgress(wxWindow* parent, const wxString& file) = 0;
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
    wxArrayString ChooseSoundFiles(wxWindow* parent) override;
    bool ChooseConvertOptions(wxWindow* parent, ConvertOptions& options) override;
    bool OfferConversion(wxWindow* parent, const wxString& text) override;
    std::unique_ptr<CConversionProgress> ShowConversionProgress(wxWindow* parent, const wxString& file) override;
};

// The path a chosen save name stands for: ".psnd" added when it has no extension.
wxString WithPackExtension(const wxString& path);
