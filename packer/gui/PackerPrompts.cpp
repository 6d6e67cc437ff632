#include "PackerPrompts.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

namespace {

const char* const CAPTION = "harlune";

}  // namespace

wxArrayString CDesktopPrompts::ChooseWavFiles(wxWindow* parent)
{
    wxFileDialog dialog(parent, "Open", "", "", " (*.wav)|*.wav;*.WAV",
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    wxArrayString paths;
    if (dialog.ShowModal() == wxID_OK)
        dialog.GetPaths(paths);
    return paths;
}

wxString CDesktopPrompts::ChooseSavePath(wxWindow* parent)
{
    wxFileDialog dialog(parent, "Save As", "", "pack.psnd", " (*.psnd)|*.psnd",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    wxFileName path(dialog.GetPath());
    if (!path.HasExt())
        path.SetExt("psnd");
    return path.GetFullPath();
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

void CDesktopPrompts::ShowAbout(wxWindow* parent)
{
    wxMessageBox("harlune Version 1.0", "About harlune", wxOK | wxICON_INFORMATION, parent);
}
