// The HTML host on the real web engine: a small page read and written through every operation.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "compiler/Cp1251.h"
#include "form/HtmlHost.h"
#include "form/HtmlText.h"

using namespace std::chrono_literals;

namespace {

// Upper bound for a page load to finish in every WaitForPage call below that loads a whole page;
// the shorter waits are only for pumping events.
constexpr auto kPageTime = 20s;

// Converts a UTF-8 literal to windows-1251 bytes; the host's value and attribute calls are checked
// against these bytes, so Cyrillic text in the tests goes through here.
std::string Cp(const char* utf8)
{
    return Utf8ToCp1251(utf8);
}

// A fresh folder under /tmp, removed at the end.
struct TempFolder {
    // Stays empty when mkdtemp fails; otherwise it holds the created folder, whose XXXXXX part
    // mkdtemp filled in place in the pattern buffer.
    std::filesystem::path path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "html-host-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    // Removes the folder and every file written into it when the holder goes out of scope.
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = (path / name).string();
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file;
    }
};

std::string TestPage()
{
    return Cp("<html><head><meta charset=\"windows-1251\"><title>тест</title></head><body>\n"
              "<input id=\"text1\" type=\"text\" value=\"abc\">\n"
              "<input name=\"named\" type=\"TEXT\" value=\"Имя\">\n"
              "<input id=\"hid\" type=\"hidden\" value=\"\">\n"
              "<input id=\"cb\" type=\"checkbox\" checked>\n"
              "<input id=\"r1\" name=\"radio\" type=\"radio\"><input id=\"r2\" name=\"radio\" type=\"radio\">\n"
              "<select id=\"sel\"><option value=\"a\">A</option><option value=\"b\" selected>B</option></select>\n"
              "<textarea id=\"ta\">line1\r\nline2</textarea>\n"
              "<div id=\"dup\"></div><span name=\"dup\"></span>\n"
              "<p id=\"both\" name=\"both\">id and name on one element</p>\n"
              "<a id=\"prog\" ct_file=\"файл.evc\" href=\"javascript:void(0)\">Программирование</a>\n"
              "<div id=\"outer\" style=\"padding:20px\"><span id=\"inner\">нажать</span></div>\n"
              "<div id=\"target\">old</div>\n"
              "</body></html>");
}

// One frame with one host for the whole suite: a web process starts once.
struct HtmlHostFixture : testing::Test {
    // Suite-wide state, created once in SetUpTestSuite and shared by every HtmlHost test, so tests
    // see each other's host settings unless SetUp or the test itself resets them.
    static inline wxFrame* s_pFrame = nullptr;
    static inline CHtmlHost* s_pHost = nullptr;
    static inline TempFolder* s_pFolder = nullptr;
    static inline std::string s_strPage;

    static void SetUpTestSuite()
    {
        s_pFolder = new TempFolder;
        // The page file lives in the suite's temporary folder and is reloaded from this path
        // before each test.
        s_strPage = s_pFolder->Write("page.html", TestPage());
        s_pFrame = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(0, 0), wxSize(640, 480));
        s_pHost = new CHtmlHost(s_pFrame, wxID_ANY, HtmlHostOptions(), 0);
        s_pFrame->Show();
    }
    static void TearDownTestSuite()
    {
        // Destroy on a top-level frame defers deletion to idle time; ProcessIdle runs that
        // deletion before the folder holding the page is removed.
        s_pFrame->Destroy();
        wxTheApp->ProcessIdle();
        delete s_pFolder;
    }

    CHtmlHost& host = *s_pHost;

    // Clears only the two navigation handlers and the time-out; tests that set a key filter, click
    // bindings, an input handler or a context hook clear those themselves at their end.
    void SetUp() override
    {
        host.SetBeforeNavigateHandler(nullptr);
        host.SetDocumentCompleteHandler(nullptr);
        host.SetTimeout(3000ms);
        // Reloading the page before each test undoes values, checks and markup changed by earlier
        // tests.
        ASSERT_TRUE(host.Navigate(s_strPage));
        ASSERT_TRUE(host.WaitForPage(kPageTime));
    }

    // The centre of an element in the web view's client coordinates.
    wxPoint ElementCentre(const char* id)
    {
        // The script yields "x y" as one string, rounded to whole pixels, so sscanf can read two
        // integers from it.
        const auto centre = host.RunScript(std::string("var r = document.getElementById('") + id +
                                           "').getBoundingClientRect(); "
                                           "Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)");
        int x = 0;
        int y = 0;
        // On failure the point stays at (0, 0) and the element's id is reported.
        EXPECT_TRUE(centre && std::sscanf(centre->c_str(), "%d %d", &x, &y) == 2) << id;
        return wxPoint(x, y);
    }

    // Records a failure when the name finds nothing and returns a default HtmlElement, so the
    // calls that follow get an empty handle instead of stopping the test.
    HtmlElement Find(const char* name)
    {
        const auto element = host.FindElement(name);
        EXPECT_TRUE(element.has_value()) << name;
        return element.value_or(HtmlElement{});
    }
};

