// The generated settings form: what it holds, that it binds, and that it never overwrites.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <map>
#include <set>
#include <sstream>

#include "MemoryPage.h"
#include "compiler/Cp1251.h"
#include "compiler/ProfileFiles.h"
#include "form/FormBinding.h"
#include "form/FormDefinitions.h"
#include "form/SettingsForm.h"

namespace {

namespace fs = std::filesystem;
using formtest::CMemoryPage;
using formtest::MemoryElement;
using formtest::ReadBytes;

// A temp folder with the example profile family in it.
class ExampleFolder : public ::testing::Test {
protected:
    // Each test gets its own folder, named with a random number, so no page or compiled profile
    // from another run can already sit beside device.ev. All three example files are copied in so
    // device.ev is read beside the files it includes.
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("form-core-" + std::to_string(std::random_device()()));
        fs::create_directories(m_dir);
        for (const char* name : {"device.ev", "common.ev", "sounds.ev"}) {
            fs::copy_file(fs::path(EXAMPLES_DIR) / name, m_dir / name);
        }
    }
    // Removes the folder and everything the test wrote into it, generated pages included.
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }

    // The folder of this test; Path joins a file name to it.
    fs::path m_dir;
};

// Elements that are not void must close in order.
bool TagsAreBalanced(const std::string& html, std::string& problem) {
    // Elements that are never closed are skipped. "!doctype" is among them because the tag pattern
    // keeps the '!' in the name.
    static const std::set<std::string> kVoid = {"meta", "input", "br", "img", "hr", "link", "col", "!doctype"};
    std::vector<std::string> open;
    // Group 1 is "/" for a closing tag and empty for an opening one; group 2 is the element name.
    const std::regex tag("<(/?)([!a-zA-Z0-9]+)[^>]*>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[2].str();
        // Lower-cased so that <!DOCTYPE> matches "!doctype" and <TABLE> pairs with </table>.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (kVoid.contains(name)) {
            continue;
        }
        // An opening tag is pushed; a closing tag must match the innermost element still open.
        if ((*it)[1].str().empty()) {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            // For example "<p><b></p>" stops here with the problem "</p> closes <b>".
            problem = "</" + name + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">");
            return false;
        } else {
            open.pop_back();
        }
    }
    // Anything left on the stack was never closed; the innermost one is named.
    problem = open.empty() ? "" : "<" + open.back() + "> never closed";
    return open.empty();
}

