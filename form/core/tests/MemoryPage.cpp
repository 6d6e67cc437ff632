/*
 * Holds form elements in a vector and answers the binding's element calls the way a browser page
 * would. Every lookup goes through Find, which resolves a name to the single element whose id or
 * name equals it. SetValue and SetChecked copy the page's value rules: a SELECT takes only one of
 * its listed options, a text INPUT loses line breaks, and radio buttons of one name exclude each
 * other. UserSets also records the id and name of each element it touches in m_userSet, which
 * ScriptSets never does. ReadElements builds the element list from HTML text, and the decoders
 * read the parts of a web archive.
 */
#include "MemoryPage.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

namespace formtest {

namespace {

// Both the element's tag and its type are upper-cased, so the tag and type arguments must be given
// in upper case. For example, IsKind(e, "INPUT", "RADIO") matches tag "input" with type "radio". A
// null type checks the tag alone.
bool IsKind(const MemoryElement& element, const char* tag, const char* type = nullptr) {
    const auto upper = [](std::string text) {
        for (char& ch : text) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        return text;
    };
    return upper(element.strTag) == tag && (!type || upper(element.strType) == type);
}

// The pattern needs whitespace before the attribute name, so "id" does not match inside "data-id".
// The name goes into the regex unescaped and must hold no regex metacharacters. The value may be
// double-quoted (group 2), single-quoted (group 3) or bare up to whitespace or '>' (group 4). A
// missing attribute gives an empty string.
std::string Attribute(const std::string& tag, const std::string& name) {
    const std::regex pattern("\\s" + name + "\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))",
                             std::regex::icase);
    std::smatch match;
    if (!std::regex_search(tag, match, pattern)) {
        return {};
    }
    // For example, name='a b' yields "a b" from group 3 and name=x yields "x" from group 4. An
    // empty quoted value, "", matches group 2 and returns an empty string.
    return match[2].matched ? match[2].str() : match[3].matched ? match[3].str() : match[4].str();
}

}  // namespace

// If a second element matches, the name is ambiguous and null is returned, so every accessor then
// reports failure. Radio buttons that share a name can therefore only be reached by their own ids.
MemoryElement* CMemoryPage::Find(const std::string& name) {
    MemoryElement* found = nullptr;
    for (MemoryElement& element : m_elements) {
        if (element.strId == name || element.strName == name) {
            if (found) {
                return nullptr;
            }
            found = &element;
        }
    }
    return found;
}

bool CMemoryPage::FindElement(const std::string& name, std::string& tagName, std::string& inputType) {
    const MemoryElement* element = Find(name);
    if (!element) {
        return false;
    }
    tagName = element->strTag;
    inputType = element->strType;
    return true;
}

bool CMemoryPage::GetValue(const std::string& name, std::string& value) {
    const MemoryElement* element = Find(name);
    if (!element) {
        return false;
    }
    value = element->strValue;
    return true;
}

bool CMemoryPage::SetValue(const std::string& name, const std::string& value) {
    MemoryElement* element = Find(name);
    if (!element) {
        return false;
    }
    if (IsKind(*element, "SELECT")) {
        // No option of that value: nothing is selected.
        const auto& options = element->arrOptions;
        // For example, with options {"1", "2"}, setting "3" leaves the value empty.
        element->strValue = std::find(options.begin(), options.end(), value) != options.end() ? value : "";
    } else if (IsKind(*element, "INPUT")) {
        // A text input drops line breaks.
        element->strValue = value;
        // Both CR and LF are removed, so "a\r\nb" becomes "ab".
        std::erase_if(element->strValue, [](char ch) { return ch == '\r' || ch == '\n'; });
    } else {
        element->strValue = value;
    }
    return true;
}

bool CMemoryPage::GetChecked(const std::string& name, bool& checked) {
    const MemoryElement* element = Find(name);
    if (!element) {
        return false;
    }
    checked = element->bChecked;
    return true;
}

bool CMemoryPage::SetChecked(const std::string& name, bool checked) {
    MemoryElement* element = Find(name);
    if (!element) {
        return false;
    }
    // Ticking a named radio first clears every radio of that name, this one included. The line
    // below then ticks it again, so exactly one radio of the group stays ticked. Clearing a radio,
    // or ticking an unnamed one, touches only that element.
    if (checked && IsKind(*element, "INPUT", "RADIO") && !element->strName.empty()) {
        for (MemoryElement& other : m_elements) {
            if (IsKind(other, "INPUT", "RADIO") && other.strName == element->strName) {
                other.bChecked = false;
            }
        }
    }
    element->bChecked = checked;
    return true;
}

// Unlike UserSets, this ignores the read-only flag and marks nothing as user-set. A checkbox or
// radio is ticked only by exactly "1", and a radio ticked here leaves the rest of its group as it
// was.
void CMemoryPage::ScriptSets(const std::string& name, const std::string& value) {
    MemoryElement* element = Find(name);
    if (!element) {
        return;
    }
    if (IsKind(*element, "INPUT", "CHECKBOX") || IsKind(*element, "INPUT", "RADIO")) {
        element->bChecked = value == "1";
    } else {
        element->strValue = value;
    }
}

void CMemoryPage::MarkUserSet(const MemoryElement& element) {
    // The id and the name are both recorded, so a later check by either one finds the mark. An
    // empty id or name is skipped.
    for (const std::string* mark : {&element.strId, &element.strName}) {
        if (!mark->empty()) {
            m_userSet.insert(*mark);
        }
    }
}

void CMemoryPage::UserSets(const std::string& name, const std::string& value) {
    MemoryElement* element = Find(name);
    // Unknown or ambiguous names and read-only fields are ignored without any report.
    if (!element || element->bReadOnly) {
        return;
    }
    if (IsKind(*element, "INPUT", "CHECKBOX") || IsKind(*element, "INPUT", "RADIO")) {
        // Ticking a radio button clears the others of its group: they change with it.
        if (IsKind(*element, "INPUT", "RADIO") && !element->strName.empty()) {
            // The whole group is marked, even when the value is "0", because SetChecked may clear
            // any of its members.
            for (const MemoryElement& other : m_elements) {
                if (IsKind(other, "INPUT", "RADIO") && other.strName == element->strName) {
                    MarkUserSet(other);
                }
            }
        }
        MarkUserSet(*element);
        // This goes through SetChecked, so ticking a radio also clears the others of its group.
        SetChecked(name, value == "1");
    } else {
        MarkUserSet(*element);
        // The value is assigned directly, so it gets neither SetValue's option check nor its
        // line-break removal.
        element->strValue = value;
    }
}

// Opening tags are found with a regex rather than a parser, so closing tags and text between tags,
// including a TEXTAREA's content, are not read. The stored tag is lower-cased.
std::vector<MemoryElement> ReadElements(const std::string& html) {
    std::vector<MemoryElement> elements;
    const std::regex tagPattern("<(input|select|textarea|option)\\b[^>]*>", std::regex::icase);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tagPattern); it != std::sregex_iterator();
         ++it) {
        const std::string tag = it->str();
        std::string kind = (*it)[1].str();
        for (char& ch : kind) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        if (kind == "option") {
            // An OPTION is kept only when the element read just before it is a SELECT. For
            // example, "<select><option value=1><option value=2>" gives arrOptions {"1", "2"}. An
            // option without a value attribute adds "".
            if (!elements.empty() && elements.back().strTag == "select") {
                elements.back().arrOptions.push_back(Attribute(tag, "value"));
            }
            continue;
        }
        MemoryElement element(kind, Attribute(tag, "type"), Attribute(tag, "id"), Attribute(tag, "name"));
        // "readonly" must follow whitespace and end at a word boundary, so both a bare readonly
        // and readonly="readonly" match.
        element.bReadOnly = std::regex_search(tag, std::regex("\\sreadonly\\b", std::regex::icase));
        if (kind == "input" && element.strType.empty()) {
            // An INPUT with no type attribute is treated as a text field, as in HTML.
            element.strType = "text";
        }
        elements.push_back(element);
    }
    return elements;
}

// An '=' followed by CR LF or by LF alone is a soft line break and is dropped. Otherwise the next
// two characters are read as a hex byte, so "=C0" becomes byte 0xC0. An '=' with fewer than two
// characters after it is dropped.
std::string DecodeQuotedPrintable(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2;
        } else if (text.compare(i + 1, 1, "\n") == 0) {
            i += 1;
        } else if (i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// Characters outside the alphabet, such as line breaks and '=' padding, are skipped. Bits are
// gathered six at a time, and a byte is emitted whenever eight are available. For example, "TQ==":
// T=19 and Q=16 give 19<<6|16 = 1232 with count 12, then 1232>>4 = 77 ('M') with count 4. The
// padding is skipped and the 4 leftover bits are dropped.
std::string DecodeBase64(const std::string& text) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (const char ch : text) {
        const size_t v = kAlphabet.find(ch);
        if (v == std::string::npos) {
            continue;
        }
        // Older bits shift out of the 32-bit value, but count stays below 14, so the bits still
        // needed are never lost.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps the CR LF bytes exactly as they are in the file, which the archive and
    // profile comparisons depend on.
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

}  // namespace formtest
