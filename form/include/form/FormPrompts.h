#pragma once
// The seam through which the settings form asks the user.

#include <string>

enum FormPromptButtons {
    FORM_PROMPT_OK,
    FORM_PROMPT_YES_NO,
};

enum FormPromptAnswer {
    FORM_ANSWER_OK,
    FORM_ANSWER_YES,
    FORM_ANSWER_NO,
};

// Texts are UTF-8; every box has the warning icon.
class IFormPrompts {
public:
    virtual FormPromptAnswer MessageBox(const std::string& text, FormPromptButtons buttons) = 0;

protected:
    ~IFormPrompts() = default;
};

// The prompts in force: the window-system ones unless a test installed its own.
IFormPrompts& FormPrompts();

// Installs prompts (null restores the window-system ones).
void SetFormPrompts(IFormPrompts* pPrompts);