TEST_F(ExampleFolder, FormOfTheExampleProfile) {
    std::string page;
    std::string error;
    // On success the path of the written page comes back in page, and error is left for the
    // failure message.
    ASSERT_TRUE(WriteSettingsForm(Path("device.ev"), page, error)) << error;
    EXPECT_EQ(page, Path("device.html"));
    EXPECT_FALSE(fs::exists(Path("device.evc"))) << "making a form writes no compiled profile";
    const std::string html = ReadBytes(page);

    // Cyrillic text written in code page 1251 uses bytes that do not form valid UTF-8, so a page
    // that is valid UTF-8 would mean the text was not converted.
    EXPECT_FALSE(IsValidUtf8(html)) << "Cyrillic text should be code page 1251";
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\r\n<html lang=\"ru\">"));
    EXPECT_NE(html.find("<meta charset=\"windows-1251\">"), std::string::npos);
    std::string problem;
    EXPECT_TRUE(TagsAreBalanced(html, problem)) << problem;

    // The profile's own groups with their descriptions; included files' groups are not bound here.
    const auto has = [&](const std::string& utf8) { return html.find(Utf8ToCp1251(utf8)) != std::string::npos; };
    // has converts the expected UTF-8 text to code page 1251 before searching, because the page is
    // in that code page.
    EXPECT_TRUE(has("<legend>Параметры</legend>\r\n<p class=\"group\">Параметры, которые задаёт установщик</p>"));
    EXPECT_TRUE(has("<legend>Квартиры</legend>\r\n<p class=\"group\">Таблица квартир</p>"));
    // "Команды" and "Звуки" belong to the included files, so neither may appear anywhere on the
    // page.
    EXPECT_FALSE(has("Команды"));
    EXPECT_FALSE(has("Звуки"));
    EXPECT_TRUE(has("<label for=\"VOLUME\">Громкость динамика днём, 0-7</label>"));
    // A macro without a description is labelled with its own name.
    EXPECT_TRUE(has("<label for=\"OPEN_DOOR\">OPEN_DOOR</label>")) << "no description: the name";
    EXPECT_NE(html.find("id=\"ct_save\""), std::string::npos);
    EXPECT_NE(html.find("id=\"ct_programming\""), std::string::npos);

    // One element per macro of the profile: checkboxes only for switches, code shown read-only.
    const std::string text = cmpl_EditorText(ReadBytes(Path("device.ev")));
    TagList tags;
    cmpl_StringToTags(text, tags);
    const std::vector<FormDefinition> definitions = FindFormDefinitions(text, tags);
    const std::vector<MemoryElement> elements = formtest::ReadElements(html);
    // Equal counts together with the lookup below mean exactly one element per definition and no
    // extra elements; the loop relies on this.
    ASSERT_EQ(elements.size(), definitions.size());
    struct Expected {
        ElementKind kind;
        bool bReadOnly;
    };
    // Every definition must have an entry here: adding a macro to the example profile makes the
    // test fail until it is listed.
    const std::map<std::string, Expected> expected = {
        {"VOLUME", {ELEMENT_TEXT, false}},
        {"NIGHT_VOLUME", {ELEMENT_TEXT, false}},
        {"LOCK_TIME", {ELEMENT_TEXT, false}},
        {"RING_COUNT", {ELEMENT_TEXT, false}},
        // 0 or 1, but nothing says it is a switch.
        {"NIGHT_MODE", {ELEMENT_TEXT, false}},
        {"RING_SHORT", {ELEMENT_TEXT, false}},
        {"RING_LONG", {ELEMENT_TEXT, false}},
        {"ENTRY_autoincr_", {ELEMENT_TEXT, false}},
        // A directive, names: code.
        {"NIGHT_FROM", {ELEMENT_TEXT, true}},
        {"NIGHT_TO", {ELEMENT_TEXT, true}},
        {"OPEN_DOOR", {ELEMENT_TEXT, true}},
        {"INSTALL_NOTE", {ELEMENT_TEXTAREA, false}},
    };
    for (const FormDefinition& definition : definitions) {
        const auto element = std::find_if(elements.begin(), elements.end(),
                                          [&](const MemoryElement& e) { return e.strId == definition.strName; });
        ASSERT_NE(element, elements.end()) << definition.strName;
        ASSERT_TRUE(expected.contains(definition.strName)) << definition.strName;
        // ClassifyElement turns the tag and type attribute into a kind, so a checkbox here would
        // fail for the 0/1 macros listed as text.
        EXPECT_EQ(ClassifyElement(element->strTag, element->strType), expected.at(definition.strName).kind)
            << definition.strName;
        EXPECT_EQ(element->bReadOnly, expected.at(definition.strName).bReadOnly) << definition.strName;
    }
    // The note appears because some of the example's macros are shown read-only.
    EXPECT_TRUE(has("Задаётся в коде профиля (Ctrl+M)"));

    // Filled, one value changed, applied: the profile changes in that value only.
    CMemoryPage memory(elements);
    CFormBinding binding;
    binding.FillForm(text, tags, memory);
    std::string result;
    // With no edits, filling and then collecting must reproduce the text exactly; bCorrect is
    // false, so a forbidden character would fail the collect.
    ASSERT_TRUE(binding.CollectForm(text, tags, memory, false, result));
    EXPECT_EQ(result, text);
    // Simulates the user typing a new value into the RING_COUNT element.
    memory.UserSets("RING_COUNT", "5");
    ASSERT_TRUE(binding.CollectForm(text, tags, memory, false, result));
    std::string changed = text;
    // 14 is the length of "RING_COUNT {3}"; the example profile is expected to hold that
    // definition once, with the body 3.
    changed.replace(changed.find("RING_COUNT {3}"), 14, "RING_COUNT {5}");
    EXPECT_EQ(result, changed);

    // The shared column: one fixed layout for every group's table.
    EXPECT_NE(html.find("table.fields { width: 100%; table-layout: fixed;"), std::string::npos);
    // Each table of fields must begin with exactly this prefix, so that every group's label column
    // has the same width.
    const std::string_view start = "<table class=\"fields\">\r\n<colgroup><col class=\"label\"><col></colgroup>";
    size_t tables = 0;
    // Each search starts one byte after the last match, so every "<table" is counted once.
    for (size_t at = html.find("<table"); at != std::string::npos; at = html.find("<table", at + 1)) {
        EXPECT_EQ(html.compare(at, start.size(), start), 0);
        ++tables;
    }
    // Two tables, one for each of the profile's own groups, Параметры and Квартиры.
    EXPECT_EQ(tables, 2u);
}

