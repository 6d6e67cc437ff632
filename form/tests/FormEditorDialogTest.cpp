// The settings form on the real web engine: binding, applying, keys, control elements, the
// pages it may show, and the examples.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <webkit2/webkit2.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "BindingCases.h"
#include "compiler/Compile.h"
#include "compiler/Cp1251.h"
#include "form/ApplyForm.h"
#include "form/FormCommands.h"
#include "form/FormDefinitions.h"
#include "form/FormEditorDialog.h"
#include "form/FormPrompts.h"
#include "form/HtmlText.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// This is the default limit for PumpUntil, long enough for the web process to load and fill a
// page.
constexpr auto kPageTime = 20s;

// Test literals are UTF-8 source text, while the profile file, the document and the editor hold
// code page 1251 bytes.
std::string Cp(const std::string& utf8)
{
    return Utf8ToCp1251(utf8);
}

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on disk, including any \r.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each test gets a fresh folder, and the whole tree is removed when the folder goes out of scope.
struct TempFolder {
    fs::path path;
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "form-dialog-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the mutable buffer of pattern afterwards names
        // the created folder. If creation fails, the path is left empty.
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() { fs::remove_all(path); }
    // Parent folders are created first, so names such as "sub dir/other.evc" work. The file is
    // truncated, and its full path is returned.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const fs::path file = path / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file.string();
    }
};

// Answers the form's boxes from a script and records what was asked.
struct ScriptedFormPrompts final : IFormPrompts {
    // Every text is recorded. An OK-only box is answered without using the script, while a
    // question takes the next scripted answer. A question with no answer left fails the test and
    // is answered No.
    FormPromptAnswer MessageBox(const std::string& text, FormPromptButtons buttons) override
    {
        asked.push_back(text);
        if (buttons == FORM_PROMPT_OK) {
            return FORM_ANSWER_OK;
        }
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return FORM_ANSWER_NO;
        }
        const FormPromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<FormPromptAnswer> answers;
    std::vector<std::string> asked;
};

// The profile document: its path, text and tags.
struct TestDocument final : IFormDocument {
    std::string strFilePath;
    std::string strText;
    TagList tags = TagList(1);

    // A reference is returned, so the form writes collected values straight into strText, which
    // the tests then compare.
    std::string& GetFormText() override { return strText; }
    const TagList& GetFormTags() const override { return tags; }
    std::string GetFormFilePath() const override { return strFilePath; }
};

// The code editor's part in applying: a text with its undo steps that holds at most kEditorCapacity
// bytes, and the check compile that refills the document's tags.
constexpr size_t kEditorCapacity = 4096;

// Its text is separate from the document's, so tests can check that applying keeps the two equal.
struct TestCodeEditor final : IFormCodeEditor {
    std::string strText;
    std::vector<std::string> undo;
    TestDocument* pDoc = nullptr;
    int nChecks = 0;

    // A text to start from, with no undo step.
    void Load(const std::string& text)
    {
        strText = text;
        undo.clear();
    }
    bool CanUndo() const { return !undo.empty(); }
    // The caller must check CanUndo first; the tests use it only after an apply that changed the
    // text.
    void Undo()
    {
        strText = undo.back();
        undo.pop_back();
    }

    std::string GetText() const override { return strText; }
    // Text over capacity is refused with false and the old text kept. An identical text pushes no
    // undo step, so an apply that changes nothing leaves CanUndo false, and each real change adds
    // exactly one step.
    bool SetText(std::string_view text) override
    {
        if (text.size() > kEditorCapacity) {
            return false;
        }
        if (text != strText) {
            undo.push_back(strText);
            strText = text;
        }
        return true;
    }
    // Any previous compiled output is removed first. Then the editor's text, not the document's,
    // is compiled, and the result replaces the document's tags. The return value is whether the
    // compiled profile was written.
    bool CheckProfile() override
    {
        ++nChecks;
        cmpl_RemoveCompiledProfile(pDoc->strFilePath);
        CompileResult result = cmpl_CompileText(strText, pDoc->strFilePath);
        pDoc->tags = std::move(result.tags);
        return cmpl_WriteCompiledProfile(pDoc->strFilePath, result);
    }
};

struct TestOwner final : IFormOwner {
    CFormEditorDialog* pForm = nullptr;
    TestCodeEditor* pEditor = nullptr;
    int nApplied = 0;
    std::vector<std::string> programmed;

    // The form calls this before it leaves the profile's page for another page of the folder. The
    // tests count the calls to see when navigation applied the values.
    bool ApplyForm() override
    {
        ++nApplied;
        return ApplyFormValues(*pForm, pEditor);
    }
    void ProgramFile(const std::string& path) override { programmed.push_back(path); }
};

// One frame with one form for the whole suite: a web process starts once.
struct FormFixture : testing::Test {
    // These are created once per suite and shared by every test, so per-test state is reset in
    // SetUp.
    static inline wxFrame* s_pFrame = nullptr;
    static inline CFormEditorDialog* s_pForm = nullptr;
    static inline TestDocument* s_pDoc = nullptr;
    static inline TestOwner* s_pOwner = nullptr;
    static inline TestCodeEditor* s_pEditor = nullptr;
    static inline std::vector<int> s_commands;

