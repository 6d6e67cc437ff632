// One Belvane per user: the real program started twice (the hand-over itself is tested with the
// channel, in platform/).

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "TempFolder.h"

// Last: its macros (None, Bool) would break the test framework's headers.
#include "WindowPid.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Polls condition until it holds, giving true, or until the deadline has passed with it still
// false, giving false. The condition is always checked before the deadline, so a condition that
// already holds returns true even with a zero timeout. Between polls it runs one non-blocking pass
// of the default GLib main context and sleeps 10 ms.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // FALSE keeps the pass from blocking, so the deadline is still checked when no GLib source
        // is ready.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Every test gets its own temporary folder, with a "run" subfolder that serves as the programs'
// runtime folder, where the listening socket appears.
struct InstanceFixture : testing::Test {
    CTempFolder folder;
    std::string runtime = folder.Path("run");

    // Mode 0700 keeps the runtime folder private to the user. The result of mkdir is not checked
    // here.
    InstanceFixture() { ::mkdir(runtime.c_str(), 0700); }
};

using InstanceChannel = InstanceFixture;

// The real program under the test's display, with its own runtime and config folders.
class CProgram {
public:
    // The environment holds the given entries first, then every inherited entry except
    // XDG_RUNTIME_DIR and XDG_CONFIG_HOME, so the test's values are the only ones the program
    // sees. argv[0] is the BELVANE_PROGRAM path, followed by args.
    CProgram(const std::string& cwd, const std::vector<std::string>& env, const std::vector<std::string>& args)
    {
        std::vector<std::string> environment = env;
        for (char** p = environ; *p; ++p) {
            const std::string entry = *p;
            // rfind(prefix, 0) == 0 is a starts-with test, so only entries beginning with exactly
            // these names are dropped.
            if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0) {
                environment.push_back(entry);
            }
        }
        // envp and argv point into the strings held by environment and argStrings, which stay
        // alive until posix_spawn has returned.
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::vector<std::string> argStrings = {BELVANE_PROGRAM};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argStrings) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // posix_spawn starts the child in the caller's current folder. The test process therefore
        // switches to cwd for the spawn and switches back afterwards, which makes relative
        // arguments such as "profiles/p.ev" resolve against cwd.
        const std::filesystem::path old = std::filesystem::current_path();
        std::filesystem::current_path(cwd);
        // If the spawn fails, m_pid is -1, so the tests' Pid() > 0 assertions fail and the
        // destructor does nothing.
        if (::posix_spawn(&m_pid, BELVANE_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = -1;
        }
        std::filesystem::current_path(old);
    }
    // A child that WaitForExit has not seen end is killed and reaped, so no program outlives its
    // test.
    ~CProgram()
    {
        // m_bEnded is set only after waitpid has reaped the child, and an already reaped pid must
        // not be killed or waited for again.
        if (m_pid > 0 && !m_bEnded) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t Pid() const { return m_pid; }
    // The exit status once the program has ended within timeout, else -1.
    int WaitForExit(std::chrono::milliseconds timeout)
    {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs and returns m_pid once it has
        // ended and been reaped.
        const bool bEnded = WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeout);
        if (!bEnded) {
            return -1;
        }
        m_bEnded = true;
        // A normal exit gives its exit code. A death by signal gives 128 plus the signal number,
        // so SIGTERM (15) gives 143, which lets a test tell a clean exit 0 from being ended by the
        // signal itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // waitpid with WNOHANG returns 0 only for a child that has not yet ended.
    bool IsRunning() const { return m_pid > 0 && !m_bEnded && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    // Stays -1 unless posix_spawn succeeds.
    pid_t m_pid = -1;
    bool m_bEnded = false;
};

TEST_F(InstanceChannel, SecondProgramHandsItsProfileToTheRunningOneAndEnds)
{
    // Both programs share one runtime folder and one config folder, so the second start finds the
    // first program's socket.
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + folder.Path("config")};
    std::filesystem::create_directories(folder.Path("profiles"));
    WriteBytes(folder.Path("profiles/p.ev"), "A { 1 }\r\n");

    CProgram first(folder.Root(), env, {});
    ASSERT_GT(first.Pid(), 0);
    // The socket file appears once the first program listens. A second start made before that
    // would find nothing to hand its profile to.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(runtime + "/belvane.socket"); }, 60s))
        << "the first program listens";
    // /proc/<pid>/cwd is a link to the process's current folder. The error_code overload gives an
    // empty path instead of throwing when the link cannot be read, for example after the process
    // has gone.
    const auto firstFolder = [&] {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(first.Pid()) + "/cwd", error).string();
    };
    EXPECT_EQ(firstFolder(), folder.Root());

    // The relative path resolves against folder.Root(), because CProgram spawns from there.
    CProgram second(folder.Root(), env, {"profiles/p.ev"});
    EXPECT_EQ(second.WaitForExit(60s), 0) << "the second program hands over and ends";
    // Opening a profile makes its folder the program's current one.
    EXPECT_TRUE(WaitUntil([&] { return firstFolder() == folder.Path("profiles"); }, 30s))
        << "the running program opened the profile";
    EXPECT_TRUE(first.IsRunning());
}