TEST_F(ExampleFolder, NeverOverwritesAPage) {
    std::string page;
    std::string error;
    ASSERT_TRUE(WriteSettingsForm(Path("device.ev"), page, error)) << error;
    // The generated page is replaced by content of the user's own, which the second write must
    // keep.
    std::ofstream(page, std::ios::binary | std::ios::trunc) << "mine";
    EXPECT_FALSE(WriteSettingsForm(Path("device.ev"), page, error));
    // The error names the page that stopped the write.
    EXPECT_NE(error.find("device.html"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(Path("device.html")), "mine");

    fs::remove(Path("device.html"));
    // An existing .mht page also blocks the write, so no .html page appears beside it.
    std::ofstream(Path("device.mht"), std::ios::binary) << "archive";
    EXPECT_FALSE(WriteSettingsForm(Path("device.ev"), page, error));
    EXPECT_FALSE(fs::exists(Path("device.html")));
}

TEST_F(ExampleFolder, ProfileWithErrorsGetsNoForm) {
    // An unclosed brace makes the profile fail its check.
    std::ofstream(Path("broken.ev"), std::ios::binary) << "A { 1 \r\n";
    std::string page;
    std::string error;
    EXPECT_FALSE(WriteSettingsForm(Path("broken.ev"), page, error));
    EXPECT_TRUE(error.starts_with("Профиль содержит ошибки.")) << error;
    EXPECT_FALSE(fs::exists(Path("broken.html")));
    // A profile that does not exist also fails, and no page is written for it.
    EXPECT_FALSE(WriteSettingsForm(Path("missing.ev"), page, error));
    EXPECT_FALSE(fs::exists(Path("missing.html")));
}

TEST(SettingsForm, KindsLabelsAndEscaping) {
    MacroTable macros;
    GroupTable groups;
    groups.AddGroup("G", "Группа <1>"_cp1251);
    // LOOSE has no group, so it goes under the general legend, which comes before group G.
    macros.DefineMacro("LOOSE", " 7 ", "", "/p/a.ev", "");
    // The description has spaces around it and an ampersand: the label must be trimmed and
    // escaped. "(вкл/выкл)" with the body 1 makes a checkbox.
    macros.DefineMacro("ON", "1", "G", "/p/a.ev", " Включено & работает (вкл/выкл) "_cp1251);
    // A quoted body with a line break becomes a textarea.
    macros.DefineMacro("LINES", "\"a\nb\"", "G", "/p/a.ev", "");
    // OTHER is defined in another file, so it must not appear on the page for a.ev.
    macros.DefineMacro("OTHER", "5", "G", "/p/other.ev", "");
    // The form is generated in code page 1251 and converted to UTF-8 so that it can be compared
    // with the literals.
    const std::string html = Cp1251ToUtf8(GenerateSettingsForm("/p/a.ev", "", macros, groups));
    EXPECT_NE(html.find("<legend>Общие параметры</legend>"), std::string::npos);
    EXPECT_LT(html.find("LOOSE"), html.find("<legend>G</legend>"));
    EXPECT_NE(html.find("<p class=\"group\">Группа &lt;1&gt;</p>"), std::string::npos);
    EXPECT_NE(html.find(">Включено &amp; работает (вкл/выкл)</label>"), std::string::npos);
    EXPECT_NE(html.find("<input type=\"checkbox\" id=\"ON\""), std::string::npos);
    EXPECT_NE(html.find("<textarea id=\"LINES\""), std::string::npos);
    EXPECT_EQ(html.find("OTHER"), std::string::npos) << "macros of other files do not bind";
}

// What each macro becomes: a checkbox only for a switch, code read-only with a note.
TEST(SettingsForm, ElementRules) {
    struct Case {
        const char* name;
        const char* body;         // UTF-8
        const char* description;  // UTF-8
        const char* element;      // the start of the element written
        bool bNote;               // "Задаётся в коде профиля"
    };
    // For example, SWITCH_BUT_THREE stays a text field despite "вкл/выкл" because its body is 3,
    // and USE_CODE is read-only code because its body holds a comment.
    const std::vector<Case> cases = {
        {"NUMBER", "1", "Номер первой записи; следующие записи нумеруются сами", "<input type=\"text\"", false},
        {"ENTRY_autoincr_", "1", "", "<input type=\"text\"", false},
        {"COUNT", "0", "Сколько раз повторить", "<input type=\"text\"", false},
        {"MARKED", "1", "Подсветка (вкл / выкл)", "<input type=\"checkbox\"", false},
        {"MARKED_RU", "0", "Звук: да/нет", "<input type=\"checkbox\"", false},
        {"MARKED_EN", "0", "Beeper ON/OFF", "<input type=\"checkbox\"", false},
        {"ASKED", "1", "Гасить подсветку ночью?", "<input type=\"checkbox\"", false},
        {"VERB", "0", "Включить ночной режим", "<input type=\"checkbox\"", false},
        {"NOUN", "1", "Включение реле через, с", "<input type=\"text\"", false},
        {"QUOTED_SWITCH", "\"1\"", "Вкл/выкл", "<input type=\"checkbox\"", false},
        {"SPACED", " 0 ", "вкл/выкл", "<input type=\"text\"", false},
        {"USE_LIGHT", "1", "", "<input type=\"checkbox\"", false},
        {"NIGHT_ON", "0", "", "<input type=\"checkbox\"", false},
        {"BEEP_ENABLED", "1", "", "<input type=\"checkbox\"", false},
        {"NIGHT_MODE", "1", "Ночной режим: тише ночью", "<input type=\"text\"", false},
        {"SWITCH_BUT_THREE", "3", "вкл/выкл", "<input type=\"text\"", false},
        {"VOLUME", "5", "", "<input type=\"text\"", false},
        {"NEGATIVE", "-5 + 2", "", "<input type=\"text\"", false},
        {"EMPTY", "", "", "<input type=\"text\"", false},
        {"TITLE", "\"Подъезд #3\"", "", "<input type=\"text\"", false},
        {"NOTE", "\"a\nb\"", "", "<textarea", false},
        {"WORD", " \"альфа\" ", "", "<input type=\"text\"", true},
        {"NIGHT_FROM", " #M 22 30 ", "", "<input type=\"text\"", true},
        {"USES_MACRO", "VOLUME", "", "<input type=\"text\"", true},
        {"CODE", " UNLOCK LOCK_TIME PLAY SND_OPEN ", "", "<input type=\"text\"", true},
        {"COMMENTED", " 5 // пять", "", "<input type=\"text\"", true},
        {"BLOCK_COMMENT", "/* x */ 5", "", "<input type=\"text\"", true},
        {"SLASH", "\"a/b\"", "", "<input type=\"text\"", true},
        {"DIVIDED", "10 / 2", "", "<input type=\"text\"", true},
        {"INNER_QUOTE", "\"a\"b\"", "", "<input type=\"text\"", true},
        {"CODE_LINES", "\n  PLAY 1\n  WAIT 2\n", "", "<textarea", true},
        {"USE_CODE", "1 // on", "вкл/выкл", "<input type=\"text\"", true},
    };
    // Each case is generated alone, with no groups, so the note and the readonly attribute can
    // only come from that one macro.
    for (const Case& c : cases) {
        MacroTable macros;
        macros.DefineMacro(c.name, Utf8ToCp1251(c.body), "", "/p/a.ev", Utf8ToCp1251(c.description));
        const std::string html = Cp1251ToUtf8(GenerateSettingsForm("/p/a.ev", "", macros, GroupTable()));
        // Matching the id as well ties the element found to the case's own macro.
        const std::string start = std::string(c.element) + " id=\"" + c.name + "\"";
        const size_t at = html.find(start);
        ASSERT_NE(at, std::string::npos) << c.name << ": " << html.substr(html.find("<tr>"));
        // The text up to the first '>' is the start tag only, so readonly is looked for among its
        // attributes and not in a textarea's content.
        const std::string element = html.substr(at, html.find('>', at) - at);
        EXPECT_EQ(element.find(" readonly") != std::string::npos, c.bNote) << c.name << ": " << element;
        EXPECT_EQ(html.find("Задаётся в коде профиля (Ctrl+M)") != std::string::npos, c.bNote) << c.name;

        // A read-only element keeps the macro's text byte for byte, whatever the user tries.
        const std::string text = Utf8ToCp1251(std::string(c.name) + " {" + c.body + "}\n");
        TagList tags;
        cmpl_StringToTags(text, tags);
        CMemoryPage page(formtest::ReadElements(html));
        CFormBinding binding;
        binding.FillForm(text, tags, page);
        const MemoryElement* shown = page.Element(c.name);
        ASSERT_TRUE(shown) << c.name;
        // A checkbox is flipped; any other element gets "9", which no case's body is. This way a
        // writable element always changes the text.
        page.UserSets(c.name, shown->strType == "checkbox" ? (shown->bChecked ? "0" : "1") : "9");
        std::string result;
        // bCorrect is true, so forbidden characters are removed instead of failing the collect.
        ASSERT_TRUE(binding.CollectForm(text, tags, page, true, result)) << c.name;
        // Read-only elements must leave the text byte for byte; writable ones must change it.
        EXPECT_EQ(result == text, c.bNote) << c.name << ": " << result;
    }
}

TEST_F(ExampleFolder, CommandLine) {
    // The profile path is single-quoted for the shell, and 2>&1 brings error messages into the
    // captured output.
    const std::string command = std::string(BELVANE_CLI) + " form '" + Path("device.ev") + "' 2>&1";
    const auto run = [&](std::string& output) {
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[512];
        output.clear();
        while (fgets(buffer, sizeof buffer, pipe)) {
            output += buffer;
        }
        // pclose gives the wait status; WEXITSTATUS extracts the program's exit code from it.
        return WEXITSTATUS(pclose(pipe));
    };
    std::string output;
    EXPECT_EQ(run(output), 0) << output;
    // On success the command prints only the page path and a line break.
    EXPECT_EQ(output, Path("device.html") + "\n");
    const std::string first = ReadBytes(Path("device.html"));
    // The second run finds the page already there, exits with 1, and leaves the first page's bytes
    // as they were.
    EXPECT_EQ(run(output), 1) << output;
    EXPECT_EQ(ReadBytes(Path("device.html")), first);
}

}  // namespace