    // The fakes are linked to each other and to the form before the frame is shown. Menu events
    // reaching the frame are recorded by id, which is how commands the form sends up its parent
    // chain become visible.
    static void SetUpTestSuite()
    {
        s_pDoc = new TestDocument;
        s_pOwner = new TestOwner;
        s_pEditor = new TestCodeEditor;
        s_pFrame = new wxFrame(nullptr, wxID_ANY, "form", wxPoint(0, 0), wxSize(800, 600));
        s_pForm = new CFormEditorDialog(s_pFrame, s_pDoc, s_pOwner);
        s_pEditor->pDoc = s_pDoc;
        s_pOwner->pForm = s_pForm;
        s_pOwner->pEditor = s_pEditor;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(s_pForm, 1, wxEXPAND);
        s_pFrame->SetSizer(sizer);
        s_pFrame->Bind(wxEVT_MENU, [](wxCommandEvent& event) { s_commands.push_back(event.GetId()); });
        s_pFrame->Show();
    }
    static void TearDownTestSuite()
    {
        // Destroy only schedules deletion; ProcessIdle lets wx delete the frame and the form
        // before the fakes they point to are freed.
        s_pFrame->Destroy();
        wxTheApp->ProcessIdle();
        delete s_pOwner;
        delete s_pEditor;
        delete s_pDoc;
    }

    // folder is recreated for each test, whereas form, doc and owner are references to the
    // suite-wide objects.
    TempFolder folder;
    CFormEditorDialog& form = *s_pForm;
    TestDocument& doc = *s_pDoc;
    TestOwner& owner = *s_pOwner;
    ScriptedFormPrompts prompts;
    std::vector<std::string> openedOutside;

    void SetUp() override
    {
        SetFormPrompts(&prompts);
        s_commands.clear();
        owner.nApplied = 0;
        owner.programmed.clear();
        // Links the form would open outside are recorded instead of being passed to a browser.
        form.SetLinkOpener([this](const std::string& url) { openedOutside.push_back(url); });
        form.SetTimeout(3000ms);
    }
    void TearDown() override
    {
        SetFormPrompts(nullptr);
        form.SetLinkOpener(nullptr);
        // The view is left on a built-in page, and the wait lets that load finish before the next
        // test starts.
        form.ShowResourcePage(FORM_PAGE_LOADING);
        WaitFilled();
    }

    // A profile (UTF-8 text) saved as dev.ev, taken into the editor and the document.
    void OpenProfile(const std::string& utf8, const std::string& name = "dev.ev")
    {
        doc.strFilePath = folder.Write(name, Cp(utf8));
        doc.strText = Cp(utf8);
        s_pEditor->Load(doc.strText);
        // The tags come from the text itself, so the document starts consistent with the editor,
        // which has no undo step.
        cmpl_StringToTags(doc.strText, doc.tags);
    }

    // This always runs for the whole duration; it is used where the expectation is that nothing
    // happens. The short WaitForPage slices, Yield and ProcessIdle let engine callbacks and wx
    // events run.
    static void Pump(std::chrono::milliseconds duration)
    {
        const auto deadline = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < deadline) {
            s_pForm->WaitForPage(10ms);
            wxTheApp->Yield();
            wxTheApp->ProcessIdle();
        }
    }
    template <typename Done>
    static bool PumpUntil(Done done, std::chrono::milliseconds limit = kPageTime)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            s_pForm->WaitForPage(10ms);
            wxTheApp->Yield();
            wxTheApp->ProcessIdle();
        }
        // done is evaluated once more after the deadline, so a condition that became true in the
        // last slice still counts.
        return done();
    }
    bool WaitFilled()
    {
        return PumpUntil([&] { return form.IsPageLoaded() && form.IsFormFilled(); });
    }
    void ShowPage(const std::string& path)
    {
        form.ShowFormFile(path);
        ASSERT_TRUE(WaitFilled()) << path;
    }

    static std::string Js(const std::string& id)
    {
        // The element is found by id, falling back to the first element with that name; TITLE, for
        // example, has only a name.
        return "(document.getElementById('" + id + "') || document.getElementsByName('" + id + "')[0])";
    }

    // What a user does: types into an element, or ticks one, as the page sees it.
    void UserSets(const std::string& id, const std::string& jsValue)
    {
        // jsValue is a JavaScript expression, such as '12' or '9'.repeat(4096). The input event is
        // dispatched because assigning value from script fires none. The trailing 1 gives the
        // script a result for the assertion.
        ASSERT_TRUE(form.RunScript("var e = " + Js(id) + "; e.value = " + jsValue +
                                   "; e.dispatchEvent(new Event('input')); 1"))
            << id;
    }
    void UserTicks(const std::string& id, bool bChecked)
    {
        // Only the checked property changes, and no event is dispatched.
        ASSERT_TRUE(form.RunScript(Js(id) + ".checked = " +
                                   (bChecked ? "true" : "false") + "; 1"));
    }
    std::string Shown(const std::string& id)
    {
        // Checkboxes and radios read as on or off, and other elements read their value. The result
        // is "?" when the script yields nothing.
        return form.RunScript("var e = " + Js(id) + "; "
                              "e.type === 'checkbox' || e.type === 'radio' ? (e.checked ? 'on' : 'off') : e.value")
            .value_or("?");
    }
    void Click(const std::string& id)
    {
        ASSERT_TRUE(form.RunScript("document.getElementById('" + id + "').click(); 1")) << id;
        // The pause lets the commands and prompts caused by the click arrive before the test
        // checks them.
        Pump(200ms);
    }
    wxPoint ElementCentre(const std::string& id)
    {
        // getBoundingClientRect is relative to the viewport, which the code treats as the web
        // view's client area before converting to screen coordinates for the simulator.
        const auto centre = form.RunScript("var r = document.getElementById('" + id +
                                           "').getBoundingClientRect(); "
                                           "Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)");
        int x = 0;
        int y = 0;
        EXPECT_TRUE(centre && std::sscanf(centre->c_str(), "%d %d", &x, &y) == 2) << id;
        return form.GetWebView()->ClientToScreen(wxPoint(x, y));
    }
};