using HtmlHost = HtmlHostFixture;

TEST_F(HtmlHost, FindsTheOneElementWithThatIdOrName)
{
    struct Case {
        const char* name;
        bool bFound;
    };
    // Found only when exactly one element carries the text as id or name: "radio" names two inputs
    // and "dup" is the id of one element and the name of another, while "both" is id and name of
    // the same element. Matching is case-sensitive, so "TEXT1" finds nothing, and the empty name
    // finds nothing.
    const std::vector<Case> cases = {
        {"text1", true},   {"named", true},    {"both", true},  {"radio", false},
        {"dup", false},    {"missing", false}, {"", false},     {"TEXT1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host.FindElement(c.name).has_value(), c.bFound) << c.name;
    }
}

TEST_F(HtmlHost, TagNamesAndInputTypes)
{
    struct Case {
        const char* name;
        const char* tag;
        const char* type;
    };
    // The input type comes back lower case although the page writes "TEXT"; a select reports
    // "select-one", a text area "textarea", and a paragraph an empty type.
    const std::vector<Case> cases = {
        {"text1", "INPUT", "text"}, {"named", "INPUT", "text"},   {"cb", "INPUT", "checkbox"},
        {"r1", "INPUT", "radio"},   {"sel", "SELECT", "select-one"}, {"ta", "TEXTAREA", "textarea"},
        {"both", "P", ""},
    };
    for (const Case& c : cases) {
        const HtmlElement element = Find(c.name);
        EXPECT_EQ(host.GetTagName(element).value_or("?"), c.tag) << c.name;
        EXPECT_EQ(host.GetInputType(element).value_or("?"), c.type) << c.name;
    }
}

TEST_F(HtmlHost, ValuesOfInputsSelectsAndTextAreas)
{
    const HtmlElement text = Find("text1");
    EXPECT_EQ(host.GetValue(text).value_or("?"), "abc");
    EXPECT_EQ(host.GetValue(Find("named")).value_or("?"), Cp("Имя"));
    EXPECT_TRUE(host.SetValue(text, Cp("Привет, мир")));
    EXPECT_EQ(host.GetValue(text).value_or("?"), Cp("Привет, мир"));

    const HtmlElement select = Find("sel");
    EXPECT_EQ(host.GetValue(select).value_or("?"), "b");
    EXPECT_TRUE(host.SetValue(select, "a"));
    EXPECT_EQ(host.GetValue(select).value_or("?"), "a");
    // Setting the value "a" on the select must also move the selection to the first option, index
    // 0.
    EXPECT_EQ(host.RunScript("String(document.getElementById('sel').selectedIndex)").value_or("?"), "0");

    const HtmlElement area = Find("ta");
    // The source markup holds CR LF between the lines; the value read back has a bare LF.
    EXPECT_EQ(host.GetValue(area).value_or("?"), "line1\nline2") << "text areas give LF line ends";
    EXPECT_TRUE(host.SetValue(area, "x\ny"));
    EXPECT_EQ(host.GetValue(area).value_or("?"), "x\ny");

    const HtmlElement paragraph = Find("both");
    // An element without a value gives no value at all rather than an empty string, and writing
    // one fails.
    EXPECT_FALSE(host.GetValue(paragraph).has_value()) << "a paragraph has no value";
    EXPECT_FALSE(host.SetValue(paragraph, "x"));
}

TEST_F(HtmlHost, EveryNonZeroByteSurvivesARoundTripThroughValue)
{
    std::string bytes;
    // Values run from 1 to 255; byte 0 is not part of the check.
    for (int b = 1; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    const HtmlElement hidden = Find("hid");
    ASSERT_TRUE(host.SetValue(hidden, bytes));
    const std::string back = host.GetValue(hidden).value_or("");
    ASSERT_EQ(back.size(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Index i holds byte value i + 1, so the message names the byte itself.
        EXPECT_EQ(back[i], bytes[i]) << "byte " << i + 1;
    }
    // What the page shows is Unicode: the engine sees "Я" as U+042F.
    ASSERT_TRUE(host.SetValue(hidden, Cp("Я")));
    // U+042F is 1071 in decimal, the number charCodeAt returns for that character.
    EXPECT_EQ(host.RunScript("String(document.getElementById('hid').value.charCodeAt(0))").value_or("?"), "1071");
}

TEST_F(HtmlHost, CheckedOfCheckboxesAndRadios)
{
    const HtmlElement box = Find("cb");
    EXPECT_EQ(host.GetChecked(box), std::optional<bool>(true));
    EXPECT_TRUE(host.SetChecked(box, false));
    EXPECT_EQ(host.GetChecked(box), std::optional<bool>(false));
    const HtmlElement radio = Find("r2");
    // Checking r2 must uncheck r1, which shares its group name.
    EXPECT_TRUE(host.SetChecked(radio, true));
    EXPECT_EQ(host.GetChecked(radio), std::optional<bool>(true));
    EXPECT_EQ(host.GetChecked(Find("r1")), std::optional<bool>(false));
    EXPECT_FALSE(host.GetChecked(Find("sel")).has_value()) << "a select has no checked";
}

TEST_F(HtmlHost, AttributesAndInnerHtml)
{
    const HtmlElement link = Find("prog");
    EXPECT_EQ(host.GetAttribute(link, "ct_file").value_or("?"), Cp("файл.evc"));
    EXPECT_EQ(host.GetAttribute(link, "CT_FILE").value_or("?"), Cp("файл.evc")) << "HTML attribute names ignore case";
    // A missing attribute reads as an empty string, not as no value, so value_or keeps "" here.
    EXPECT_EQ(host.GetAttribute(link, "nothing").value_or("?"), "");

    // SetElementHtml takes an id, not an element handle; the markup is given as windows-1251
    // bytes.
    EXPECT_TRUE(host.SetElementHtml("target", Cp("<b id=\"bold\">жирный</b> & <i>курсив</i>")));
    // The markup read back through RunScript is compared with the plain UTF-8 literal, and the
    // bare ampersand comes back serialized as &amp;.
    EXPECT_EQ(host.RunScript("document.getElementById('target').innerHTML").value_or("?"),
              "<b id=\"bold\">жирный</b> &amp; <i>курсив</i>");
    // Elements created by the new markup can be found like those of the loaded page.
    EXPECT_TRUE(host.FindElement("bold").has_value());
    EXPECT_FALSE(host.SetElementHtml("no_such_id", "x"));
}

TEST_F(HtmlHost, ElementsOfAnEarlierPageAreRefused)
{
    const HtmlElement text = Find("text1");
    // Loading the same file again still makes a new page, so handles taken from the old one must
    // be refused.
    ASSERT_TRUE(host.Navigate(s_strPage));
    ASSERT_TRUE(host.WaitForPage(kPageTime));
    EXPECT_FALSE(host.GetValue(text).has_value());
    EXPECT_FALSE(host.SetValue(text, "x"));
}

// A page costs one time-out: after it the page does not answer, and every call fails at once until
// another page loads.
TEST_F(HtmlHost, ACallTheEngineDoesNotAnswerInTimeFailsAndTheHostRecovers)
{
    // The script below keeps the page busy for 1500 ms, far longer than this 200 ms limit.
    host.SetTimeout(200ms);
    const uint64_t nTimeouts = host.GetTimeoutCount();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(host.RunScript("var t = Date.now(); while (Date.now() - t < 1500) {} 'late'").has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << "the call gave up before the script ended";
    // After the time-out the host marks the page as not answering.
    EXPECT_FALSE(host.IsAnswering());
    // A long limit here shows that the following failures come from that mark and not from waiting
    // again.
    host.SetTimeout(10000ms);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_FALSE(host.FindElement("text1").has_value()) << "the page does not answer";
    EXPECT_FALSE(host.RunScript("1").has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - again, 100ms) << "at once, not after another time-out";
    // Only the first call counts as a time-out; the refused calls after it add nothing.
    EXPECT_EQ(host.GetTimeoutCount(), nTimeouts + 1);

    ASSERT_TRUE(host.Navigate(s_strPage));
    ASSERT_TRUE(host.WaitForPage(kPageTime));
    EXPECT_TRUE(host.IsAnswering());
    const auto element = host.FindElement("text1");
    ASSERT_TRUE(element.has_value());
    // "abc" proves that the busy script's late answer "late" was not handed to this call.
    EXPECT_EQ(host.GetValue(*element).value_or("?"), "abc") << "a late answer is not taken for this one";
}

// An element the page has taken out of its document is refused; the one now shown is found again.
TEST_F(HtmlHost, AnElementThePageRebuiltIsRefusedAndFoundAgain)
{
    const HtmlElement before = Find("text1");
    // Rewriting the body's markup replaces every element with a new copy of the same markup, so
    // the handle taken above now points at a node outside the document.
    ASSERT_TRUE(host.RunScript("document.body.innerHTML = document.body.innerHTML; 1"));
    EXPECT_FALSE(host.GetValue(before).has_value());
    EXPECT_FALSE(host.SetValue(before, "x"));
    const HtmlElement after = Find("text1");
    EXPECT_TRUE(host.SetValue(after, "x"));
    EXPECT_EQ(host.RunScript("document.getElementById('text1').value").value_or("?"), "x");
}

TEST_F(HtmlHost, NavigationEventsAndTheCurrentAddress)
{
    std::vector<std::string> before;
    std::vector<std::string> complete;
    // Returning true lets each navigation go ahead; the handler only records its address.
    host.SetBeforeNavigateHandler([&](const std::string& url) {
        before.push_back(url);
        return true;
    });
    host.SetDocumentCompleteHandler([&](const std::string& url) {
        complete.push_back(url);
        // The current address must already be the new page's when the complete handler runs.
        EXPECT_EQ(host.GetCurrentUrl(), url);
    });
    // The space in the file name must become %20 in the file URL that both events report.
    const std::string other = s_pFolder->Write("другая страница.html", "<html><body id=\"x\">x</body></html>");
    ASSERT_TRUE(host.Navigate(other));
    ASSERT_TRUE(host.WaitForPage(kPageTime));
    const std::string url = htmltext::FileUrl(other);
    EXPECT_NE(url.find("%20"), std::string::npos);
    EXPECT_EQ(before, std::vector<std::string>{url});
    EXPECT_EQ(complete, std::vector<std::string>{url});
    EXPECT_TRUE(host.FindElement("x").has_value());

    // A navigation the page starts itself raises the same events.
    before.clear();
    complete.clear();
    // Here the page navigates itself, so both events must come from the engine; the URL is written
    // into the script as a JavaScript string literal.
    ASSERT_TRUE(host.RunScript("location.href = " + htmltext::Utf8ToJsLiteral(htmltext::FileUrl(s_strPage)) + "; 1"));
    const auto deadline = std::chrono::steady_clock::now() + kPageTime;
    // The page-started load is not awaited by Navigate, so the loop pumps events until the
    // complete handler fires or the page time runs out.
    while (complete.empty() && std::chrono::steady_clock::now() < deadline) {
        host.WaitForPage(100ms);
        wxTheApp->Yield();
    }
    EXPECT_EQ(before, std::vector<std::string>{htmltext::FileUrl(s_strPage)});
    EXPECT_EQ(complete, std::vector<std::string>{htmltext::FileUrl(s_strPage)});

    before.clear();
    complete.clear();
    // An unknown built-in page number is refused at once and, since the event lists stay empty at
    // the next checks, raises no event.
    EXPECT_FALSE(host.LoadResourcePage(99999)) << "no such built-in page";
    ASSERT_TRUE(host.LoadResourcePage(151));
    ASSERT_TRUE(host.WaitForPage(kPageTime));
    EXPECT_EQ(before, std::vector<std::string>{"res://belvane/151"});
    EXPECT_EQ(complete, std::vector<std::string>{"res://belvane/151"});
    EXPECT_TRUE(host.FindElement("help_body").has_value());
}

TEST_F(HtmlHost, ClickBindingRunsTheInnermostBoundHandler)
{
    std::vector<std::string> clicks;
    // What was clicked, whether by the user, and the file named on it at the time of the click.
    host.BindClick("outer", [&](const HtmlClick& click) {
        clicks.push_back(std::string(click.bTrusted ? "user " : "") + "outer:" +
                         host.GetTagName(click.element).value_or("?"));
    });
    host.BindClick("prog", [&](const HtmlClick& click) {
        // The attributes are a copy taken when the click happened, looked up by name here.
        const auto file = click.attributes.find("ct_file");
        clicks.push_back(std::string(click.bTrusted ? "user " : "") + "prog:" +
                         (file == click.attributes.end() ? "?" : file->second));
    });
    // Click handlers run after the script call returns, so this pumps events until the expected
    // number of clicks has arrived or 10 s pass.
    const auto waitFor = [&](size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (clicks.size() < count && std::chrono::steady_clock::now() < deadline) {
            host.WaitForPage(50ms);
            wxTheApp->Yield();
        }
    };
    ASSERT_TRUE(host.RunScript("document.getElementById('inner').click(); 1"));
    waitFor(1);
    // The attribute changed right after the click is not what was clicked.
    ASSERT_TRUE(host.RunScript("var p = document.getElementById('prog'); p.click();"
                               "p.setAttribute('ct_file', 'other.evc'); 1"));
    waitFor(2);
    // text1 lies inside neither bound element, so its click must add no entry; the bTrusted prefix
    // is absent from both entries because script clicks are not the user's.
    ASSERT_TRUE(host.RunScript("document.getElementById('prog').setAttribute('ct_file', '" + Cp("файл.evc") +
                               "'); document.getElementById('text1').click(); 1"));
    EXPECT_EQ(clicks, (std::vector<std::string>{"outer:DIV", "prog:" + Cp("файл.evc")}));

    // Once with the real mouse.
    wxUIActionSimulator sim;
    s_pFrame->Raise();
    // The element's centre is mapped from the web view's client coordinates to the screen for the
    // simulated mouse.
    sim.MouseMove(host.GetWebView()->ClientToScreen(ElementCentre("inner")));
    wxTheApp->Yield();
    sim.MouseClick();
    waitFor(3);
    ASSERT_EQ(clicks.size(), 3u);
    // The real mouse click on the span reaches the outer binding and is marked as made by the
    // user.
    EXPECT_EQ(clicks[2], "user outer:DIV");
    host.BindClick("outer", nullptr);
    host.BindClick("prog", nullptr);
}

TEST_F(HtmlHost, KeyFilterSeesEachKeyOnceBeforeThePage)
{
    std::vector<std::string> keys;
    host.SetKeyFilter([&](const HtmlKey& key) {
        // Returning false passes a key on to the page; only 'Q' without Ctrl returns true and is
        // kept from the page.
        if (key.nKeyCode == 0) {
            return false;  // a modifier on its own
        }
        std::string name = key.bCtrl ? "Ctrl+" : "";
        if (key.nKeyCode >= WXK_F1 && key.nKeyCode <= WXK_F24) {
            // F keys are named by their offset from F1, so WXK_F5 gives 5 and the name "F5".
            name += "F" + std::to_string(key.nKeyCode - WXK_F1 + 1);
        } else {
            // Letter keys arrive with their upper-case code, so typing 'a' shows as "A".
            name += static_cast<char>(key.nKeyCode);
        }
        keys.push_back(name);
        return key.nKeyCode == 'Q' && !key.bCtrl;
    });
    const HtmlElement text = Find("text1");
    ASSERT_TRUE(host.SetValue(text, ""));
    wxUIActionSimulator sim;
    s_pFrame->Raise();
    sim.MouseMove(host.GetWebView()->ClientToScreen(ElementCentre("text1")));
    wxTheApp->Yield();
    sim.MouseClick();
    const auto pump = [&](auto done, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            host.WaitForPage(20ms);
            wxTheApp->Yield();
        }
    };
    // Typing must wait until the click has put the focus in text1.
    pump([&] { return host.RunScript("document.activeElement.id").value_or("") == "text1"; });
    for (const int code : {'A', 'Q', 'B'}) {
        sim.Char(code);
        // Each key is sent only after the filter has seen the one before, keeping the recorded
        // order certain.
        pump([&] { return keys.size() >= 1 && keys.back()[0] == static_cast<char>(code); });
    }
    sim.Char(WXK_F5);
    sim.Char('S', wxMOD_CONTROL);
    pump([&] { return keys.size() >= 5; });
    // Time for a re-sent copy of an unhandled key to come back.
    pump([] { return false; }, 300ms);
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "Q", "B", "F5", "Ctrl+S"}));
    // The page received "a" and "b" but not the swallowed "q".
    EXPECT_EQ(host.GetValue(text).value_or("?"), "ab") << "the swallowed key never reached the page";
    host.SetKeyFilter(nullptr);
}

