/*
 * Maps the suite's button and icon enums onto a wxMessageDialog style and replaces the stock
 * button labels with the caller's UTF-8 strings. The dialog's result is then turned back into a
 * MessageBoxAnswer. Every string goes through wxString::FromUTF8 on the way in.
 */
#include "platform/MessageBox.h"

#include <wx/msgdlg.h>

const MessageBoxLabels& RussianButtonLabels()
{
    // Built on the first call and kept for the program's life, so callers may hold the reference.
    static const MessageBoxLabels labels{"Да", "Нет", "Отмена", "ОК"};
    return labels;
}

MessageBoxAnswer ShowMessageBox(wxWindow* pParent, const std::string& text, const std::string& caption,
                                MessageBoxButtons buttons, MessageBoxIcon icon, const MessageBoxLabels& labels)
{
    long style = 0;
    switch (icon) {
    case MESSAGE_BOX_INFORMATION: style = wxICON_INFORMATION; break;
    case MESSAGE_BOX_QUESTION: style = wxICON_QUESTION; break;
    case MESSAGE_BOX_WARNING: style = wxICON_WARNING; break;
    case MESSAGE_BOX_ERROR: style = wxICON_ERROR; break;
    }
    switch (buttons) {
    case MESSAGE_BOX_OK: style |= wxOK; break;
    case MESSAGE_BOX_YES_NO: style |= wxYES_NO; break;
    case MESSAGE_BOX_YES_NO_CANCEL: style |= wxYES_NO | wxCANCEL; break;
    }
    wxString screen = wxString::FromUTF8(text);
    screen.Replace("\r\n", "\n");
    wxMessageDialog box(pParent, screen, wxString::FromUTF8(caption), style);
    const wxString yes = wxString::FromUTF8(labels.strYes);
    const wxString no = wxString::FromUTF8(labels.strNo);
    const wxString cancel = wxString::FromUTF8(labels.strCancel);
    const wxString ok = wxString::FromUTF8(labels.strOk);
    // Only the labels of buttons in the chosen style are set; the other strings go unused.
    switch (buttons) {
    case MESSAGE_BOX_OK: box.SetOKLabel(ok); break;
    case MESSAGE_BOX_YES_NO: box.SetYesNoLabels(yes, no); break;
    case MESSAGE_BOX_YES_NO_CANCEL: box.SetYesNoCancelLabels(yes, no, cancel); break;
    }
    switch (box.ShowModal()) {
    case wxID_YES: return MESSAGE_BOX_ANSWER_YES;
    case wxID_NO: return MESSAGE_BOX_ANSWER_NO;
    case wxID_OK: return MESSAGE_BOX_ANSWER_OK;
    default:
        // Any other id, such as a box closed from its title bar, becomes Cancel, No or OK
        // depending on which buttons the box had.
        return buttons == MESSAGE_BOX_YES_NO_CANCEL ? MESSAGE_BOX_ANSWER_CANCEL
             : buttons == MESSAGE_BOX_YES_NO        ? MESSAGE_BOX_ANSWER_NO
                                                    : MESSAGE_BOX_ANSWER_OK;
    }
}