using FormDialog = FormFixture;

// It covers the edge cases of the binding rules. FLAG1 has spaces around its 0 and FLAG2 is empty.
// LONE has its value on the next line after a comment. DUP's name is shared by two page elements,
// and KEEP has a comment inside its value.
const char* kBindingProfile =
    "SPEED {5}\n"
    "TITLE {\"abc\"}\n"
    "FLAG0 {0}\n"
    "FLAG1 { 0 }\n"
    "FLAG2 {}\n"
    "FLAG3 {1}\n"
    "PATH {x}\n"
    "NOTE {one\ntwo}\n"
    "LONE // без элемента\n"
    "{7}\n"
    "DUP {1}\n"
    "MODE {b}\n"
    "KEEP { /* комментарий */ 3 }\n";

// ORPHAN has no macro, DUP has a span sharing its name, KEEP is a hidden input, and ENTER has no
// macro. ENTER is the focus target of the key test. FLAG0 is checked in the HTML, although its
// profile value unticks it.
const char* kBindingPage =
    "<html><head><meta charset=\"windows-1251\"></head><body><form>\n"
    "<input id=\"SPEED\" type=\"text\" value=\"page default\">\n"
    "<input name=\"TITLE\">\n"
    "<INPUT id=\"FLAG0\" type=\"CHECKBOX\" checked>\n"
    "<input id=\"FLAG1\" type=\"checkbox\"><input id=\"FLAG2\" type=\"checkbox\">\n"
    "<input id=\"FLAG3\" type=\"radio\" name=\"r\"><input id=\"OTHER\" type=\"radio\" name=\"r\">\n"
    "<input id=\"PATH\" type=\"text\">\n"
    "<TEXTAREA id=\"NOTE\"></TEXTAREA>\n"
    "<input id=\"ORPHAN\" value=\"no macro\">\n"
    "<input id=\"DUP\" value=\"9\"><span name=\"DUP\"></span>\n"
    "<select id=\"MODE\"><option value=\"a\">A</option><option value=\"b\">B</option></select>\n"
    "<input id=\"KEEP\" type=\"hidden\" value=\"5\">\n"
    "<input id=\"ENTER\" type=\"text\">\n"
    "</form></body></html>";

TEST_F(FormDialog, TheBindingRulesThroughTheEngine)
{
    OpenProfile(kBindingProfile);
    ShowPage(folder.Write("dev.html", kBindingPage));

    struct Shows {
        const char* id;
        const char* value;
    };
    // Only the exact value {0} shows unticked, while { 0 } and {} show ticked. ORPHAN and DUP keep
    // the page's own value, because neither is bound.
    for (const Shows& shows : std::vector<Shows>{{"SPEED", "5"},
                                                 {"FLAG0", "off"},
                                                 {"FLAG1", "on"},
                                                 {"FLAG2", "on"},
                                                 {"FLAG3", "on"},
                                                 {"PATH", "x"},
                                                 {"NOTE", "one\ntwo"},
                                                 {"ORPHAN", "no macro"},
                                                 {"DUP", "9"},
                                                 {"MODE", "b"},
                                                 {"KEEP", "5"}}) {
        EXPECT_EQ(Shown(shows.id), shows.value) << shows.id;
    }
    std::string value;
    ASSERT_TRUE(form.GetElementValue("TITLE", value));
    EXPECT_EQ(value, "abc") << "a quoted value is shown without its quotes";
    EXPECT_FALSE(form.GetElementValue("DUP", value)) << "a name shared by two elements is unbound";
    EXPECT_FALSE(form.GetElementValue("KEEP", value)) << "a hidden input is unbound";
    EXPECT_FALSE(form.SetElementValue("LONE", "1"));

    // Nothing touched: the text comes back byte for byte.
    const std::string before = doc.strText;
    // With nothing changed, collecting rewrites no byte, including spacing, comments and the
    // unbound macros.
    ASSERT_TRUE(form.CollectForm(false));
    EXPECT_EQ(doc.strText, before);

    UserSets("SPEED", "'12'");
    UserSets("TITLE", "'xyz'");
    UserTicks("FLAG1", false);
    UserSets("PATH", "'a/b'");
    // The script string holds real CR LF pairs, which the expected text shows collected as plain
    // \n.
    UserSets("NOTE", "'l1\\r\\nl2\\r\\n'");
    UserSets("ORPHAN", "'x'");
    UserSets("DUP", "'8'");
    // CollectForm(false) refuses to write when any value holds a forbidden character, and it
    // leaves the text as it was. CollectForm(true) removes those characters, so a/b becomes ab.
    EXPECT_FALSE(form.CollectForm(false)) << "a/b holds a forbidden character";
    EXPECT_EQ(doc.strText, before);
    ASSERT_TRUE(form.CollectForm(true));
    // FLAG1's spaces are normalised once it is written. TITLE keeps its quotes around the new
    // value. ORPHAN and DUP do not reach the text.
    EXPECT_EQ(doc.strText, Cp("SPEED {12}\n"
                              "TITLE {\"xyz\"}\n"
                              "FLAG0 {0}\n"
                              "FLAG1 {0}\n"
                              "FLAG2 {}\n"
                              "FLAG3 {1}\n"
                              "PATH {ab}\n"
                              "NOTE {l1\nl2\n}\n"
                              "LONE // без элемента\n"
                              "{7}\n"
                              "DUP {1}\n"
                              "MODE {b}\n"
                              "KEEP { /* комментарий */ 3 }\n"));
}

