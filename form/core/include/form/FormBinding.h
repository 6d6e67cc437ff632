#pragma once
// Binding of a settings form's elements to a profile's macro definitions: filling
// the elements from the values and rebuilding the text from the elements.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/Tags.h"

// The kinds of element that bind to a macro.
enum ElementKind {
    ELEMENT_UNBOUND = 0,
    ELEMENT_TEXT = 1,      // INPUT of type TEXT (or with no type)
    ELEMENT_CHECKBOX = 2,  // INPUT of type CHECKBOX
    ELEMENT_RADIO = 3,     // INPUT of type RADIO
    ELEMENT_SELECT = 4,
    ELEMENT_TEXTAREA = 5,
};

// The kind of an element from its tag name and input type, both compared
// case-insensitively; anything else is ELEMENT_UNBOUND.
ElementKind ClassifyElement(std::string_view tagName, std::string_view inputType);

// A page's elements as the HTML host reaches them. Names and values are UTF-8.
// Every call names the element by the id or name it was found by.
class IFormElements {
public:
    virtual ~IFormElements() = default;
    // The tag name and input type of the one element whose id or name equals name;
    // false when none or several match, or the engine cannot supply it.
    virtual bool FindElement(const std::string& name, std::string& tagName, std::string& inputType) = 0;
    // value: text inputs and TEXTAREA as typed; SELECT the selected option's value
    // (writing selects the option of that value).
    virtual bool GetValue(const std::string& name, std::string& value) = 0;
    virtual bool SetValue(const std::string& name, const std::string& value) = 0;
    // checked: checkbox and radio inputs.
    virtual bool GetChecked(const std::string& name, bool& checked) = 0;
    virtual bool SetChecked(const std::string& name, bool checked) = 0;
    // Whether the user changed the element since the page was filled, with their own input
    // (a script's changes do not count): only such values are written back.
    virtual bool WasSetByUser(const std::string& name) = 0;
};

// The binding of one form view. Elements count as bound only once the page now
// loading has been filled; each remembers what it showed after the fill, and one
// the user left as it was (or only a script changed) keeps its macro's old text byte
// for byte. The view calls
// PageLoadStarted whenever any page starts loading (one the page starts itself
// included) and FillForm whenever the main frame has finished loading.
class CFormBinding {
public:
    // A new page starts loading: nothing is bound until FillForm runs on it.
    void PageLoadStarted();
    bool IsPageFilled() const { return m_bPageFilled; }

    // Shows every macro value of text (code page 1251, tags of that text) in its
    // bound element; elements that no macro names keep what the page gives them.
    void FillForm(std::string_view text, const TagList& tags, IFormElements& page);

    // Rebuilds text with the values of the elements the user changed. False, with
    // result untouched, when such a value holds a forbidden character (or one code
    // page 1251 lacks) and correct is false; with correct those are removed. With
    // pRemoved every such value is read and the characters removed, or that would be,
    // are added to it (AddRemovedChars).
    bool CollectForm(std::string_view text, const TagList& tags, IFormElements& page, bool correct,
                     std::string& result, std::vector<char32_t>* pRemoved = nullptr) const;

    // One element per the kind rules; false for an unbound name. name and value are
    // code page 1251; GetElementValue gives the value as UTF-8, TEXTAREA without CR.
    static bool SetElementValue(IFormElements& page, std::string_view name, std::string_view value);
    static bool GetElementValue(IFormElements& page, std::string_view name, std::string& utf8Value);

private:
    bool m_bPageFilled = false;
    std::map<std::string, std::string> m_shown;  // macro name -> element value after the fill (UTF-8)
};
