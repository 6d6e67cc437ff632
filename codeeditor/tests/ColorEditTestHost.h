#pragma once
// A host that records what the text model asked of its window.

#include <string>

#include "codeeditor/ColorEditModel.h"

// Counts the model's calls to its window.
class CRecordingHost final : public IColorEditHost {
public:
    void Beep() override { ++nBeeps; }
    void TextChanged() override { ++nTextChanged; }
    void CaretMoved() override { ++nCaretMoved; }
    void UpdateCaret(bool bShow) override { bCaretShown = bShow; }
    void ShowScrollBars(const ScrollBarInfo& vertical, const ScrollBarInfo& horizontal) override
    {
        lastVertical = vertical;
        lastHorizontal = horizontal;
    }

    int nBeeps = 0;
    int nTextChanged = 0;
    int nCaretMoved = 0;
    bool bCaretShown = false;
    ScrollBarInfo lastVertical;
    ScrollBarInfo lastHorizontal;
};

// The model's text as a string.
std::string TextOf(const CColorEditModel& model);

// Code page 1251 bytes of a UTF-8 literal.
std::string Cp(const char* utf8);
