/*
 * Shows the prompts as wxWidgets modal dialogs, and each call blocks until the user answers. Both
 * questions return an empty string when cancelled, so the caller can keep its previous choice.
 */
#include "ProgrammerPrompts.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace {

const char* const CAPTION = "kestova";
// "All files" is every name here, not only the names with a dot.
const char* const PROGRAM_FILES =
    "Profile code files(*.evc)|*.evc|Sound Containers(*.psnd)|*.psnd|All files(*.*)|*";

}  // namespace

void CDesktopPrompts::ShowMessage(wxWindow* parent, const wxString& text)
{
    wxMessageBox(text, CAPTION, wxOK, parent);
}

wxString CDesktopPrompts::ChooseProgramFile(wxWindow* parent, const wxString& folder)
{
    wxFileDialog dialog(parent, "Open", folder, "", PROGRAM_FILES, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

void CDesktopPrompts::ShowAbout(wxWindow* parent)
{
    wxMessageBox("kestova Version 1.0", "About kestova", wxOK | wxICON_INFORMATION, parent);
}

wxString CDesktopPrompts::AskPortPath(wxWindow* parent)
{
    wxTextEntryDialog dialog(parent, "Path of the serial port, for example /dev/ttyAMA0:", "Other port", "/dev/");
    // Blanks around the typed path are stripped, so an answer of only blanks comes back empty,
    // just as a cancel does.
    return dialog.ShowModal() == wxID_OK ? dialog.GetValue().Strip(wxString::both) : wxString();
}
