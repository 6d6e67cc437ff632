// The help pane on the real web engine: fragments land in "help_body" exactly, page scripts
// never run, and links leave the pane only through the desktop.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "codeeditor/CodeEditorHelpDialog.h"
#include "codeeditor/HelpText.h"
#include "compiler/Cp1251.h"
#include "form/HtmlText.h"

using namespace std::chrono_literals;

namespace {

// Help fragments are built and compared in code page 1251, the character set the pane's page
// reports.
std::string Cp(const char* utf8)
{
    return Utf8ToCp1251(utf8);
}

// Each test gets a fresh frame holding one help pane and its own temporary folder. URLs the pane
// would hand to the desktop are recorded in opened instead.
struct HelpPaneFixture : testing::Test {
    std::filesystem::path folder;
    // Both windows are made in member initialisers, so the pane exists before the constructor body
    // installs the link opener. The frame, as parent, takes the pane down with it.
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "help", wxPoint(0, 0), wxSize(600, 400));
    CCodeEditorHelpDialog* pPane = new CCodeEditorHelpDialog(pFrame);
    // Every URL passed to the link opener, in order of arrival.
    std::vector<std::string> opened;

    HelpPaneFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "help-pane-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so pattern itself becomes the folder's path. On
        // failure, folder stays empty.
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        pPane->SetLinkOpener([this](const std::string& url) { opened.push_back(url); });
        // Real mouse clicks in Click need the frame on screen.
        pFrame->Show();
    }
    ~HelpPaneFixture() override
    {
        // Destroy only schedules deletion of a top-level window, and processing idle events
        // carries it out before the folder is removed.
        pFrame->Destroy();
        wxTheApp->ProcessIdle();
        std::filesystem::remove_all(folder);
    }

    // Alternates the pane's WaitForPage with wxTheApp->Yield in 20 ms slices until the deadline
    // passes. This lets page loads and web-engine events complete, and the last slice may run past
    // the deadline.
    void Pump(std::chrono::milliseconds duration)
    {
        const auto deadline = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < deadline) {
            pPane->WaitForPage(20ms);
            wxTheApp->Yield();
        }
    }

    template <typename Done>
    bool PumpUntil(Done done, std::chrono::milliseconds limit = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // After the loop, done() is checked once more, so a condition met during the final pump
        // still counts.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Pump(20ms);
        }
        return done();
    }

    // Used only in failure messages. "?" marks a script that produced no value.
    std::string HelpBody() { return pPane->RunScript("document.getElementById('help_body').innerHTML").value_or("?"); }

    // A real click at the centre of the first element the selector finds.
    void Click(const std::string& selector)
    {
        // A selector without a space is taken as a bare element id. One with a space, such as
        // "help_body a", gets a leading # and goes to querySelector, so it must begin with an id.
        const std::string find = selector.find(' ') == std::string::npos
                                     ? "document.getElementById('" + selector + "')"
                                     : "document.querySelector('#" + selector + "')";
        // The script returns the centre as "x y" in page coordinates, which ClientToScreen on the
        // web view turns into a screen point for the simulator.
        const auto centre = pPane->RunScript("var r = " + find + ".getBoundingClientRect(); "
                                             "Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)");
        int x = 0;
        int y = 0;
        // An ASSERT inside this void helper only returns from Click; the calling test carries on.
        ASSERT_TRUE(centre && std::sscanf(centre->c_str(), "%d %d", &x, &y) == 2) << selector;
        wxUIActionSimulator sim;
        // The frame is raised first so the simulated click lands on the pane's window, and the
        // yield after the move lets the engine see the pointer arrive.
        pFrame->Raise();
        sim.MouseMove(pPane->GetWebView()->ClientToScreen(wxPoint(x, y)));
        wxTheApp->Yield();
        sim.MouseClick();
        // Gives the click's link handling time to reach the opener.
        Pump(100ms);
    }

    // True when "help_body" holds what the fragment parses to, inert.
    bool HoldsExactly(const std::string& fragment)
    {
        // The fragment goes in as a JavaScript literal and is parsed inside a template element,
        // whose content never runs. Its serialised markup must equal help_body's, so any rewriting
        // by the pane fails the check. A failed script yields "?", not "true".
        return pPane->RunScript("var t = document.createElement('template'); t.innerHTML = " +
                                htmltext::ToJsLiteral(fragment) +
                                "; String(t.innerHTML === document.getElementById('help_body').innerHTML)")
                   .value_or("?") == "true";
    }
};

using HelpPane = HelpPaneFixture;

