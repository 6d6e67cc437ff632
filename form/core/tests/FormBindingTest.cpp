// The binding of form elements to macro definitions, on an in-memory page.

#include <gtest/gtest.h>

#include "BindingCases.h"
#include "MemoryPage.h"
#include "compiler/Cp1251.h"
#include "form/FormBinding.h"
#include "form/FormDefinitions.h"

namespace {

using formtest::BindingCase;
using formtest::CMemoryPage;
using formtest::MemoryElement;

using formtest::Checkbox;
using formtest::Text;
using formtest::TextArea;

// A profile text in code page 1251 and its tags.
struct Profile {
    // The text is converted to code page 1251 before tagging, the encoding the binding works in.
    explicit Profile(const std::string& utf8) : strText(Utf8ToCp1251(utf8)) { cmpl_StringToTags(strText, tags); }
    std::string strText;
    TagList tags;
};

// The shared table of binding cases on the in-memory page (the form dialog's tests run it through
// the web engine).
TEST(FormBinding, Cases) {
    // Each case fills the page and checks what it shows, applies the user's edits, then collects
    // three times: plainly, while gathering removed characters, and with correction.
    for (const BindingCase& c : formtest::BindingCases()) {
        SCOPED_TRACE(c.name);
        const Profile profile(c.profile);
        CMemoryPage page(c.page);
        CFormBinding binding;
        binding.PageLoadStarted();
        binding.FillForm(profile.strText, profile.tags, page);
        for (const auto& [element, value] : c.shown) {
            const MemoryElement* shown = page.Element(element);
            ASSERT_TRUE(shown) << element;
            // Checkboxes and radios are compared as "1" or "0" from their checked state, and other
            // elements by their value.
            const bool isCheck = shown->strType == "checkbox" || shown->strType == "Radio";
            EXPECT_EQ(isCheck ? (shown->bChecked ? "1" : "0") : shown->strValue, value) << element;
        }
        for (const auto& [element, value] : c.edits) {
            page.UserSets(element, value);
        }

        // The sentinel shows that a refusing pass leaves the result unwritten.
        std::string result = "untouched";
        EXPECT_EQ(binding.CollectForm(profile.strText, profile.tags, page, false, result), !c.bForbidden);
        if (c.bForbidden) {
            EXPECT_EQ(result, "untouched");
        }
        // Gathering what the correction removes refuses alike and names something exactly then.
        std::vector<char32_t> removed;
        result = "untouched";
        EXPECT_EQ(binding.CollectForm(profile.strText, profile.tags, page, false, result, &removed), !c.bForbidden);
        // Removed characters are gathered exactly when the plain pass refuses.
        EXPECT_EQ(removed.empty(), !c.bForbidden);
        if (c.bForbidden) {
            EXPECT_EQ(result, "untouched");
        }
        // The correcting pass must succeed on every case, refused or not.
        ASSERT_TRUE(binding.CollectForm(profile.strText, profile.tags, page, true, result));
        EXPECT_EQ(Cp1251ToUtf8(result), c.expected);
    }
}

// The prompt names the characters of every value, not only of the first that holds one.
TEST(FormBinding, GatheringReadsEveryChangedValue) {
    const Profile profile("A {1}\nB {2}\nC {3}\n");
    CMemoryPage page({Text("A"), Text("B"), Text("C")});
    CFormBinding binding;
    binding.PageLoadStarted();
    binding.FillForm(profile.strText, profile.tags, page);
    page.UserSets("A", "x/y");
    page.UserSets("C", "😀{");
    std::vector<char32_t> removed;
    std::string result;
    EXPECT_FALSE(binding.CollectForm(profile.strText, profile.tags, page, false, result, &removed));
    // The order is the order met: '/' from A, then the emoji and '{' from C. B was not changed and
    // adds nothing.
    EXPECT_EQ(removed, (std::vector<char32_t>{U'/', U'😀', U'{'}));
    removed.clear();
    ASSERT_TRUE(binding.CollectForm(profile.strText, profile.tags, page, true, result, &removed));
    EXPECT_EQ(removed.size(), 3u) << "the correcting pass names them too";
    // Correction drops all three: "x/y" becomes "xy" and "😀{" becomes empty.
    EXPECT_EQ(result, "A {xy}\nB {2}\nC {}\n");
}

TEST(FormBinding, ElementKindsAreComparedCaseInsensitively) {
    struct KindCase {
        const char* tag;
        const char* type;
        ElementKind kind;
    };
    // Tag and type are compared without case, and an input with no type is a text input. Password
    // and button inputs are not bound, and a tag only resembling "input" is not matched.
    const std::vector<KindCase> cases = {
        {"INPUT", "TEXT", ELEMENT_TEXT},        {"input", "text", ELEMENT_TEXT},
        {"Input", "", ELEMENT_TEXT},            {"input", "CheckBox", ELEMENT_CHECKBOX},
        {"INPUT", "radio", ELEMENT_RADIO},      {"select", "", ELEMENT_SELECT},
        {"TextArea", "", ELEMENT_TEXTAREA},     {"input", "password", ELEMENT_UNBOUND},
        {"input", "button", ELEMENT_UNBOUND},   {"button", "", ELEMENT_UNBOUND},
        {"inputs", "text", ELEMENT_UNBOUND},    {"", "", ELEMENT_UNBOUND},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(ClassifyElement(c.tag, c.type), c.kind) << c.tag << " " << c.type;
    }
}

// Elements are bound only once the page now loading has been filled: values the
// user never saw are never written back.
TEST(FormBinding, NothingIsBoundUntilThisPageWasFilled) {
    const Profile profile("SPEED {5}\nFLAG { 0 }\nNOTE {\"a\nb\"}\n");
    CMemoryPage page({Text("SPEED"), Checkbox("FLAG"), TextArea("NOTE")});
    CFormBinding binding;
    std::string result;

    // The page has not reported its load: its elements hold the page's own values.
    page.UserSets("SPEED", "");
    page.UserSets("FLAG", "0");
    // Before any fill, the collect returns the text unchanged even though elements were edited.
    ASSERT_TRUE(binding.CollectForm(profile.strText, profile.tags, page, false, result));
    EXPECT_EQ(result, profile.strText);
    EXPECT_FALSE(binding.IsPageFilled());

    binding.FillForm(profile.strText, profile.tags, page);
    EXPECT_TRUE(binding.IsPageFilled());
    page.UserSets("SPEED", "8");
    ASSERT_TRUE(binding.CollectForm(profile.strText, profile.tags, page, false, result));
    EXPECT_EQ(Cp1251ToUtf8(result), "SPEED {8}\nFLAG { 0 }\nNOTE {\"a\nb\"}\n");

    // The page reloads itself: until it is filled again, nothing is written back.
    binding.PageLoadStarted();
    page.UserSets("SPEED", "");
    ASSERT_TRUE(binding.CollectForm(profile.strText, profile.tags, page, false, result));
    EXPECT_EQ(result, profile.strText);
}

// Applying, then filling again from the new text, then applying once more changes nothing.
TEST(FormBinding, ApplyingTwiceIsStable) {
    const Profile profile("A {\"x\"}\nB { 1 }\nC {}\n");
    CMemoryPage page({Text("A"), Checkbox("B"), Text("C")});
    CFormBinding binding;
    binding.FillForm(profile.strText, profile.tags, page);
    page.UserSets("A", "y/z");
    std::string first;
    ASSERT_TRUE(binding.CollectForm(profile.strText, profile.tags, page, true, first));
    // The quotes of the definition stay around the corrected value, and '/' is removed.
    EXPECT_EQ(Cp1251ToUtf8(first), "A {\"yz\"}\nB { 1 }\nC {}\n");

    const Profile applied(Cp1251ToUtf8(first));
    binding.FillForm(applied.strText, applied.tags, page);
    EXPECT_EQ(page.Element("A")->strValue, "yz");
    std::string second;
    // The second collect runs without correction and must succeed, so the first result holds no
    // forbidden character.
    ASSERT_TRUE(binding.CollectForm(applied.strText, applied.tags, page, false, second));
    EXPECT_EQ(second, first);
}

TEST(FormBinding, ElementValuesOneByOne) {
    CMemoryPage page({Checkbox("F"), TextArea("T"), Text("S"), Text("D"), Text("D")});
    // "0" unticks the checkbox while "00" ticks it, so the value is not read as a number.
    EXPECT_TRUE(CFormBinding::SetElementValue(page, "F", "0"));
    EXPECT_FALSE(page.Element("F")->bChecked);
    EXPECT_TRUE(CFormBinding::SetElementValue(page, "F", "00"));
    EXPECT_TRUE(page.Element("F")->bChecked);
    std::string value;
    EXPECT_TRUE(CFormBinding::GetElementValue(page, "F", value));
    EXPECT_EQ(value, "1");
    // CRs are dropped when a textarea is read: "a\r\nb\r" reads as "a\nb".
    page.UserSets("T", "a\r\nb\r");
    EXPECT_TRUE(CFormBinding::GetElementValue(page, "T", value));
    EXPECT_EQ(value, "a\nb");
    EXPECT_TRUE(CFormBinding::SetElementValue(page, "S", Utf8ToCp1251("ёж")));
    // A code page 1251 value is stored in the page as UTF-8.
    EXPECT_EQ(page.Element("S")->strValue, "ёж");
    // Two elements share the id D, so both setting and getting it fail.
    EXPECT_FALSE(CFormBinding::SetElementValue(page, "D", "1"));
    EXPECT_FALSE(CFormBinding::GetElementValue(page, "D", value));
    EXPECT_FALSE(CFormBinding::GetElementValue(page, "missing", value));
}

// The walk over the tags: definitions in order, with brace errors binding less and
// never cutting the text outside the values.
struct WalkCase {
    const char* name;
    std::string text;
    std::vector<std::string> definitions;  // "NAME=raw"
};

// Comments inside a body stay part of its raw value. With nested braces only the innermost pair
// binds, a definition left unclosed is dropped, and braces without a name before them are skipped.
const std::vector<WalkCase> kWalkCases = {
    {"plain and quoted", "A {1}\nB { \"x\" }\nC {\"q\"}\n", {"A=1", "B= \"x\" ", "C=\"q\""}},
    {"empty value and comments", "A/*c*/{}\n// B {2}\nC { /*d*/ 3 }", {"A=", "C= /*d*/ 3 "}},
    {"names inside a body are not definitions", "M { X Y }\nN {2}", {"M= X Y ", "N=2"}},
    {"stray closing brace first", "} A {1}", {"A=1"}},
    {"opening brace without a name", "{ 1 } A {2}", {"A=2"}},
    {"nested braces", "A { x { y } z } B {3}", {"A= y ", "B=3"}},
    {"unclosed brace", "A {1} B { 2", {"A=1"}},
    {"label and directives around", "#S 0\nring: PLAY X\n#.\nX {5}", {"X=5"}},
};

TEST(FormDefinitions, Walk) {
    for (const WalkCase& c : kWalkCases) {
        SCOPED_TRACE(c.name);
        const Profile profile(c.text);
        std::vector<std::string> found;
        for (const FormDefinition& d : FindFormDefinitions(profile.strText, profile.tags)) {
            found.push_back(d.strName + "=" + d.strRaw);
            // nOpen and nClose index the braces around the value in the text.
            EXPECT_EQ(profile.strText[static_cast<size_t>(d.nOpen)], '{');
            EXPECT_EQ(profile.strText[static_cast<size_t>(d.nClose)], '}');
        }
        EXPECT_EQ(found, c.definitions);

        // Every element changed: only the values between the braces differ.
        std::vector<MemoryElement> elements;
        for (const FormDefinition& d : FindFormDefinitions(profile.strText, profile.tags)) {
            elements.push_back(Text(d.strName));
        }
        CMemoryPage page(elements);
        CFormBinding binding;
        binding.FillForm(profile.strText, profile.tags, page);
        for (const MemoryElement& element : elements) {
            page.UserSets(element.strId, "V");
        }
        std::string result;
        ASSERT_TRUE(binding.CollectForm(profile.strText, profile.tags, page, false, result));
        std::string expected;
        size_t copied = 0;
        // The expected text replaces each raw value with V, quoted when the definition was quoted,
        // and copies everything else.
        for (const FormDefinition& d : FindFormDefinitions(profile.strText, profile.tags)) {
            expected += profile.strText.substr(copied, static_cast<size_t>(d.nOpen) + 1 - copied);
            expected += d.bQuoted ? "\"V\"" : "V";
            copied = static_cast<size_t>(d.nClose);
        }
        expected += profile.strText.substr(copied);
        EXPECT_EQ(result, expected);
    }
}

TEST(FormDefinitions, QuotedValues) {
    const Profile profile("A {\"x\"}\nC {\"\"}\nD { \"x\" }\nE {\"a\" \"b\"}\n");
    const std::vector<FormDefinition> found = FindFormDefinitions(profile.strText, profile.tags);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_TRUE(found[0].bQuoted);
    EXPECT_EQ(found[0].strValue, "x");
    EXPECT_TRUE(found[1].bQuoted);
    EXPECT_EQ(found[1].strValue, "");
    EXPECT_FALSE(found[2].bQuoted);
    // Blanks around the quotes make the value unquoted, so it is taken raw with its quotes.
    EXPECT_EQ(found[2].strValue, " \"x\" ");
    EXPECT_TRUE(found[3].bQuoted);
    // Only the outer quotes are stripped, so the inner "\" \"" stays in the value.
    EXPECT_EQ(found[3].strValue, "a\" \"b");
}

// A tag list older than the text (the text changed since it was made) binds only
// what still matches, and the rebuild never reads outside the text.
TEST(FormDefinitions, TagsOlderThanTheText) {
    const Profile old("AAAA {1}\nB {2}\n");
    const std::string text = Utf8ToCp1251("B {2}\n");
    // Stale tags match no definition in the new text.
    EXPECT_TRUE(FindFormDefinitions(text, old.tags).empty());
    CMemoryPage page({Text("B")});
    CFormBinding binding;
    binding.FillForm(text, old.tags, page);
    page.UserSets("B", "9");
    std::string result;
    ASSERT_TRUE(binding.CollectForm(text, old.tags, page, false, result));
    // Nothing binds, so the collect returns the text unchanged.
    EXPECT_EQ(result, text);
}

}  // namespace