// The user's own changes are told; a script's are not, even with an input event it dispatches.
TEST_F(HtmlHost, UserInputIsToldAndAScriptsChangeIsNot)
{
    int nTold = 0;
    std::vector<std::string> names;
    host.SetUserInputHandler([&](const std::vector<std::string>& changed) {
        ++nTold;
        names = changed;
    });
    const auto pump = [&](auto done, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            host.WaitForPage(20ms);
            wxTheApp->Yield();
        }
    };
    // The script sets the value and fires both input and change events itself, which must still
    // not be reported.
    ASSERT_TRUE(host.RunScript("var e = document.getElementById('text1'); e.value = 'x';"
                               "e.dispatchEvent(new Event('input', {bubbles: true}));"
                               "e.dispatchEvent(new Event('change', {bubbles: true})); 1"));
    // A fixed 300 ms wait, as nothing is expected to arrive.
    pump([] { return false; }, 300ms);
    EXPECT_EQ(nTold, 0) << "a script's change";

    wxUIActionSimulator sim;
    s_pFrame->Raise();
    sim.MouseMove(host.GetWebView()->ClientToScreen(ElementCentre("text1")));
    wxTheApp->Yield();
    sim.MouseClick();
    pump([&] { return host.RunScript("document.activeElement.id").value_or("") == "text1"; }, 10s);
    sim.Char('Z');
    pump([&] { return nTold > 0; }, 5s);
    EXPECT_GE(nTold, 1) << "a key typed into the field";
    // The report names the changed field by its id; text1 has no name attribute.
    EXPECT_EQ(names, std::vector<std::string>{"text1"});

    // A radio button the user ticks changes its whole group.
    sim.MouseMove(host.GetWebView()->ClientToScreen(ElementCentre("r2")));
    wxTheApp->Yield();
    sim.MouseClick();
    pump([&] { return names.size() > 1; }, 5s);
    // The expected list gives the id and then the group name of each radio whose state changed,
    // the ticked r2 first and then r1.
    EXPECT_EQ(names, (std::vector<std::string>{"r2", "radio", "r1", "radio"}));
    host.SetUserInputHandler(nullptr);
}

