/*
 * Finds a suite executable beside the running one or along a PATH-style list, and starts it with
 * posix_spawn using the current environment. ExecutableDir reads the /proc/self/exe link.
 * FindProgram accepts only a regular file this process may execute. StartProgram detaches one
 * thread per child that waits for it, so finished children are reaped.
 */
#include "platform/ProgramLauncher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

bool IsExecutableFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // An error from is_regular_file is held in ec and counts as not found.
    return std::filesystem::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string ExecutableDir()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

std::string FindProgram(const std::string& name, const std::string& besideDir,
                        const std::string& searchPath)
{
    // besideDir is tried before every searchPath entry.
    if (!besideDir.empty() && IsExecutableFile(std::filesystem::path(besideDir) / name))
        return (std::filesystem::path(besideDir) / name).string();
    std::string_view rest = searchPath;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // "/usr/bin::/opt/x" yields /usr/bin, an empty entry, then /opt/x.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty entry means the current folder, which is not searched here.
        if (folder.empty())
            continue;
        const auto candidate = std::filesystem::path(folder) / name;
        if (IsExecutableFile(candidate))
            return candidate.string();
    }
    return {};
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  std::string& error)
{
    std::vector<char*> argv;
    // argv[0] is the full program path. The pointers borrow from program and args, which outlive
    // the posix_spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int result = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (result != 0) {
        // posix_spawn returns the error number instead of setting errno, so it goes to strerror
        // directly.
        error = std::strerror(result);
        return false;
    }
    // The detached thread blocks in waitpid and ends when the child does.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}
