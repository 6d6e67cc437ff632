// The road of one change with the real programmer: a value changed in the form, Ctrl+D twice,
// the one kestova window holding the newest compiled profile through the hand-over, a device
// picked and "Programming" pressed there with real clicks, and the device simulator receiving
// the image byte for byte.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "ChildProcess.h"
#include "FormPage.h"
#include "FrameFixture.h"
#include "ProgrammerDialog.h"
#include "ProgrammerIds.h"
#include "compiler/Compile.h"
#include "programmer/PortSetting.h"
#include "shell/BelvaneView.h"

// Last: its macros (None, Bool) would break the headers above.
#include "WindowPid.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets an environment variable for the test's lifetime; the programs it starts inherit it.
class CEnvironment {
public:
    CEnvironment(const char* name, const std::string& value) : m_strName(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~CEnvironment()
    {
        if (m_old) {
            ::setenv(m_strName.c_str(), m_old->c_str(), 1);
        } else {
            ::unsetenv(m_strName.c_str());
        }
    }

private:
    std::string m_strName;
    std::optional<std::string> m_old;
};

// The running kestova programs (the real one, whatever name it was started by).
std::vector<pid_t> KestovaProcesses()
{
    std::vector<pid_t> found;
    std::error_code error;
    const fs::path program = fs::canonical(KESTOVA_PROGRAM, error);
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code ignored;
        if (fs::read_symlink(entry.path() / "exe", ignored) == program) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// The windows of other programs on the test's display.
class CDisplay {
public:
    CDisplay() : m_pDisplay(XOpenDisplay(nullptr)) {}
    ~CDisplay()
    {
        if (m_pDisplay) {
            XCloseDisplay(m_pDisplay);
        }
    }
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    // The largest shown top-level window of pid, and where it is on the screen.
    std::optional<wxRect> WindowOf(pid_t pid) const
    {
        std::optional<wxRect> best;
        for (const Window window : TopLevel()) {
            XWindowAttributes attributes;
            if (PidOf(window) != pid || !XGetWindowAttributes(m_pDisplay, window, &attributes) ||
                attributes.map_state != IsViewable) {
                continue;
            }
            int x = 0;
            int y = 0;
            Window child;
            XTranslateCoordinates(m_pDisplay, window, DefaultRootWindow(m_pDisplay), 0, 0, &x, &y, &child);
            const wxRect area(x, y, attributes.width, attributes.height);
            if (!best || area.width * area.height > best->width * best->height) {
                best = area;
            }
        }
        return best;
    }
    // The program whose window is on top of all the shown windows of programs.
    pid_t TopProgram() const
    {
        pid_t top = -1;
        for (const Window window : TopLevel()) {  // bottom to top
            XWindowAttributes attributes;
            const pid_t pid = PidOf(window);
            if (pid > 0 && XGetWindowAttributes(m_pDisplay, window, &attributes) &&
                attributes.map_state == IsViewable && !attributes.override_redirect) {
                top = pid;
            }
        }
        return top;
    }

private:
    std::vector<Window> TopLevel() const
    {
        std::vector<Window> windows;
        Window root;
        Window parent;
        Window* pChildren = nullptr;
        unsigned int count = 0;
        if (m_pDisplay && XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &count)) {
            windows.assign(pChildren, pChildren + count);
            XFree(pChildren);
        }
        return windows;
    }
    pid_t PidOf(Window window) const { return WindowPid(m_pDisplay, window); }

    Display* m_pDisplay;
};

// Answers nothing: the layout twin below asks no questions that matter.
struct SilentPrompts : CProgrammerPrompts {
    void ShowMessage(wxWindow*, const wxString&) override {}
    wxString ChooseProgramFile(wxWindow*, const wxString&) override { return {}; }
    void ShowAbout(wxWindow*) override {}
    wxString AskPortPath(wxWindow*) override { return {}; }
};

struct RoadOfOneChange : FrameFixture, FormPage {
    // What a user does: types a new value into the form's field with real keys.
    void TypeValue(CFormEditorDialog& form, const std::string& value)
    {
        pFrame->Raise();
        Pump(200ms);
        ASSERT_TRUE(form.RunScript(Js("LOCK_TIME") + ".scrollIntoView(); " + Js("LOCK_TIME") + ".select(); 1"));
        simulator.MouseMove(ElementCentre(form, "LOCK_TIME"));
        simulator.MouseDblClick();
        Pump(200ms);
        ASSERT_TRUE(form.RunScript(Js("LOCK_TIME") + ".select(); 1"));
        simulator.Text(value.c_str());
        ASSERT_TRUE(PumpUntil([&] { return Shown(form, "LOCK_TIME") == value; }, 5s)) << Shown(form, "LOCK_TIME");
    }

    // The example's compiled profile with LOCK_TIME set to value, compiled apart.
    std::string CompiledWith(const std::string& text, const std::string& value)
    {
        std::string changed = text;
        const size_t nAt = changed.find("LOCK_TIME {3000}");
        EXPECT_NE(nAt, std::string::npos);
        changed.replace(nAt, 16, "LOCK_TIME {" + value + "}");
        const std::string path = folder.Path("site 7/apart.ev");
        CompileResult result = cmpl_CompileText(changed, path);
        EXPECT_TRUE(cmpl_WriteCompiledProfile(path, result));
        return ReadBytes(cmpl_CompiledPath(path));
    }