// SetHelpContent before the page is ready still returns true, and the help appears once the page
// loads. After that, each fragment, including the empty one, replaces help_body exactly.
TEST_F(HelpPane, ShowsItsPageUntilTheFirstHelpAndThenExactlyEachFragment)
{
    const std::string early = Cp("Справка <b>заранее</b>");
    EXPECT_TRUE(pPane->SetHelpContent(early)) << "kept until the page is ready";
    ASSERT_TRUE(pPane->WaitForPage(20s));
    // The pane starts on its built-in resource page. The page's body id, windows-1251 character
    // set and pale yellow background are checked next.
    EXPECT_EQ(pPane->GetCurrentUrl(), "res://belvane/151");
    EXPECT_TRUE(HoldsExactly(early)) << HelpBody();
    EXPECT_EQ(pPane->RunScript("document.body.id + ' ' + document.characterSet + ' ' + "
                               "getComputedStyle(document.body).backgroundColor")
                  .value_or("?"),
              "CFormEditorDialog windows-1251 rgb(255, 255, 224)");

    MacroTable macros;
    // The body holds a '<' and the description holds an <i> element, so the checks below can tell
    // text from markup.
    macros.DefineMacro("VOL", "a<b", "", (folder / "dev.ev").string(), Cp("Громкость <i>звука</i>"));
    GroupTable groups;
    groups.AddGroup(Cp("Звук"), Cp("Настройки"));
    // Macro, named-group, ungrouped, both directive and no-help fragments, plus an empty string
    // that must clear the body.
    const std::vector<std::string> fragments = {
        MacroHelp(macros[0], (folder / "dev.ev").string()),
        GroupHelp(Cp("Звук"), groups),
        GroupHelp("", groups),
        std::string(FileDirectiveHelp()),
        std::string(GroupDirectiveHelp()),
        std::string(NoHelpText()),
        "",
    };
    for (const std::string& fragment : fragments) {
        EXPECT_TRUE(pPane->SetHelpContent(fragment));
        EXPECT_TRUE(HoldsExactly(fragment)) << Cp1251ToUtf8(fragment) << "\nbut the page holds\n" << HelpBody();
    }

    // The body shows literally; the description is markup.
    ASSERT_TRUE(pPane->SetHelpContent(fragments[0]));
    // The body shows in braces with its '<' intact as text, while the description's <i> became a
    // real element.
    EXPECT_EQ(pPane->RunScript("document.querySelector('#help_body pre').textContent").value_or("?"), "{a<b}");
    EXPECT_EQ(pPane->RunScript("document.querySelector('#help_body i').textContent").value_or("?"), "звука");
    // The file link shows only the file name. Because the macro's file is the current profile, the
    // note after it marks the current file.
    EXPECT_EQ(pPane->RunScript("document.querySelector('#help_body a').textContent").value_or("?"), "dev.ev");
    EXPECT_NE(pPane->RunScript("document.getElementById('help_body').textContent").value_or("?").find(
                  "dev.ev (текущий файл)"),
              std::string::npos);
}

// A listening socket on this machine that counts who comes to it.
struct CountingListener {
    // Nonblocking, so Count drains waiting connections and stops at the first accept4 that would
    // block.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int nPort = 0;
    int nComers = 0;
    CountingListener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port 0 on loopback lets the system pick a free port, which getsockname reads back. nPort
        // stays 0 if any step fails, and the test asserts on that.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd, 8) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            nPort = ntohs(address.sin_port);
        }
    }
    ~CountingListener() { ::close(fd); }
    void Count()
    {
        // Each accepted connection is counted and closed at once. The loop ends when accept4
        // fails, which includes the case of no connection waiting.
        for (int client; (client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            ++nComers;
            ::close(client);
        }
    }
};

// A description from someone else's profile fetches nothing: the viewer's address, the time and the
// macro viewed stay here. Each new help starts at its top.
TEST_F(HelpPane, ADescriptionLoadsNothingFromOutsideAndNewHelpShowsFromItsTop)
{
    CountingListener listener;
    ASSERT_GT(listener.nPort, 0);
    ASSERT_TRUE(pPane->WaitForPage(20s));
    const std::string remote = "http://127.0.0.1:" + std::to_string(listener.nPort);
    // Each fragment tries a different way to fetch from the listener: image, stylesheet, CSS
    // background, autoplaying video, frame and plugin object.
    for (const std::string& fragment :
         {"<img src=\"" + remote + "/pixel.png\">", "<link rel=stylesheet href=\"" + remote + "/s.css\">",
          "<div style=\"background-image: url(" + remote + "/bg.png)\">x</div>",
          "<video src=\"" + remote + "/v.mp4\" autoplay></video>", "<iframe src=\"" + remote + "/f.html\"></iframe>",
          "<object data=\"" + remote + "/o.swf\"></object>"}) {
        ASSERT_TRUE(pPane->SetHelpContent(fragment)) << fragment;
    }
    // A second of pumping gives any fetch time to connect before the listener is drained.
    Pump(1s);
    listener.Count();
    EXPECT_EQ(listener.nComers, 0);
    // An inline data: image must still render, so the block applies to outside loads, not to
    // pictures. A naturalWidth of 1 shows it was decoded.
    EXPECT_TRUE(pPane->SetHelpContent("<img id=\"inline\" src=\"data:image/gif;base64,"
                                      "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\">"));
    EXPECT_TRUE(PumpUntil([&] {
        return pPane->RunScript("String(document.getElementById('inline').naturalWidth)").value_or("") == "1";
    })) << "an inline picture shows";

    // The 3000 px block makes the page tall enough for scrollTo to move it. Sending a different
    // fragment must then bring the view back to the top.
    const std::string tall = "<h1>top</h1>" + std::string(200, 'x') + "<div style=\"height:3000px\"></div>";
    ASSERT_TRUE(pPane->SetHelpContent(tall));
    // The script ends in 1 so it yields a value to assert on.
    ASSERT_TRUE(pPane->RunScript("window.scrollTo(0, 1000); 1"));
    EXPECT_NE(pPane->RunScript("String(window.scrollY)").value_or("0"), "0");
    ASSERT_TRUE(pPane->SetHelpContent(tall + "<p>other</p>"));
    EXPECT_EQ(pPane->RunScript("String(window.scrollY)").value_or("?"), "0");
}