TEST_F(FormDialog, ApplyIsSilentWithoutCorrectionsAndOneUndoRevertsIt)
{
    OpenProfile(kBindingProfile);
    ShowPage(folder.Write("dev.html", kBindingPage));
    const std::string before = doc.strText;
    // nChecks is reset because the editor is shared by the suite; the count then covers exactly
    // these two applies.
    s_pEditor->nChecks = 0;
    ASSERT_TRUE(ApplyFormValues(form, s_pEditor));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(doc.strText, before);
    EXPECT_FALSE(s_pEditor->CanUndo()) << "an unchanged text is no edit";

    UserSets("SPEED", "'12'");
    ASSERT_TRUE(ApplyFormValues(form, s_pEditor));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(s_pEditor->strText, doc.strText);
    EXPECT_NE(doc.strText.find("SPEED {12}"), std::string::npos);
    EXPECT_EQ(s_pEditor->nChecks, 2) << "every apply checks the profile";
    // A changed apply pushed exactly one undo step, so one Undo restores the text from before it.
    s_pEditor->Undo();
    EXPECT_EQ(s_pEditor->strText, before);
    // The counter is reset again, so later tests do not inherit it.
    s_pEditor->nChecks = 0;
}

TEST_F(FormDialog, ForbiddenAndForeignCharactersAskOnceAndNoKeepsTheWarning)
{
    OpenProfile(kBindingProfile);
    ShowPage(folder.Write("dev.html", kBindingPage));
    const std::string before = doc.strText;
    UserSets("TITLE", "'\"'");
    UserSets("SPEED", "'1\\u27132'");  // a check mark: code page 1251 has none
    UserSets("PATH", "'{x}'");

    // After a No answer nothing is written to either text, and the page keeps the values as typed.
    prompts.answers = {FORM_ANSWER_NO};
    EXPECT_FALSE(ApplyFormValues(form, s_pEditor));
    ASSERT_EQ(prompts.asked.size(), 1u) << "one warning for all the values";
    EXPECT_EQ(prompts.asked[0], "Форма содержит недопустимые символы!\n\nСписок запрещённых символов: {}\"/\n\n"
                                "Будут удалены: «✓» (U+2713), «\"», «{», «}»\n\n"
                                "Скорректировать введённые параметры автоматически?")
        << "the characters to be removed are named, whichever rule removes them";
    EXPECT_EQ(doc.strText, before);
    EXPECT_EQ(s_pEditor->strText, before);
    EXPECT_EQ(Shown("TITLE"), "\"") << "the form keeps what the user typed";

    // A Yes answer after the same single warning removes the characters, writes both texts, and
    // refills the page with the corrected values.
    prompts.answers = {FORM_ANSWER_YES};
    ASSERT_TRUE(ApplyFormValues(form, s_pEditor));
    EXPECT_EQ(prompts.asked.size(), 2u) << "the same warning the next time";
    EXPECT_NE(doc.strText.find("TITLE {\"\"}"), std::string::npos);
    EXPECT_NE(doc.strText.find("SPEED {12}"), std::string::npos);
    EXPECT_NE(doc.strText.find("PATH {x}"), std::string::npos);
    EXPECT_EQ(s_pEditor->strText, doc.strText);
    EXPECT_EQ(Shown("TITLE"), "") << "the form shows the corrected values";
    EXPECT_EQ(Shown("SPEED"), "12");
}

