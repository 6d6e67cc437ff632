#pragma once
// Writing the settings form's values into the profile and bringing the code editor in step.

#include <string>
#include <string_view>

class CFormEditorDialog;

// The code editor as the form needs it.
class IFormCodeEditor {
public:
    virtual std::string GetText() const = 0;
    // Replaces the editor's text as one undoable edit (none when unchanged); false when the
    // editor refuses it (longer than it can hold). It may drop characters it never holds.
    virtual bool SetText(std::string_view text) = 0;
    // Checks the editor's text and refills the document's tags from it.
    virtual bool CheckProfile() = 0;

protected:
    ~IFormCodeEditor() = default;
};

enum FormApplyResult {
    FORM_APPLIED,        // the form's values are in the document and the code editor
    FORM_DECLINED,       // the user refused the removal of forbidden characters
    FORM_NOT_ANSWERING,  // the form page does not answer: what it shows cannot be read
    FORM_NOT_WRITTEN,    // the editor is missing or refused the text (the user has been told)
    FORM_BUSY,           // another apply is running
};

// The whole apply: collect (asking once, through the form prompts, whether forbidden characters
// may be removed), put the text into the editor, check it and fill the form again. Unless
// FORM_APPLIED, the document's text is as it was.
FormApplyResult ApplyFormValues(CFormEditorDialog& form, IFormCodeEditor* pEditor);
