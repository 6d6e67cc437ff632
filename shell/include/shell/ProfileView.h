#pragma once
// What the profile document needs from its view.

#include <optional>
#include <string>

class CColorEdit;

enum ViewMode {
    MODE_NONE = 0,
    MODE_FORM = 1,
    MODE_CODE = 2,
};

// What became of the form's values when the document asked for them.
enum ApplyAnswer {
    APPLY_DONE,           // in the document's text
    APPLY_DECLINED,       // the user refused the removal of forbidden characters
    APPLY_NOT_ANSWERING,  // the form page does not answer; nothing written
    APPLY_FAILED,         // not written for another reason, told to the user already
    APPLY_BUSY,           // other work is running; nothing written
};

// Implemented by the profile view; the document reaches its first view through it.
class IProfileView {
public:
    virtual ViewMode GetMode() const = 0;
    virtual std::string GetCodeEditorText() const = 0;
    // Writes the form's values into the document's text.
    virtual ApplyAnswer ApplyForm() = 0;
    // In form mode, the text the form would write, as far as known without asking the page; none
    // when not known (it then counts as changed).
    virtual std::optional<std::string> GetFormTextToWrite() const { return std::nullopt; }
    // The colour edit of the code editor, which the main window's find and edit commands reach.
    virtual CColorEdit* GetColorEdit() { return nullptr; }
    // Shows the profile's tab on top, so that a question about it is asked over it.
    virtual void BringToFront() {}

protected:
    ~IProfileView() = default;
};
