/*
 * Moves macro values between a profile text and a page's elements. FillForm finds the definitions,
 * writes each value through SetElementValue, then reads every written element back into m_shown
 * and marks the page filled. CollectForm later walks the same definitions, copies the text between
 * them unchanged, and replaces a value only when the page is filled, the element was shown, the
 * user set it and it now reads differently. The element kind, from ClassifyElement via KindOf,
 * decides whether a value goes through the checked state or through text. PageLoadStarted clears
 * the fill, so a loading page rebuilds the text unchanged.
 */
#include "form/FormBinding.h"

#include <algorithm>
#include <cctype>

#include "compiler/Cp1251.h"
#include "form/ForbiddenChars.h"
#include "form/FormDefinitions.h"

namespace {

// The four-iterator std::equal compares lengths too, so "input" equals "INPUT" but "inputs" does
// not.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

// A failing FindElement (no element, or several with that name) makes the name unbound, so
// SetElementValue and GetElementValue return false for it.
ElementKind KindOf(IFormElements& page, const std::string& name) {
    std::string tagName;
    std::string inputType;
    if (!page.FindElement(name, tagName, inputType)) {
        return ELEMENT_UNBOUND;
    }
    return ClassifyElement(tagName, inputType);
}

// A value as it goes into the text: code page 1251, and without the control
// characters the editor drops (all but tab and line feed), so the text the
// document holds is the text the editor shows.
std::string TextValue(std::string_view utf8) {
    std::string value = CorrectFormValue(utf8);
    // Example: "a\rb" becomes "ab", while "a\tb" and "a\nb" stay as they are.
    std::erase_if(value, [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b < 0x20 && ch != '\t' && ch != '\n';
    });
    return value;
}

}  // namespace

ElementKind ClassifyElement(std::string_view tagName, std::string_view inputType) {
    if (EqualNoCase(tagName, "INPUT")) {
        // The document gives an INPUT without a type attribute the type "text".
        if (inputType.empty() || EqualNoCase(inputType, "TEXT")) {
            return ELEMENT_TEXT;
        }
        if (EqualNoCase(inputType, "CHECKBOX")) {
            return ELEMENT_CHECKBOX;
        }
        if (EqualNoCase(inputType, "RADIO")) {
            return ELEMENT_RADIO;
        }
        return ELEMENT_UNBOUND;
    }
    if (EqualNoCase(tagName, "SELECT")) {
        return ELEMENT_SELECT;
    }
    if (EqualNoCase(tagName, "TEXTAREA")) {
        return ELEMENT_TEXTAREA;
    }
    return ELEMENT_UNBOUND;
}

bool CFormBinding::SetElementValue(IFormElements& page, std::string_view name, std::string_view value) {
    const std::string utf8Name = Cp1251ToUtf8(name);
    switch (KindOf(page, utf8Name)) {
    case ELEMENT_CHECKBOX:
    case ELEMENT_RADIO:
        // Any value but exactly "0" checks the element: "1", "" and "00" all check it.
        return page.SetChecked(utf8Name, value != "0");
    case ELEMENT_TEXT:
    case ELEMENT_SELECT:
    case ELEMENT_TEXTAREA:
        return page.SetValue(utf8Name, Cp1251ToUtf8(value));
    case ELEMENT_UNBOUND:
        break;
    }
    return false;
}

bool CFormBinding::GetElementValue(IFormElements& page, std::string_view name, std::string& utf8Value) {
    const std::string utf8Name = Cp1251ToUtf8(name);
    switch (KindOf(page, utf8Name)) {
    case ELEMENT_CHECKBOX:
    case ELEMENT_RADIO: {
        bool checked = false;
        if (!page.GetChecked(utf8Name, checked)) {
            return false;
        }
        // Reads back as "1" or "0" only, so a value "2" written to a checkbox is remembered as "1"
        // after the fill.
        utf8Value.assign(1, checked ? '1' : '0');
        return true;
    }
    case ELEMENT_TEXT:
    case ELEMENT_SELECT:
        return page.GetValue(utf8Name, utf8Value);
    case ELEMENT_TEXTAREA:
        if (!page.GetValue(utf8Name, utf8Value)) {
            return false;
        }
        // Dropping CR keeps line ends as the text's LF, so a CR LF the element reports does not
        // count as a change.
        std::erase(utf8Value, '\r');
        return true;
    case ELEMENT_UNBOUND:
        break;
    }
    return false;
}

void CFormBinding::PageLoadStarted() {
    m_bPageFilled = false;
    m_shown.clear();
}

void CFormBinding::FillForm(std::string_view text, const TagList& tags, IFormElements& page) {
    // Cleared first so that a name no longer bound after this fill is not compared against an old
    // value.
    m_shown.clear();
    const std::vector<FormDefinition> definitions = FindFormDefinitions(text, tags);
    std::vector<const FormDefinition*> shown;
    for (const FormDefinition& definition : definitions) {
        // Only definitions whose element took the value are read back; the others stay out of
        // m_shown, and CollectForm keeps their raw text.
        if (SetElementValue(page, definition.strName, definition.strValue)) {
            shown.push_back(&definition);
        }
    }
    // Read back after every write: the element may show the value otherwise (a SELECT
    // without that option, line breaks in a text input), and a name defined twice
    // shows its last value.
    for (const FormDefinition* definition : shown) {
        std::string value;
        if (GetElementValue(page, definition->strName, value)) {
            m_shown[definition->strName] = value;
        }
    }
    m_bPageFilled = true;
}

bool CFormBinding::CollectForm(std::string_view text, const TagList& tags, IFormElements& page,
                               bool correct, std::string& result, std::vector<char32_t>* pRemoved) const {
    // Set when a value is refused while pRemoved asks for every value to be scanned: the loop goes
    // on collecting removed characters and fails only at the end.
    bool refused = false;
    std::string rebuilt;
    rebuilt.reserve(text.size());
    size_t copied = 0;
    for (const FormDefinition& definition : FindFormDefinitions(text, tags)) {
        const auto open = static_cast<size_t>(definition.nOpen);
        // Copies from the previous closing brace (or the start) through this opening brace.
        // Example: "A{1}B{2}" appends "A{" (copied=3), then "}B{" (copied=7), and the final append
        // adds "}".
        rebuilt.append(text.substr(copied, open + 1 - copied));
        copied = static_cast<size_t>(definition.nClose);

        std::string value;
        const auto shown = m_shown.find(definition.strName);
        // Short-circuit order: WasSetByUser and GetElementValue run only for elements the fill
        // showed, and an unchanged reading keeps the raw bytes, comments and quotes included.
        const bool changed = m_bPageFilled && shown != m_shown.end() &&
                             page.WasSetByUser(Cp1251ToUtf8(definition.strName)) &&
                             GetElementValue(page, definition.strName, value) && value != shown->second;
        if (!changed) {
            rebuilt += definition.strRaw;
            continue;
        }
        // With correct, TextValue below removes the characters. Without correct and without
        // pRemoved, the call fails at once and result stays untouched.
        if (HasForbiddenChars(value)) {
            if (pRemoved) {
                AddRemovedChars(value, *pRemoved);
            }
            if (!correct) {
                if (!pRemoved) {
                    return false;
                }
                refused = true;
            }
        }
        const char* quote = definition.bQuoted ? "\"" : "";
        rebuilt.append(quote).append(TextValue(value)).append(quote);
    }
    if (refused) {
        return false;
    }
    rebuilt.append(text.substr(copied));
    result = std::move(rebuilt);
    return true;
}
