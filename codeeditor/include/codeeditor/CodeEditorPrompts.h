#pragma once
// The seam through which the code editor tells the user something.

#include <string>

// Texts are UTF-8 and may hold \r\n line breaks; every box has an OK button and the warning icon.
class ICodeEditorPrompts {
public:
    virtual void Warn(const std::string& text) = 0;

protected:
    ~ICodeEditorPrompts() = default;
};

// The prompts in force: the window-system ones unless others were installed.
ICodeEditorPrompts& CodeEditorPrompts();

// Installs prompts (null restores the window-system ones).
void SetCodeEditorPrompts(ICodeEditorPrompts* pPrompts);