TEST_F(FormDialog, TheEditorAndTheDocumentNeverDisagree)
{
    OpenProfile(kBindingProfile);
    ShowPage(folder.Write("dev.html", kBindingPage));
    const std::string before = doc.strText;

    // Control characters typed into a text area are dropped before they reach either.
    UserSets("NOTE", "'a\\u0001b\\u0007'");
    ASSERT_TRUE(ApplyFormValues(form, s_pEditor));
    EXPECT_NE(doc.strText.find("NOTE {ab}"), std::string::npos);
    EXPECT_EQ(s_pEditor->strText, doc.strText);

    // A value the editor cannot hold: both keep their text and the form keeps the value.
    const std::string applied = doc.strText;
    // This repeats the digit kEditorCapacity times, so the whole profile exceeds what the editor
    // accepts and SetText fails. The notice is answered with no scripted answer, so it must be an
    // OK-only box for the test to pass.
    UserSets("SPEED", "'9'.repeat(" + std::to_string(kEditorCapacity) + ")");
    EXPECT_FALSE(ApplyFormValues(form, s_pEditor));
    EXPECT_EQ(doc.strText, applied);
    EXPECT_EQ(s_pEditor->strText, applied);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_NE(prompts.asked[0].find("не записаны"), std::string::npos);
    EXPECT_EQ(Shown("SPEED").size(), kEditorCapacity);

    // Without an editor, applying fails before anything is written.
    EXPECT_FALSE(ApplyFormValues(form, nullptr)) << "no editor, nothing written";
    EXPECT_EQ(doc.strText, applied);
}

TEST_F(FormDialog, ValuesAreUnboundUntilThisLoadWasFilled)
{
    OpenProfile(kBindingProfile);
    const std::string page = folder.Write("dev.html", kBindingPage);
    const std::string before = doc.strText;

    // Applied before the page has completed: its defaults are no user's values.
    form.ShowFormFile(page);
    // The page is still loading here, so applying succeeds but must write nothing from the page's
    // defaults.
    EXPECT_TRUE(ApplyFormValues(form, s_pEditor));
    EXPECT_EQ(doc.strText, before);
    // The qualified call uses the CHtmlHost version of IsPageLoaded, bypassing virtual dispatch.
    // This reaches the state where the load has completed but the values are not yet filled in.
    PumpUntil([&] { return form.CHtmlHost::IsPageLoaded(); });
    EXPECT_TRUE(ApplyFormValues(form, s_pEditor));
    EXPECT_EQ(doc.strText, before) << "completed but not yet filled";
    ASSERT_TRUE(WaitFilled());
    EXPECT_EQ(Shown("SPEED"), "5");

    // Applied twice in quick succession, the page shown again in between (form, code, form).
    UserSets("SPEED", "'12'");
    ASSERT_TRUE(ApplyFormValues(form, s_pEditor));
    // Form, code, form: the second apply runs while the new load is pending, and the third runs
    // after it is filled. None of them may replace 12 with the page default.
    form.ShowResourcePage(FORM_PAGE_LOADING);
    form.ShowFormFile(page);
    ASSERT_TRUE(ApplyFormValues(form, s_pEditor));
    ASSERT_TRUE(WaitFilled());
    ASSERT_TRUE(ApplyFormValues(form, s_pEditor));
    EXPECT_NE(doc.strText.find("SPEED {12}"), std::string::npos);
    EXPECT_EQ(doc.strText.find("page default"), std::string::npos);
    EXPECT_EQ(Shown("SPEED"), "12");
}

TEST_F(FormDialog, APageThatReloadsItselfIsFilledAgain)
{
    OpenProfile("SPEED {5}\n");
    // The script reloads the page once, after 300 ms, and marks the second load with the #again
    // hash so it does not reload again.
    const std::string page = folder.Write(
        "dev.html",
        "<html><body><input id=\"SPEED\" value=\"page default\">"
        "<script>if (location.hash !== '#again') setTimeout(function() {"
        " location.hash = 'again'; location.reload(); }, 300);</script></body></html>");
    ShowPage(page);
    // The first fill, then the reload: unbound until the new load is filled again.
    ASSERT_TRUE(PumpUntil([&] { return !form.IsFormFilled(); }, 5s));
    EXPECT_TRUE(ApplyFormValues(form, s_pEditor));
    EXPECT_EQ(doc.strText, "SPEED {5}\n");
    EXPECT_FALSE(form.IsFormFilled()) << "applying does not fill a page that is still loading";
    ASSERT_TRUE(WaitFilled());
    EXPECT_EQ(Shown("SPEED"), "5");
    EXPECT_EQ(owner.nApplied, 0) << "a reload of the same page applies nothing";
    UserSets("SPEED", "'7'");
    ASSERT_TRUE(ApplyFormValues(form, s_pEditor));
    EXPECT_EQ(doc.strText, "SPEED {7}\n");
    Pump(500ms);
    EXPECT_EQ(Shown("SPEED"), "7") << "reloaded once only";
}

