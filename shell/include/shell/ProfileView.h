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

// Implemented by the profile view; the document reaches its first view through it.
class IProfileView {
public:
    virtual ViewMode GetMode() const = 0;
    virtual std::string GetCodeEditorText() const = 0;
    // Writes the form's values into the document's text; false when the user refused a correction.
    virtual bool ApplyForm() = 0;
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
