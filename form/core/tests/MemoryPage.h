#pragma once
// A page of form elements held in memory, behaving as the web engine's elements do
// for what the binding uses, and a reader of such elements from HTML text. The
// binding cases (BindingCases.h) run on it and on the engine alike, so each value
// clean-up it copies from the engine is checked against the engine.

#include <string>
#include <vector>

#include "form/FormBinding.h"

namespace formtest {

struct MemoryElement {
    MemoryElement(std::string tag, std::string type, std::string id, std::string name = {})
        : strTag(std::move(tag)), strType(std::move(type)), strId(std::move(id)), strName(std::move(name)) {}

    std::string strTag;   // as written in the page: "input", "SELECT", ...
    std::string strType;  // type attribute of an INPUT
    std::string strId;
    std::string strName;
    std::string strValue;
    bool bChecked = false;
    bool bReadOnly = false;               // readonly: the user cannot type into it
    std::vector<std::string> arrOptions;  // values of a SELECT's options
};

class CMemoryPage : public IFormElements {
public:
    CMemoryPage() = default;
    explicit CMemoryPage(std::vector<MemoryElement> elements) : m_elements(std::move(elements)) {}

    bool FindElement(const std::string& name, std::string& tagName, std::string& inputType) override;
    bool GetValue(const std::string& name, std::string& value) override;
    bool SetValue(const std::string& name, const std::string& value) override;
    bool GetChecked(const std::string& name, bool& checked) override;
    bool SetChecked(const std::string& name, bool checked) override;

    // What a user does: types a value, or ticks ("1") or clears ("0") a checkbox or
    // radio button (ticking a radio clears the others of its name). A read-only field
    // takes nothing.
    void UserSets(const std::string& name, const std::string& value);
    // The element of that id or name, for checking what it shows.
    const MemoryElement* Element(const std::string& name) { return Find(name); }
    const std::vector<MemoryElement>& Elements() const { return m_elements; }

private:
    MemoryElement* Find(const std::string& name);
    std::vector<MemoryElement> m_elements;
};

// The INPUT, SELECT (with its options) and TEXTAREA elements of an HTML text.
std::vector<MemoryElement> ReadElements(const std::string& html);

// The bytes of a file; empty when it cannot be read.
std::string ReadBytes(const std::string& path);

// Decodes a quoted-printable body.
std::string DecodeQuotedPrintable(const std::string& text);
// Decodes base64, skipping line breaks.
std::string DecodeBase64(const std::string& text);

}  // namespace formtest