TEST_F(FormDialog, KeysBecomeCommandsOfTheParentChain)
{
    OpenProfile(kBindingProfile);
    ShowPage(folder.Write("dev.html", kBindingPage));
    wxUIActionSimulator sim;
    // The frame is raised so that simulated input reaches it, and a real click gives ENTER the
    // focus.
    s_pFrame->Raise();
    sim.MouseMove(ElementCentre("ENTER"));
    wxTheApp->Yield();
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return form.RunScript("document.activeElement.id").value_or("") == "ENTER"; },
                          10s));
    const std::string url = form.GetCurrentUrl();

    sim.Char('D', wxMOD_CONTROL);
    sim.Char('M', wxMOD_CONTROL);
    sim.Char('N', wxMOD_CONTROL);
    sim.Char('O', wxMOD_CONTROL);
    sim.Char('S', wxMOD_CONTROL);
    sim.Char(WXK_F4, wxMOD_CONTROL);
    sim.Char(WXK_F6, wxMOD_CONTROL);
    // Each control key must arrive as exactly one command, in the order it was pressed.
    EXPECT_TRUE(PumpUntil([&] { return s_commands.size() >= 7; }, 10s));
    EXPECT_EQ(s_commands, (std::vector<int>{ID_TOOLS_PROGRAMMING, ID_VIEW_TOGGLE_FORM, ID_FILE_NEW, ID_FILE_OPEN,
                                            ID_FILE_SAVE, ID_FILE_CLOSE, ID_NEXT_PANE}));

    // F5 reloads nothing; Enter sends no HTML form; Escape closes nothing; typing still works.
    sim.Char('Q');
    sim.Char(WXK_F5);
    sim.Char(WXK_RETURN);
    sim.Char(WXK_ESCAPE);
    Pump(800ms);
    EXPECT_EQ(s_commands.size(), 7u);
    EXPECT_EQ(Shown("ENTER"), "q");
    EXPECT_TRUE(form.IsFormFilled()) << "no load started";
    EXPECT_EQ(form.GetCurrentUrl(), url);
    EXPECT_TRUE(form.IsShown());
}

// A JavaScript string literal of a UTF-8 text, everything but printable ASCII escaped.
std::string JsString(const std::string& utf8)
{
    std::string out = "'";
    const auto escape = [&out](unsigned unit) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "\\u%04x", unit);
        out += hex;
    };
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length, and 0x7F >> n keeps its payload bits: 0x1F,
        // 0x0F and 0x07 for two, three and four bytes. For E2 9C 93, code goes 0x2, then 0x9C,
        // then 0x2713.
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = n == 1 ? lead : lead & (0x7F >> n);
        // The bound on i + k stops a truncated sequence at the end of the text.
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += n;
        if (code >= 0x20 && code < 0x7F && code != '\\' && code != '\'') {
            out += static_cast<char>(code);
        } else if (code > 0xFFFF) {
            escape(0xD800 + ((code - 0x10000) >> 10));
            escape(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            escape(code);
        }
    }
    return out + "'";
}

// A page holding the elements of a binding case.
std::string PageOf(const std::vector<formtest::MemoryElement>& elements)
{
    std::string html = "<html><body><form>\n";
    for (const formtest::MemoryElement& element : elements) {
        html += "<" + element.strTag;
        for (const auto& [attribute, value] :
             {std::pair{"type", element.strType}, {"id", element.strId}, {"name", element.strName}}) {
            if (!value.empty()) {
                html += std::string(" ") + attribute + "=\"" + value + "\"";
            }
        }
        html += element.bReadOnly ? " readonly>" : ">";
        for (const std::string& option : element.arrOptions) {
            html += "<option value=\"" + option + "\">" + option + "</option>";
        }
        if (ClassifyElement(element.strTag, "") != ELEMENT_TEXT) {  // every tag but INPUT has an end
            html += "</" + element.strTag + ">";
        }
        html += "\n";
    }
    return html + "</form></body></html>";
}

// The form core's binding cases, each on a page of its own in the web engine: the in-memory page
// they are run on there must behave as the engine does.
TEST_F(FormDialog, TheBindingCasesThroughTheEngine)
{
    for (const formtest::BindingCase& c : formtest::BindingCases()) {
        SCOPED_TRACE(c.name);
        OpenProfile(c.profile);
        ShowPage(folder.Write("dev.html", PageOf(c.page)));
        // Checkboxes and radios are compared and edited as "1" or "0", which is how the binding
        // cases write them.
        const auto isCheck = [&c](const std::string& id) {
            for (const formtest::MemoryElement& element : c.page) {
                if (element.strId == id || element.strName == id) {
                    const ElementKind kind = ClassifyElement(element.strTag, element.strType);
                    return kind == ELEMENT_CHECKBOX || kind == ELEMENT_RADIO;
                }
            }
            return false;
        };
        for (const auto& [id, value] : c.shown) {
            const std::string shown = Shown(id);
            EXPECT_EQ(isCheck(id) ? (shown == "on" ? "1" : "0") : shown, value) << id;
        }
        for (const auto& [id, value] : c.edits) {
            if (isCheck(id)) {
                UserTicks(id, value == "1");
            } else {
                UserSets(id, JsString(value));
            }
        }
        const std::string before = doc.strText;
        // A case marked forbidden must be refused without correction and must leave the text
        // unchanged. With correction, every case must give its expected text.
        EXPECT_EQ(form.CollectForm(false), !c.bForbidden);
        if (c.bForbidden) {
            EXPECT_EQ(doc.strText, before);
        }
        ASSERT_TRUE(form.CollectForm(true));
        EXPECT_EQ(Cp1251ToUtf8(doc.strText), c.expected);
    }
}

