#pragma once
// Message boxes whose buttons speak the language of their text. The window system's stock
// labels follow the process locale, which need not be the language the program speaks.

#include <string>

class wxWindow;

enum MessageBoxButtons {
    MESSAGE_BOX_OK,
    MESSAGE_BOX_YES_NO,
    MESSAGE_BOX_YES_NO_CANCEL,
};

enum MessageBoxIcon {
    MESSAGE_BOX_INFORMATION,
    MESSAGE_BOX_QUESTION,
    MESSAGE_BOX_WARNING,
    MESSAGE_BOX_ERROR,
};

enum MessageBoxAnswer {
    MESSAGE_BOX_ANSWER_OK,
    MESSAGE_BOX_ANSWER_YES,
    MESSAGE_BOX_ANSWER_NO,
    MESSAGE_BOX_ANSWER_CANCEL,
};

// Button labels in UTF-8.
struct MessageBoxLabels {
    std::string strYes;
    std::string strNo;
    std::string strCancel;
    std::string strOk;
};

// "Да", "Нет", "Отмена", "ОК".
const MessageBoxLabels& RussianButtonLabels();

// Shows a modal box (text and caption in UTF-8, \r\n shown as one line break) over pParent, or
// over the active top window when it is null, and gives the button chosen. Closing the
// box without a button counts as Cancel, or as No when it has no Cancel.
MessageBoxAnswer ShowMessageBox(wxWindow* pParent, const std::string& text, const std::string& caption,
                                MessageBoxButtons buttons, MessageBoxIcon icon, const MessageBoxLabels& labels);