TEST_F(InstanceChannel, ProgramEndedByTheSessionKeepsItsLastFourFiles)
{
    const std::string config = folder.Path("config");
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + config};
    std::vector<std::string> files;
    for (const char* name : {"1.ev", "2.ev", "3.ev", "4.ev", "5.ev"}) {
        files.push_back(folder.Path(name));
        WriteBytes(files.back(), "A { 1 }\r\n");
    }
    // All five files go to one start as its arguments, opened in the order given.
    CProgram program(folder.Root(), env, files);
    ASSERT_GT(program.Pid(), 0);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(runtime + "/belvane.socket"); }, 60s));
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(60s), 0);
    const std::string settings = ReadBytes(config + "/Local AppWizard-Generated Applications/Belvane.conf");
    for (int i = 1; i <= 4; ++i) {
        // The recent list is newest first, so i = 1 expects files[5 - 1] = 5.ev and i = 4 expects
        // files[1] = 2.ev.
        EXPECT_NE(settings.find("file" + std::to_string(i) + "=" + files[static_cast<size_t>(5 - i)]), std::string::npos)
            << settings;
    }
    // 1.ev, the oldest of the five, is the one dropped.
    EXPECT_EQ(settings.find("1.ev"), std::string::npos) << "only four are kept";
}

// The first program stopped (kill -STOP) while a second start waits: the second gives up after
// its wait and opens the profile in a window of its own. The first, continued, must not open that
// profile too; it still takes the next start's profile.
TEST_F(InstanceChannel, AProfileTheSecondStartGaveUpOnIsNotOpenedByTheFirst)
{
    const std::string config = folder.Path("config");
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + config};
    for (const char* name : {"given-up", "later"}) {
        std::filesystem::create_directories(folder.Path(name));
        WriteBytes(folder.Path(std::string(name) + "/p.ev"), "A { 1 }\r\n");
    }
    CProgram first(folder.Root(), env, {});
    ASSERT_GT(first.Pid(), 0);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(runtime + "/belvane.socket"); }, 60s));
    ::kill(first.Pid(), SIGSTOP);
    // The second start records into config2, so config shows only what the first program itself
    // recorded.
    CProgram second(folder.Root(), {"XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + folder.Path("config2")},
                    {folder.Path("given-up/p.ev")});
    // -1 means the second start was still running after 7 s: it stopped waiting and stayed up with
    // its own window instead of exiting, and its destructor kills it at the end.
    EXPECT_EQ(second.WaitForExit(7s), -1) << "the second start opened a window of its own";
    ::kill(first.Pid(), SIGCONT);

    // The first program is running again, so this start can hand its profile over and exit.
    CProgram third(folder.Root(), env, {folder.Path("later/p.ev")});
    EXPECT_EQ(third.WaitForExit(60s), 0) << "the third start hands over";
    const auto firstFolder = [&] {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(first.Pid()) + "/cwd", error).string();
    };
    EXPECT_TRUE(WaitUntil([&] { return firstFolder() == folder.Path("later"); }, 30s));
    ::kill(first.Pid(), SIGTERM);
    EXPECT_EQ(first.WaitForExit(60s), 0);
    const std::string settings = ReadBytes(config + "/Local AppWizard-Generated Applications/Belvane.conf");
    EXPECT_NE(settings.find(folder.Path("later/p.ev")), std::string::npos) << settings;
    EXPECT_EQ(settings.find(folder.Path("given-up/p.ev")), std::string::npos) << "opened twice";
}