// Runs after the form's own context-menu handler, only when that one lets the engine's menu show;
// it records the menu and keeps it from opening.
gboolean MenuShown(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer data)
{
    // data points at the test's counter, so each engine menu that would open adds one.
    ++*static_cast<int*>(data);
    return TRUE;
}

TEST_F(FormDialog, TheEnginesMenuOnlyOverInputsAndTextAreas)
{
    OpenProfile(kBindingProfile);
    // A paragraph is added after the form as a plain element that is not editable.
    ShowPage(folder.Write("dev.html", std::string(kBindingPage).replace(
                                          std::string(kBindingPage).find("</form>"), 7,
                                          "</form><p id=\"para\">text</p>")));
    int nShown = 0;
    auto* view = static_cast<WebKitWebView*>(form.GetWebView()->GetNativeBackend());
    // The handler is connected after the form's own handler, so it is reached only when the form
    // lets the menu through.
    const gulong handler = g_signal_connect(view, "context-menu", G_CALLBACK(MenuShown), &nShown);
    wxUIActionSimulator sim;
    s_pFrame->Raise();
    struct Case {
        const char* id;
        bool bMenu;
    };
    for (const Case& c : std::vector<Case>{{"ENTER", true}, {"para", false}, {"NOTE", true}, {"FLAG1", true},
                                           {"MODE", false}}) {
        const int before = nShown;
        sim.MouseMove(ElementCentre(c.id));
        wxTheApp->Yield();
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        // An expected menu gets up to 10 s; an unexpected one can only be ruled out by waiting,
        // here for 600 ms.
        PumpUntil([&] { return nShown != before; }, c.bMenu ? 10s : 600ms);
        EXPECT_EQ(nShown != before, c.bMenu) << c.id;
    }
    g_signal_handler_disconnect(view, handler);
}

TEST_F(FormDialog, ControlElementsAndTheFileTheyMayProgram)
{
    OpenProfile("SPEED {5}\n");
    // The folder holds a plain file and one reached through "sub dir/..". A file outside the
    // folder is reached both by ../ and by a symlink. There is also a missing name, a folder name,
    // and a button without ct_file.
    fs::create_directories(folder.path / "sub dir");
    const std::string evc = folder.Write("dev.evc", "dev");
    folder.Write("sub dir/other.evc", "other");
    TempFolder outside;
    const std::string secret = outside.Write("secret.evc", "secret");
    fs::create_symlink(secret, folder.path / "link.evc");
    std::string page = "<html><body><button id=\"ct_programming\">p</button><button id=\"ct_save\">s</button>";
    for (const std::string& file : std::vector<std::string>{"dev.evc", "sub dir/../sub dir/other.evc",
                                    "../" + outside.path.filename().string() + "/secret.evc", "link.evc",
                                    "missing.evc", "sub dir"}) {
        page += "<button id=\"ct_programming_ex\" ct_file=\"" + file + "\">x</button>";
    }
    page += "<button id=\"ct_programming_ex\">none</button></body></html>";
    page = folder.Write("dev.html", page);
    ShowPage(page);
    Click("ct_programming");
    Click("ct_save");
    EXPECT_EQ(s_commands, (std::vector<int>{ID_TOOLS_PROGRAMMING, ID_FILE_SAVE}));
    for (int i = 0; i < 7; ++i) {
        // querySelectorAll reaches all seven buttons, because getElementById would return only the
        // first of the shared id.
        ASSERT_TRUE(form.RunScript("document.querySelectorAll('[id=ct_programming_ex]')[" + std::to_string(i) +
                                   "].click(); 1"));
        Pump(200ms);
    }
    EXPECT_EQ(owner.programmed,
              (std::vector<std::string>{evc, fs::weakly_canonical(folder.path / "sub dir/other.evc").string()}));
    // The third refusal is the missing file; its message is checked word for word.
    ASSERT_EQ(prompts.asked.size(), 5u) << "outside, a link outside, missing, a folder, none";
    EXPECT_EQ(prompts.asked[2], "Файл для программирования \"missing.evc\" не найден в папке профиля.\n\n"
                                "Программировать можно только существующий файл из папки профиля.");
}

