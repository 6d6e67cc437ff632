// The built-in pages and the example profile's settings form, read from the source tree.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

#include "MemoryPage.h"
#include "compiler/Cp1251.h"
#include "compiler/ProfileFiles.h"
#include "form/FormBinding.h"
#include "form/FormDefinitions.h"
#include "form/HtmlResources.h"

namespace {

using formtest::CMemoryPage;
using formtest::MemoryElement;
using formtest::ReadBytes;

// Page bytes are in code page 1251, so the UTF-8 text is converted before the search; otherwise
// Cyrillic text would never match.
bool Contains(const std::string& bytes, const std::string& utf8) {
    return bytes.find(Utf8ToCp1251(utf8)) != std::string::npos;
}

// Each built-in page is read from the resources folder. Besides the texts it must contain, it must
// equal byte for byte the resource returned for its number, so the file on disk and the copy built
// into the program must stay identical.
TEST(BuiltInPages, TextsAndEncoding) {
    struct PageCase {
        const char* number;
        std::vector<std::string> texts;  // UTF-8, looked for in code page 1251
    };
    const std::vector<PageCase> cases = {
        {"105", {"<body id=\"CFormEditorDialog\">"}},
        {"149", {"<pre>*** форма настройки не найдена ***</pre>"}},
        {"150", {"<pre>загрузка...</pre>"}},
        {"152", {"<pre>профиль содержит ошибки\r\nформа не может быть показана</pre>"}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string page = ReadBytes(std::string(RESOURCES_DIR) + "/" + c.number + ".html");
        ASSERT_FALSE(page.empty());
        EXPECT_TRUE(Contains(page, "<html lang=\"ru\">"));
        EXPECT_TRUE(Contains(page, "charset=windows-1251"));
        EXPECT_TRUE(Contains(page, "<table>"));
        for (const std::string& text : c.texts) {
            EXPECT_TRUE(Contains(page, text)) << text;
        }
        EXPECT_EQ(GetHtmlResource(std::stoi(c.number)), page) << "built into the program as it is on disk";
        // Page 105 is exempt from the not-UTF-8 check. Its listed text has no Cyrillic, so nothing
        // requires it to be invalid UTF-8.
        if (std::string(c.number) != "105") {
            EXPECT_FALSE(IsValidUtf8(page)) << "Cyrillic text should be code page 1251";
        }
    }
}

// The example's form as a page of elements bound to device.ev.
struct ExampleForm {
    const char* name;
    std::string html;
};

// device.html always comes first. The archive's HTML part is added second only when its header,
// the blank line after it and the next boundary are all found. If the archive's layout changes,
// only one form is returned and the size check below fails.
std::vector<ExampleForm> ExampleForms() {
    const std::string dir = EXAMPLES_DIR;
    std::vector<ExampleForm> forms = {{"device.html", ReadBytes(dir + "/device.html")}};
    // The web archive's HTML part, decoded.
    const std::string archive = ReadBytes(dir + "/device.mht");
    const size_t head = archive.find("Content-Type: text/html; charset=\"windows-1251\"");
    // If head is npos, these finds also start from npos and return npos, so the check below
    // rejects the archive.
    const size_t body = archive.find("\r\n\r\n", head);
    const size_t end = archive.find("\r\n------=", body);
    if (head != std::string::npos && body != std::string::npos && end != std::string::npos) {
        // body + 4 skips the blank line, and the part ends before the CR LF that precedes the
        // "------=" boundary.
        forms.push_back({"device.mht", formtest::DecodeQuotedPrintable(archive.substr(body + 4, end - body - 4))});
    }
    return forms;
}

TEST(ExampleForm, WebArchiveHoldsThePageAndItsPicture) {
    const std::string dir = EXAMPLES_DIR;
    const std::string archive = ReadBytes(dir + "/device.mht");
    EXPECT_NE(archive.find("Content-Type: multipart/related"), std::string::npos);
    EXPECT_NE(archive.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
    const std::vector<ExampleForm> forms = ExampleForms();
    ASSERT_EQ(forms.size(), 2u);
    // The decoded HTML of the archive must match device.html exactly.
    EXPECT_EQ(forms[1].html, forms[0].html);
    EXPECT_FALSE(IsValidUtf8(forms[0].html));

    const size_t image = archive.find("Content-Type: image/png");
    ASSERT_NE(image, std::string::npos);
    EXPECT_NE(archive.find("Content-Transfer-Encoding: base64", image), std::string::npos);
    const size_t body = archive.find("\r\n\r\n", image);
    const size_t end = archive.find("\r\n------=", body);
    // The substring starts at the blank line itself. DecodeBase64 skips CR and LF, so that does no
    // harm.
    const std::string png = formtest::DecodeBase64(archive.substr(body, end - body));
    EXPECT_EQ(png, ReadBytes(dir + "/device-panel.png"));
    EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
}

TEST(ExampleForm, BindsToMacrosOfTheExampleProfile) {
    const std::string dir = EXAMPLES_DIR;
    const std::string text = cmpl_EditorText(ReadBytes(dir + "/device.ev"));
    TagList tags;
    cmpl_StringToTags(text, tags);
    std::set<std::string> macros;
    for (const FormDefinition& definition : FindFormDefinitions(text, tags)) {
        macros.insert(definition.strName);
    }

    for (const ExampleForm& form : ExampleForms()) {
        SCOPED_TRACE(form.name);
        std::set<ElementKind> kinds;
        std::vector<MemoryElement> elements = formtest::ReadElements(form.html);
        for (const MemoryElement& element : elements) {
            // Elements are bound by id, so each id must be the name of a form macro of device.ev.
            EXPECT_TRUE(macros.contains(element.strId)) << element.strId << " is no macro of device.ev";
            kinds.insert(ClassifyElement(element.strTag, element.strType));
        }
        // Each form must contain all five element kinds, so that every binding path is exercised
        // on real pages.
        EXPECT_EQ(kinds, (std::set<ElementKind>{ELEMENT_TEXT, ELEMENT_CHECKBOX, ELEMENT_RADIO, ELEMENT_SELECT,
                                                ELEMENT_TEXTAREA}));
        for (const char* control : {"ct_save", "ct_programming", "ct_programming_ex"}) {
            EXPECT_NE(form.html.find(std::string("id=\"") + control + "\""), std::string::npos) << control;
        }
        std::smatch file;
        // The ct_file attribute must name a file that exists beside the example.
        ASSERT_TRUE(std::regex_search(form.html, file, std::regex("ct_file=\"([^\"]+)\"")));
        EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/" + file[1].str())) << file[1];

        // Every element shows its macro's value as it stands, and the profile comes
        // back byte for byte; a changed field changes that value alone.
        CMemoryPage page(elements);
        CFormBinding binding;
        binding.FillForm(text, tags, page);
        for (const FormDefinition& definition : FindFormDefinitions(text, tags)) {
            std::string shown;
            if (CFormBinding::GetElementValue(page, definition.strName, shown)) {
                const ElementKind kind = ClassifyElement(page.Element(definition.strName)->strTag,
                                                         page.Element(definition.strName)->strType);
                // Checkboxes and radios show a ticked state rather than text, so only the other
                // kinds are compared with the macro's value.
                if (kind != ELEMENT_CHECKBOX && kind != ELEMENT_RADIO) {
                    // The page shows UTF-8 text while the profile holds code page 1251, hence the
                    // conversion.
                    EXPECT_EQ(shown, Cp1251ToUtf8(definition.strValue)) << definition.strName;
                }
            }
        }
        std::string result;
        ASSERT_TRUE(binding.CollectForm(text, tags, page, false, result));
        // Collecting a form nobody changed must return the profile text unchanged.
        EXPECT_EQ(result, text);
        page.UserSets("LOCK_TIME", "2500");
        // RING_SHORT and RING_LONG are radios of one group. Ticking RING_SHORT clears RING_LONG,
        // so both values change below. The replaced lengths 16, 14 and 13 are the lengths of the
        // searched strings.
        page.UserSets("RING_SHORT", "1");
        ASSERT_TRUE(binding.CollectForm(text, tags, page, false, result));
        std::string expected = text;
        expected.replace(expected.find("LOCK_TIME {3000}"), 16, "LOCK_TIME {2500}");
        expected.replace(expected.find("RING_SHORT {0}"), 14, "RING_SHORT {1}");
        expected.replace(expected.find("RING_LONG {1}"), 13, "RING_LONG {0}");
        EXPECT_EQ(result, expected);
    }
}

}  // namespace