    // Where a control of the kestova window lies on the screen: a window of the same program
    // code, laid out here at the same size, gives its place inside the window.
    static wxRect ControlOnScreen(const wxRect& window, const std::string& port, int id)
    {
        ProgrammerSetup setup;
        setup.port = port;
        setup.strUserSettingFile = "/nonexistent/kestova.ini";
        auto* twin = new CProgrammerDialog(nullptr, setup, std::make_unique<SilentPrompts>());
        twin->SetClientSize(window.GetSize());
        twin->Layout();
        wxRect control = twin->FindWindow(id)->GetRect();
        twin->Destroy();
        wxTheApp->ProcessIdle();
        control.Offset(window.GetTopLeft());
        return control;
    }

    wxUIActionSimulator simulator;
};

TEST_F(RoadOfOneChange, TwoCtrlDGiveOneKestovaThatProgramsTheNewestFileIntoTheDevice)
{
    // The real programmer found on PATH, a runtime and a settings folder of the test's own, and
    // a device on a simulated line that kestova remembers as its port.
    const std::string runtime = folder.Path("run");
    ::mkdir(runtime.c_str(), 0700);
    fs::create_directories(folder.Path("bin"));
    fs::create_symlink(KESTOVA_PROGRAM, folder.Path("bin/kestova"));
    CEnvironment path("PATH", folder.Path("bin") + ":" + std::getenv("PATH"));
    CEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime);
    CEnvironment config("XDG_CONFIG_HOME", folder.Path("config"));
    const std::string port = folder.Path("line");
    const std::string received = folder.Path("received.img");
    CBackgroundChild device(KESTOVA_DEVSIM, {"--link", port, "--output", received, "--seconds", "100"});
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(port); }, 5s));
    std::string reason;
    ASSERT_TRUE(kestova::WritePortSetting(folder.Path("config/kestova/kestova.ini"),
                                          {kestova::PATH_SETTING_INDEX, port}, reason))
        << reason;

    const fs::path site = folder.Path("site 7");
    fs::create_directories(site);
    for (const char* name : {"device.ev", "common.ev", "sounds.ev", "sounds.psnd", "device.mht", "device.html",
                             "device-panel.png"}) {
        fs::copy_file(fs::path(EXAMPLES_DIR) / name, site / name);
    }
    const std::string profile = (site / "device.ev").string();
    const std::string text = ReadBytes(profile);
    ASSERT_TRUE(pManager->CreateDocument(wxString::FromUTF8(profile), wxDOC_SILENT));
    auto* const pView = dynamic_cast<CBelvaneView*>(pManager->GetCurrentView());
    ASSERT_NE(pView, nullptr);
    CFormEditorDialog& form = pView->GetDialog()->GetFormEditor();
    ASSERT_TRUE(PumpUntil([&] {
        return pView->GetDialog()->GetMode() == MODE_FORM && form.IsPageLoaded() && form.IsFormFilled() &&
               form.IsEnabled();
    }));

    // The first Ctrl+D starts kestova, which opens its window and listens.
    TypeValue(form, "4500");
    simulator.Char('D', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return KestovaProcesses().size() == 1 && fs::exists(runtime + "/kestova.socket"); },
                          30s));
    const pid_t kestova = KestovaProcesses()[0];
    CDisplay display;
    ASSERT_TRUE(PumpUntil([&] { return display.WindowOf(kestova).has_value(); }, 30s));

    // The second, with another value, hands the file to that window and ends; the window
    // comes to the front.
    TypeValue(form, "4700");
    ASSERT_EQ(display.TopProgram(), ::getpid()) << "Belvane is in front";
    simulator.Char('D', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return display.TopProgram() == kestova; }, 30s)) << "kestova came to the front";
    EXPECT_TRUE(PumpUntil([&] { return KestovaProcesses() == std::vector<pid_t>{kestova}; }, 30s))
        << "one kestova";
    fs::current_path(site);
    const std::string compiled = (site / "device.evc").string();
    const std::string newest = CompiledWith(text, "4700");
    ASSERT_EQ(ReadBytes(compiled), newest);
    ASSERT_NE(newest, CompiledWith(text, "4500"));

    // In kestova: the device found at start-up picked from the list, then "Programming", by
    // real clicks; its port is the remembered one, the simulator's line.
    Pump(1s);
    const std::optional<wxRect> window = display.WindowOf(kestova);
    ASSERT_TRUE(window.has_value());
    simulator.MouseMove(ControlOnScreen(*window, port, IDC_DEVICES).GetTopLeft() + wxPoint(20, 10));
    simulator.MouseClick();
    Pump(300ms);
    const wxRect programming = ControlOnScreen(*window, port, IDC_PROGRAMMING);
    simulator.MouseMove(programming.GetLeft() + programming.GetWidth() / 2,
                        programming.GetTop() + programming.GetHeight() / 2);
    simulator.MouseClick();

    ASSERT_TRUE(PumpUntil([&] { return fs::exists(received) && fs::file_size(received) == newest.size(); }, 30s))
        << "nothing received";
    EXPECT_EQ(ReadBytes(received), newest) << "the device received the newest compiled profile byte for byte";
    EXPECT_EQ(ReadBytes(profile), text) << "programming does not save";

    ::kill(kestova, SIGTERM);
    EXPECT_TRUE(PumpUntil([&] { return KestovaProcesses().empty(); }, 10s));
    EXPECT_EQ(device.Stop(), 0);
    prompts.answers = {ANSWER_NO};
}

}  // namespace
