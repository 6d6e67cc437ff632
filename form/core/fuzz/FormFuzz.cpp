// Fuzzes the form binding over any text, with its own tags or with the tags of an
// older text (bytes after the first NUL): an untouched page gives the text back byte
// for byte, and changing every element changes nothing outside the braces.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "compiler/Cp1251.h"
#include "form/ForbiddenChars.h"
#include "form/FormBinding.h"
#include "form/FormDefinitions.h"

namespace {

// Text inputs named after every macro name, as a page would hold them.
class CInputs : public IFormElements {
public:
    bool FindElement(const std::string& name, std::string& tagName, std::string& inputType) override {
        tagName = "INPUT";
        inputType = "text";
        return m_values.contains(name);
    }
    bool GetValue(const std::string& name, std::string& value) override {
        const auto it = m_values.find(name);
        if (it == m_values.end()) {
            return false;
        }
        value = it->second;
        return true;
    }
    bool SetValue(const std::string& name, const std::string& value) override {
        m_values[name] = value;
        return true;
    }
    bool GetChecked(const std::string&, bool&) override { return false; }
    bool SetChecked(const std::string&, bool) override { return false; }
    bool WasSetByUser(const std::string&) override { return true; }

    std::map<std::string, std::string> m_values;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string text(input.substr(0, nul));
    const std::string older(nul == std::string_view::npos ? text : input.substr(nul + 1));
    TagList tags;
    cmpl_StringToTags(older, tags);

    CInputs page;
    const std::vector<FormDefinition> definitions = FindFormDefinitions(text, tags);
    for (const FormDefinition& definition : definitions) {
        page.m_values[Cp1251ToUtf8(definition.strName)] = "";
    }
    CFormBinding binding;
    binding.FillForm(text, tags, page);
    std::string result;
    if (!binding.CollectForm(text, tags, page, false, result) || result != text) {
        std::abort();
    }

    for (auto& [name, value] : page.m_values) {
        value = "v/" + value;
    }
    if (!binding.CollectForm(text, tags, page, true, result)) {
        std::abort();
    }
    std::string expected;
    size_t copied = 0;
    for (const FormDefinition& definition : definitions) {
        expected.append(text, copied, static_cast<size_t>(definition.nOpen) + 1 - copied);
        copied = static_cast<size_t>(definition.nClose);
        std::string value = CorrectFormValue(page.m_values[Cp1251ToUtf8(definition.strName)]);
        std::erase_if(value, [](char ch) { return static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n'; });
        const char* quote = definition.bQuoted ? "\"" : "";
        expected.append(quote).append(value).append(quote);
    }
    expected.append(text, copied);
    if (result != expected) {
        std::abort();
    }
    return 0;
}
