// The colour edit's edit commands: the accelerator table, the context menu and the clipboard.

#include <array>

#include <wx/clipbrd.h>
#include <wx/menu.h>

#include "codeeditor/ColorEdit.h"
#include "codeeditor/EditCommands.h"
#include "compiler/Cp1251.h"

wxAcceleratorTable LoadColorEditAccelerators()
{
    const std::array<wxAcceleratorEntry, 6> entries = {{
        {wxACCEL_CTRL, 'C', ID_EDIT_COPY},
        {wxACCEL_CTRL, 'X', ID_EDIT_CUT},
        {wxACCEL_CTRL, 'V', ID_EDIT_PASTE},
        {wxACCEL_CTRL, 'A', ID_EDIT_SELECT_ALL},
        {wxACCEL_CTRL, 'Z', ID_EDIT_UNDO},
        {wxACCEL_CTRL, 'Y', ID_EDIT_REDO},
    }};
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

void CColorEdit::OnContextMenu(wxContextMenuEvent& event)
{
    wxMenu menu;
    menu.Append(ID_EDIT_CUT, wxString::FromUTF8("Cu&t\tCtrl+X"));
    menu.Append(ID_EDIT_COPY, wxString::FromUTF8("&Copy\tCtrl+C"));
    menu.Append(ID_EDIT_PASTE, wxString::FromUTF8("&Paste\tCtrl+V"));
    const wxPoint at = event.GetPosition() == wxDefaultPosition ? wxDefaultPosition
                                                               : ScreenToClient(event.GetPosition());
    PopupMenu(&menu, at);
}

void CColorEdit::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_EDIT_COPY: Copy(); break;
    case ID_EDIT_CUT: Cut(); break;
    case ID_EDIT_PASTE: Paste(); break;
    case ID_EDIT_SELECT_ALL: SelectAll(); break;
    case ID_EDIT_UNDO: Undo(); break;
    case ID_EDIT_REDO: Redo(); break;
    default: event.Skip(); break;
    }
}

void CColorEdit::Copy()
{
    const std::string text = m_pModel->GetClipboardText();
    wxClipboardLocker lock;
    if (!lock) {
        return;
    }
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(Cp1251ToUtf8(text))));
}

void CColorEdit::Cut()
{
    const std::string text = m_pModel->GetClipboardText();
    {
        wxClipboardLocker lock;
        if (!lock) {
            return;
        }
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(Cp1251ToUtf8(text))));
    }
    m_pModel->ReplaceSelection("", true, true);
}

void CColorEdit::Paste()
{
    wxClipboardLocker lock;
    if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
        return;
    }
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data)) {
        return;
    }
    m_pModel->Paste(Utf8ToCp1251(data.GetText().utf8_string()));
}
