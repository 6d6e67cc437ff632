// The colour edit's edit commands: the accelerator table, the context menu and the clipboard.

#include <array>

#include <wx/clipbrd.h>
#include <wx/menu.h>

#include "codeeditor/ColorEdit.h"
#include "codeeditor/EditCommands.h"
#include "compiler/Cp1251.h"

namespace {

// Byte 0x98 has no character in the code page; on the clipboard it travels as the C1 control
// U+0098 and comes back as the same byte.
constexpr unsigned char kUnassignedByte = 0x98;
constexpr char32_t kUnassignedCodePoint = 0x98;

wxString ToClipboardText(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size() * 2);
    size_t nStart = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || static_cast<unsigned char>(text[i]) == kUnassignedByte) {
            utf8 += Cp1251ToUtf8(text.substr(nStart, i - nStart));
            if (i < text.size()) {
                utf8 += "\xC2\x98";
            }
            nStart = i + 1;
        }
    }
    return wxString::FromUTF8(utf8);
}

std::string FromClipboardText(const wxString& text)
{
    const std::string utf8 = text.utf8_string();
    std::string bytes;
    bytes.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = cp1251::DecodeUtf8(utf8.data(), utf8.size(), i);
        const int nByte = c == kUnassignedCodePoint ? kUnassignedByte : cp1251::FromCodePoint(c);
        bytes += static_cast<char>(nByte < 0 ? '?' : nByte);
    }
    return bytes;
}

}  // namespace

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
    m_bContextMenuOpen = true;
    PopupMenu(&menu, at);
    m_bContextMenuOpen = false;
}

void CColorEdit::OnUpdateContextMenu(wxUpdateUIEvent& event)
{
    // The context menu always offers its three commands; the windows around would grey Cut and
    // Copy without a selection, as they do in their own menus.
    if (m_bContextMenuOpen) {
        event.Enable(true);
        return;
    }
    event.Skip();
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

// Text on the clipboard keeps the edit's LF line ends, as text on Linux does.
void CColorEdit::Copy()
{
    const std::string text = m_pModel->GetSelectedText();
    wxClipboardLocker lock;
    if (!lock) {
        return;
    }
    wxTheClipboard->SetData(new wxTextDataObject(ToClipboardText(text)));
}

void CColorEdit::Cut()
{
    const std::string text = m_pModel->GetSelectedText();
    {
        wxClipboardLocker lock;
        if (!lock) {
            return;
        }
        wxTheClipboard->SetData(new wxTextDataObject(ToClipboardText(text)));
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
    m_pModel->Paste(FromClipboardText(data.GetText()));
}