TEST_F(HtmlHost, ContextMenuHookNamesTheElementUnderTheMouse)
{
    std::vector<std::string> targets;
    host.SetContextMenuHook([&](const HtmlContextTarget& target) {
        // Each right click is recorded as tag name and input type; returning false is this hook's
        // answer for every element.
        targets.push_back(target.strTagName + "/" + target.strInputType);
        return false;
    });
    wxUIActionSimulator sim;
    s_pFrame->Raise();
    for (const char* id : {"text1", "both", "cb"}) {
        const size_t before = targets.size();
        sim.MouseMove(host.GetWebView()->ClientToScreen(ElementCentre(id)));
        wxTheApp->Yield();
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The hook is called after the simulated right click, so events are pumped until a new
        // entry appears or 10 s pass.
        while (targets.size() == before && std::chrono::steady_clock::now() < deadline) {
            host.WaitForPage(20ms);
            wxTheApp->Yield();
        }
    }
    // The paragraph has no input type, so its entry ends with the slash.
    EXPECT_EQ(targets, (std::vector<std::string>{"INPUT/text", "P/", "INPUT/checkbox"}));
    host.SetContextMenuHook(nullptr);
}

// A host whose page may come from anyone: no page scripts, no navigation, links outside.
struct SafeHostFixture : testing::Test {
    TempFolder folder;
    // Made per test, unlike the shared suite frame, so each safe-host test starts with its own
    // host.
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "safe host", wxPoint(0, 0), wxSize(640, 480));
    CHtmlHost* pHost = nullptr;
    std::vector<std::string> opened;

    SafeHostFixture()
    {
        HtmlHostOptions options;
        options.bPageScripts = false;
        options.bBlockNavigation = true;
        options.bOpenLinksOutside = true;
        pHost = new CHtmlHost(pFrame, wxID_ANY, options, 0);
        // Links that the host opens outside are collected here instead of being handed to the
        // desktop.
        pHost->SetLinkOpener([this](const std::string& url) { opened.push_back(url); });
        pFrame->Show();
    }
    ~SafeHostFixture() override
    {
        // Deferred deletion of the frame is run before the fixture's folder is removed.
        pFrame->Destroy();
        wxTheApp->ProcessIdle();
    }

    // Pumps events for the whole duration, with no early exit.
    void Pump(std::chrono::milliseconds duration)
    {
        const auto deadline = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < deadline) {
            pHost->WaitForPage(20ms);
            wxTheApp->Yield();
        }
    }

    // A real click at the centre of an element.
    void Click(const char* id)
    {
        // Same centre calculation as ElementCentre, run on this fixture's own host.
        const auto centre = pHost->RunScript(std::string("var r = document.getElementById('") + id +
                                             "').getBoundingClientRect(); "
                                             "Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)");
        int x = 0;
        int y = 0;
        ASSERT_TRUE(centre && std::sscanf(centre->c_str(), "%d %d", &x, &y) == 2) << id;
        wxUIActionSimulator sim;
        pFrame->Raise();
        sim.MouseMove(pHost->GetWebView()->ClientToScreen(wxPoint(x, y)));
        wxTheApp->Yield();
        sim.MouseClick();
        // Leaves time for the click's effects to arrive before the next step.
        Pump(200ms);
    }
};

