#pragma once
// The seam through which the shell asks the user: message boxes, the file name prompt, the status line.

#include <string>

enum PromptButtons {
    PROMPT_OK,
    PROMPT_YES_NO,
    PROMPT_YES_NO_CANCEL,
};

enum PromptIcon {
    PROMPT_ICON_WARNING,
    PROMPT_ICON_QUESTION,
    PROMPT_ICON_ERROR,
};

enum PromptAnswer {
    ANSWER_OK,
    ANSWER_YES,
    ANSWER_NO,
    ANSWER_CANCEL,
};

// Texts are UTF-8 and may hold \r\n line breaks.
class IShellPrompts {
public:
    virtual PromptAnswer MessageBox(const std::string& text, PromptButtons buttons, PromptIcon icon) = 0;
    // The path to save a new profile under; empty when the user cancelled.
    virtual std::string AskSavePath(const std::string& suggestedPath) = 0;
    virtual void SetStatusText(const std::string& text) = 0;

protected:
    ~IShellPrompts() = default;
};

// The prompts in force: the window-system ones unless a test installed its own.
IShellPrompts& ShellPrompts();

// Installs prompts (null restores the window-system ones).
void SetShellPrompts(IShellPrompts* pPrompts);