TEST_F(FormDialog, TheFormStaysOnPagesOfTheProfilesFolder)
{
    OpenProfile("SPEED {5}\n");
    TempFolder outside;
    const std::string outsidePage = outside.Write("outside.html", "<html><body>outside</body></html>");
    const std::string other = folder.Write("other.html",
                                           "<html><body><input id=\"SPEED\"><button id=\"ct_save\">s</button>"
                                           "</body></html>");
    const std::string page = folder.Write(
        "dev.html",
        "<html><body><input id=\"SPEED\"><p id=\"anchor\">anchor</p>"
        "<a id=\"web\" href=\"http://example.invalid/x\">web</a> "
        "<a id=\"out\" href=\"" + htmltext::FileUrl(outsidePage) + "\">out</a> "
        "<a id=\"in\" href=\"other.html\">in</a> <a id=\"jump\" href=\"#anchor\">jump</a></body></html>");
    ShowPage(page);
    const std::string url = form.GetCurrentUrl();

    // The page's own attempts go nowhere.
    ASSERT_TRUE(form.RunScript("location.href = 'http://example.invalid/script'; 1"));
    ASSERT_TRUE(form.RunScript("location.href = '" + htmltext::FileUrl(outsidePage) + "'; 1"));
    Pump(500ms);
    EXPECT_EQ(form.GetCurrentUrl(), url);
    EXPECT_TRUE(openedOutside.empty());

    // The user's clicks: the web opens outside, a file outside the folder nowhere.
    wxUIActionSimulator sim;
    s_pFrame->Raise();
    for (const char* id : {"web", "out", "jump"}) {
        sim.MouseMove(ElementCentre(id));
        wxTheApp->Yield();
        sim.MouseClick();
        Pump(400ms);
    }
    EXPECT_EQ(openedOutside, std::vector<std::string>{"http://example.invalid/x"});
    // After the #anchor jump the page is the same document, so its path is unchanged.
    EXPECT_EQ(form.RunScript("location.pathname").value_or(""), fs::path(page).string());
    EXPECT_EQ(owner.nApplied, 0) << "a jump inside the page applies nothing";

    // A page of the folder opens, after the form was applied, and its control elements stay shut.
    UserSets("SPEED", "'12'");
    sim.MouseMove(ElementCentre("in"));
    wxTheApp->Yield();
    sim.MouseClick();
    // Leaving for another page of the folder first applies the form once, so 12 reaches the text
    // and the new page shows it.
    ASSERT_TRUE(PumpUntil([&] { return form.GetCurrentUrl() == htmltext::FileUrl(other) && form.IsFormFilled(); }));
    EXPECT_EQ(owner.nApplied, 1);
    EXPECT_EQ(doc.strText, "SPEED {12}\n");
    EXPECT_EQ(Shown("SPEED"), "12");
    Click("ct_save");
    // ct_save works on the profile's own page only, so on other.html it sends no command.
    EXPECT_TRUE(s_commands.empty()) << "only the profile's own page reaches the program";
}

TEST_F(FormDialog, ANeverSavedProfileShowsNoFormFromTheCurrentFolder)
{
    folder.Write("dev.html", kBindingPage);
    folder.Write("Belvane1.html", kBindingPage);
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path);
    struct Case {
        const char* path;
        int nPage;
    };
    // None of these paths is the path of a saved profile, so even with dev.html and Belvane1.html
    // in the current folder, the not-found page is shown.
    for (const Case& c : std::vector<Case>{{"", FORM_PAGE_NOT_FOUND}, {"dev.ev", FORM_PAGE_NOT_FOUND},
                                           {"Belvane1", FORM_PAGE_NOT_FOUND}}) {
        doc.strFilePath = c.path;
        form.ShowProfileForm(false);
        ASSERT_TRUE(WaitFilled());
        EXPECT_EQ(form.GetCurrentUrl(), "res://belvane/" + std::to_string(c.nPage)) << c.path;
    }
    fs::current_path(previous);

    OpenProfile("SPEED {5}\n");
    form.ShowProfileForm(true);
    ASSERT_TRUE(WaitFilled());
    // The profile folder has no form page yet, so the built-in page with this number is shown.
    EXPECT_EQ(form.GetCurrentUrl(), "res://belvane/152");
    folder.Write("dev.mht", ReadFile(fs::path(EXAMPLES_DIR) / "device.mht"));
    form.ShowProfileForm(false);
    ASSERT_TRUE(WaitFilled());
    // With dev.mht added next to the already written dev.html, the .mht page is the one chosen.
    EXPECT_EQ(form.GetCurrentUrl(), htmltext::FileUrl((folder.path / "dev.mht").string())) << ".mht before .html";
}

TEST_F(FormDialog, TheExampleFormsFillFromTheExampleProfile)
{
    const fs::path examples = EXAMPLES_DIR;
    for (const char* file : {"device.ev", "common.ev", "sounds.ev", "device.html", "device.mht",
                             "device-panel.png"}) {
        folder.Write(file, ReadFile(examples / file));
    }
    doc.strFilePath = (folder.path / "device.ev").string();
    doc.strText = ReadFile(examples / "device.ev");
    // The example file may have CR LF line ends, while the editor's text holds LF only.
    std::erase(doc.strText, '\r');  // as the editor holds it
    cmpl_StringToTags(doc.strText, doc.tags);
    const std::string text = doc.strText;
    for (const char* page : {"device.html", "device.mht"}) {
        ShowPage((folder.path / page).string());
        int nBound = 0;
        for (const FormDefinition& definition : FindFormDefinitions(doc.strText, doc.tags)) {
            std::string value;
            if (!form.GetElementValue(definition.strName, value)) {
                continue;
            }
            ++nBound;
            // A 0 or 1 value is skipped here because a check element's value would not match it.
            if (definition.strValue == "0" || definition.strValue == "1") {
                continue;  // a checkbox or radio shows it as ticked or not
            }
            EXPECT_EQ(value, definition.strValue) << page << " " << definition.strName;
        }
        // At least eight bound elements per page shows that the pages really bind to the example
        // profile.
        EXPECT_GE(nBound, 8) << page;
        ASSERT_TRUE(form.CollectForm(false));
        EXPECT_EQ(doc.strText, text) << page << ": an untouched form writes the text back unchanged";
    }
}

}  // namespace
