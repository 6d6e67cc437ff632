/*
 * Sets up a desktop on the test's display with programs looked up on PATH: openbox as a background
 * child, and setxkbmap and xdotool run through RunChild with a 20 second limit.
 */
#include "Desktop.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "ChildProcess.h"

namespace {

using namespace std::chrono_literals;

bool Run(const std::string& name, const std::vector<std::string>& args)
{
    const std::string program = FindProgram(name);
    // False both when the program is not on PATH and when it fails, times out or exits nonzero.
    return !program.empty() && RunChild(program, args, 20s).nExitCode == 0;
}

}  // namespace

std::string FindProgram(const std::string& name)
{
    const char* const path = std::getenv("PATH");
    // Without PATH the search uses /usr/bin then /bin; an empty entry, as in "a::b", means the
    // current folder.
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

CWindowManager::CWindowManager()
{
    const std::string program = FindProgram("openbox");
    if (program.empty()) {
        return;
    }
    // openbox runs its start-up command once it manages the screen.
    char folder[] = "/tmp/wm-XXXXXX";
    if (!::mkdtemp(folder)) {
        return;
    }
    const std::string ready = std::string(folder) + "/ready";
    m_pProcess = std::make_unique<CBackgroundChild>(
        program, std::vector<std::string>{"--sm-disable", "--startup", "touch " + ready});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    m_bRunning = std::filesystem::exists(ready);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// Destroying m_pProcess stops openbox with SIGTERM.
CWindowManager::~CWindowManager() = default;

CKeyboardLayout::CKeyboardLayout(const std::string& layout) : m_bSet(Run("setxkbmap", {layout})) {}

CKeyboardLayout::~CKeyboardLayout()
{
    // Only a layout that was set is put back to "us".
    if (m_bSet) {
        Run("setxkbmap", {"us"});
    }
}

bool Xdotool(const std::vector<std::string>& args)
{
    return Run("xdotool", args);
}