// Each trick in the description, whether a script element, an onerror or onload handler or a
// javascript: link, would change document.title. An unchanged title therefore shows none of them
// ran.
TEST_F(HelpPane, ScriptsInADescriptionNeverRun)
{
    ASSERT_TRUE(pPane->WaitForPage(20s));
    MacroTable macros;
    macros.DefineMacro("EVIL", "1", "", (folder / "evil.ev").string(),
                       "<script>document.title = 'script';</script>"
                       "<img src=\"missing.png\" onerror=\"document.title = 'onerror'\">"
                       "<svg onload=\"document.title = 'svg'\"></svg>"
                       "<a id=\"js\" href=\"javascript:document.title = 'link'\">js</a>"
                       "<a id=\"away\" href=\"http://example.invalid/x\">away</a>");
    // Baseline taken before the help goes in, compared at the end.
    const std::string title = pPane->RunScript("document.title").value_or("?");
    ASSERT_TRUE(pPane->SetHelpContent(MacroHelp(macros[0], "")));
    // Clicks the program makes are no user's: nothing opens.
    ASSERT_TRUE(pPane->RunScript("document.getElementById('js').click(); document.getElementById('away').click(); 1"));
    Pump(500ms);
    EXPECT_TRUE(opened.empty());
    // Then both links get real mouse clicks. Only the ordinary link may reach the opener; the
    // javascript: link must do nothing.
    for (const char* id : {"js", "away"}) {
        Click(id);
    }
    // Waits for the first opened link, then pumps a little longer so a late second URL or title
    // change would still show.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (opened.empty() && std::chrono::steady_clock::now() < deadline) {
        Pump(20ms);
    }
    Pump(300ms);
    EXPECT_EQ(pPane->RunScript("document.title").value_or("?"), title);
    // Neither click navigated the pane itself: the view's URL and the page's location both stay on
    // the resource page.
    EXPECT_EQ(pPane->GetCurrentUrl(), "res://belvane/151");
    EXPECT_EQ(pPane->RunScript("location.href").value_or("?"), "res://belvane/151");
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.invalid/x"}) << "a link goes to the desktop";
}

// The macro's folder has Cyrillic letters and spaces, so the link's URL encoding is exercised both
// ways.
TEST_F(HelpPane, TheFolderLinkOpensTheFolderOutsideThePane)
{
    ASSERT_TRUE(pPane->WaitForPage(20s));
    const std::filesystem::path sub = folder / "профили с пробелом";
    std::filesystem::create_directory(sub);
    MacroTable macros;
    // The current profile passed to MacroHelp lies in another folder, so the help links to the
    // macro file's own folder.
    macros.DefineMacro("VOL", "5", "", (sub / "common.ev").string(), "");
    ASSERT_TRUE(pPane->SetHelpContent(MacroHelp(macros[0], "/elsewhere/dev.ev")));
    // The space makes Click use querySelector, which picks the first link in the body.
    Click("help_body a");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (opened.empty() && std::chrono::steady_clock::now() < deadline) {
        Pump(20ms);
    }
    // The opener receives the folder's file URL with a trailing slash, and PathFromFileUrl turns
    // that URL back into the same path.
    EXPECT_EQ(opened, std::vector<std::string>{htmltext::FileUrl(sub.string() + "/")});
    EXPECT_EQ(htmltext::PathFromFileUrl(opened.empty() ? "" : opened[0]), sub.string() + "/");
    EXPECT_EQ(pPane->GetCurrentUrl(), "res://belvane/151");
}

// Once help_body is removed, SetHelpContent returns false, even for the no-help text. Reloading
// the resource page by kPageId restores the element, and the pane accepts help again.
TEST_F(HelpPane, APageWithoutHelpBodyRefusesTheHelp)
{
    ASSERT_TRUE(pPane->WaitForPage(20s));
    ASSERT_TRUE(pPane->RunScript("document.getElementById('help_body').remove(); 1"));
    EXPECT_FALSE(pPane->SetHelpContent(std::string(NoHelpText())));
    EXPECT_FALSE(pPane->SetHelpContent("x"));
    ASSERT_TRUE(pPane->LoadResourcePage(CCodeEditorHelpDialog::kPageId));
    ASSERT_TRUE(pPane->WaitForPage(20s));
    EXPECT_TRUE(pPane->SetHelpContent("x"));
}

}  // namespace