// Waits on the test's display for the first window of one process to be mapped.
class CMapWatch {
public:
    // A separate connection to the test's display. SubstructureNotifyMask on the root window
    // delivers a MapNotify for each top-level window as it is mapped. XSync makes the selection
    // take effect before the constructor returns, so a program started afterwards cannot map its
    // window unseen.
    CMapWatch() : m_pDisplay(XOpenDisplay(nullptr))
    {
        if (m_pDisplay) {
            XSelectInput(m_pDisplay, DefaultRootWindow(m_pDisplay), SubstructureNotifyMask);
            XSync(m_pDisplay, False);
        }
    }
    ~CMapWatch()
    {
        if (m_pDisplay) {
            XCloseDisplay(m_pDisplay);
        }
    }
    CMapWatch(const CMapWatch&) = delete;
    CMapWatch& operator=(const CMapWatch&) = delete;

    // Each pass drains every queued event and then sleeps 1 ms. It returns true at the first
    // MapNotify of a window without override_redirect that belongs to pid, and false at the
    // deadline or when the display could not be opened. Override-redirect windows, such as popups,
    // are skipped.
    bool WaitForWindowOf(pid_t pid, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_pDisplay && std::chrono::steady_clock::now() < deadline) {
            while (XPending(m_pDisplay)) {
                XEvent event;
                XNextEvent(m_pDisplay, &event);
                if (event.type == MapNotify && !event.xmap.override_redirect && PidOf(event.xmap.window) == pid) {
                    return true;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

private:
    pid_t PidOf(Window window) { return WindowPid(m_pDisplay, window); }

    Display* m_pDisplay;
};

// SIGTERM as the first window appears, while a profile is still being opened, and a little later
// when the program has nothing else to do: it ends through its close path, asking nothing (the
// profile is unchanged), and exits normally.
TEST_F(InstanceChannel, ProgramEndsOnSigtermAsItsWindowAppears)
{
    std::filesystem::create_directories(folder.Path("profiles"));
    for (const char* name : {"device.ev", "device.mht", "device.html", "common.ev"}) {
        // The example profile and its companion files are copied, so the program opens its own
        // copies.
        std::filesystem::copy_file(std::filesystem::path(EXAMPLES_DIR) / name, folder.Path("profiles") + "/" + name);
    }
    const struct {
        const char* label;
        std::vector<std::string> args;
    } cases[] = {
        {"empty window", {}},
        {"example profile", {folder.Path("profiles/device.ev")}},
    };
    int nRun = 0;
    for (const auto& tc : cases) {
        // Two cases times three delays give six runs.
        for (const std::chrono::milliseconds delay : {0ms, 100ms, 500ms}) {
            SCOPED_TRACE(std::string(tc.label) + ", signal " + std::to_string(delay.count()) + " ms after the window");
            // Each run has its own config folder, numbered config1 to config6, so settings left by
            // one run cannot change the next.
            const std::string config = folder.Path("config" + std::to_string(++nRun));
            const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + config};
            // The watch is made before the program starts, so the program's first window cannot be
            // mapped before the watch is listening.
            CMapWatch watch;
            CProgram program(folder.Root(), env, tc.args);
            ASSERT_GT(program.Pid(), 0);
            ASSERT_TRUE(watch.WaitForWindowOf(program.Pid(), 60s));
            std::this_thread::sleep_for(delay);
            ::kill(program.Pid(), SIGTERM);
            EXPECT_EQ(program.WaitForExit(30s), 0) << "-1: still running; 143: ended by the signal itself";
        }
    }
}

// Settings that cannot be written (XDG_CONFIG_HOME names a file): the program still ends at once
// on SIGTERM, with nothing to answer.
TEST_F(InstanceChannel, ProgramWhoseSettingsCannotBeWrittenEndsOnSigterm)
{
    // XDG_CONFIG_HOME names an empty regular file, so no settings folder can be created beneath
    // it.
    WriteBytes(folder.Path("not-a-folder"), "");
    WriteBytes(folder.Path("p.ev"), "A { 1 }\r\n");
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + folder.Path("not-a-folder")};
    CMapWatch watch;
    CProgram program(folder.Root(), env, {folder.Path("p.ev")});
    ASSERT_GT(program.Pid(), 0);
    ASSERT_TRUE(watch.WaitForWindowOf(program.Pid(), 60s));
    std::this_thread::sleep_for(500ms);
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(30s), 0) << "-1: still running, waiting for a click";
}

}  // namespace