using SafeHost = SafeHostFixture;

TEST_F(SafeHost, PageScriptsNeverRunAndNavigationsAwayAreRefused)
{
    std::filesystem::create_directory(folder.path / "sub folder");
    // The trailing slash makes this URL name the folder itself.
    const std::string folderUrl = htmltext::FileUrl((folder.path / "sub folder").string() + "/");
    const std::string fileUrl = htmltext::FileUrl((folder.path / "page.html").string());
    // Each script in the page would change the title, so the title staying "quiet" shows that none
    // ran; the refresh and every link try to leave the page.
    const std::string page =
        "<html><head><title>quiet</title>"
        "<meta http-equiv=\"refresh\" content=\"1;url=http://example.invalid/refresh\">"
        "<script>document.title = 'script ran';</script></head>"
        "<body onload=\"document.title = 'onload ran'\">"
        "<img src=\"missing.png\" onerror=\"document.title = 'onerror ran'\">"
        "<p><a id=\"web\" href=\"http://example.invalid/page\">web</a></p>"
        "<p><a id=\"folder\" href=\"" + folderUrl + "\">folder</a></p>"
        "<p><a id=\"file\" href=\"" + fileUrl + "\">file</a></p>"
        "<p><a id=\"run\" href=\"javascript:document.title='link ran'\">run</a></p>"
        "<p><a id=\"blank\" href=\"http://example.invalid/new\" target=_blank>new window</a></p>"
        "</body></html>";
    const std::string path = folder.Write("page.html", page);
    std::vector<std::string> before;
    pHost->SetBeforeNavigateHandler([&](const std::string& url) {
        before.push_back(url);
        return true;
    });
    ASSERT_TRUE(pHost->Navigate(path));
    ASSERT_TRUE(pHost->WaitForPage(kPageTime));
    // The local page loaded even with navigation blocked, since the program itself asked for it.
    ASSERT_EQ(pHost->GetCurrentUrl(), fileUrl);

    // Clicks made by the program are no user's: nothing opens, nothing navigates.
    for (const char* id : {"web", "folder", "file", "run", "blank"}) {
        ASSERT_TRUE(pHost->RunScript(std::string("document.getElementById('") + id + "').click(); 1")) << id;
    }
    // Waits past the 1 s refresh so a refresh that was not blocked would show in the checks below.
    Pump(1500ms);  // the refresh is due after 1 s
    EXPECT_TRUE(opened.empty());
    // The user's clicks open links of the kinds the desktop may open: a file that is no folder and
    // a script address stay shut.
    for (const char* id : {"web", "folder", "file", "run", "blank"}) {
        Click(id);
    }
    Pump(300ms);
    // Only the web link, the folder and the new-window link are opened outside; the plain file and
    // the script address are not opened.
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.invalid/page", folderUrl, "http://example.invalid/new"}));
    EXPECT_EQ(pHost->RunScript("document.title").value_or("?"), "quiet");
    EXPECT_EQ(pHost->GetCurrentUrl(), fileUrl);
    EXPECT_EQ(pHost->RunScript("location.href").value_or("?"), fileUrl);
    // The only navigation event is the load of the page itself.
    EXPECT_EQ(before, std::vector<std::string>{fileUrl}) << "refused navigations raise no event";

    // The program itself still sets markup and loads pages.
    EXPECT_TRUE(pHost->SetElementHtml("web", "<img src=\"missing.png\" onerror=\"document.title='late'\">"));
    Pump(300ms);
    EXPECT_EQ(pHost->RunScript("document.title").value_or("?"), "quiet");
    ASSERT_TRUE(pHost->LoadResourcePage(151));
    ASSERT_TRUE(pHost->WaitForPage(kPageTime));
    // A built-in page still loads while navigation is blocked.
    EXPECT_EQ(pHost->GetCurrentUrl(), "res://belvane/151");
}

}  // namespace
