/*
 * Implements the packer's prompts with wxWidgets file dialogs and message boxes. Each one is modal
 * on the given parent and captioned "harlune". A cancelled file choice comes back as an empty path
 * or an empty list. WithPackExtension sits beside them so the dialog can complete a typed save
 * name before it asks about replacing an existing file.
 */
#include "PackerPrompts.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

namespace {

const char* const CAPTION = "harlune";

}  // namespace

wxArrayString CDesktopPrompts::ChooseWavFiles(wxWindow* parent)
{
    // wxFD_MULTIPLE lets several files be picked at once; the filter lists both spellings of the
    // extension for file systems that compare names case-sensitively.
    wxFileDialog dialog(parent, "Open", "", "", " (*.wav)|*.wav;*.WAV",
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    wxArrayString paths;
    if (dialog.ShowModal() == wxID_OK)
        dialog.GetPaths(paths);
    return paths;
}

// The box's own overwrite question would see the name before ".psnd" is
// added; the packer asks once the name is complete.
wxString CDesktopPrompts::ChooseSavePath(wxWindow* parent)
{
    wxFileDialog dialog(parent, "Save As", "", "pack.psnd", " (*.psnd)|*.psnd", wxFD_SAVE);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

wxString WithPackExtension(const wxString& path)
{
    wxFileName name(path);
    // A name that already has an extension, such as "pack.bin", is kept as it is; "pack" becomes
    // "pack.psnd".
    if (!name.HasExt())
        name.SetExt("psnd");
    return name.GetFullPath();
}

wxString CDesktopPrompts::ChooseLoadPath(wxWindow* parent)
{
    wxFileDialog dialog(parent, "Open", "", "", " (*.psnd)|*.psnd", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

void CDesktopPrompts::ShowMessage(wxWindow* parent, const wxString& text)
{
    wxMessageBox(text, CAPTION, wxOK, parent);
}

bool CDesktopPrompts::AskYesNo(wxWindow* parent, const wxString& text)
{
    return wxMessageBox(text, CAPTION, wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

PromptAnswer CDesktopPrompts::AskYesNoCancel(wxWindow* parent, const wxString& text)
{
    // Any answer other than yes or no, including closing the box, counts as cancel.
    switch (wxMessageBox(text, CAPTION, wxYES_NO | wxCANCEL | wxICON_QUESTION, parent)) {
    case wxYES:
        return PromptAnswer::YES;
    case wxNO:
        return PromptAnswer::NO;
    default:
        return PromptAnswer::CANCEL;
    }
}

void CDesktopPrompts::ShowAbout(wxWindow* parent)
{
    wxMessageBox("harlune Version 1.0", "About harlune", wxOK | wxICON_INFORMATION, parent);
}
