/*
 * Runs suite programs as child processes. RunChild forks, points the child's stdout and stderr at
 * two pipes, reads both until they close or the time limit passes, then reaps the child;
 * CBackgroundChild leaves a program running until Stop or the destructor sends SIGTERM and reaps
 * it.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& args)
{
    // The pointers borrow the strings' buffers, so program and args must outlive the execv; the
    // trailing nullptr ends the list.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

int WaitForExit(pid_t pid)
{
    int status = 0;
    // Retries when a signal interrupts the wait; other failures, or an end by signal rather than
    // exit, give -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::milliseconds limit, std::optional<uid_t> asUser)
{
    std::vector<char*> argv = ArgumentVector(program, args);
    int out[2], err[2];
    // The dup2 copies made in the child lack O_CLOEXEC, so they survive the exec while the
    // original pipe ends close.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, STDIN_FILENO);
        // The group changes before the user, since after setuid it may no longer be changed; 126
        // marks a failed switch, 127 a failed exec.
        if (asUser && (setgroups(0, nullptr) != 0 || setgid(*asUser) != 0 || setuid(*asUser) != 0))
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // Closing the parent's write ends lets read return 0 once the child's copies close.
    close(out[1]);
    close(err[1]);

    ChildResult result;
    auto end = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.strOut, &result.strErr};
    bool killed = false;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // At the deadline the child is killed and any unread output is dropped; nExitCode becomes
        // -1.
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    int code = WaitForExit(pid);
    result.nExitCode = killed ? -1 : code;
    return result;
}

CBackgroundChild::CBackgroundChild(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv = ArgumentVector(program, args);
    m_pid = fork();
    if (m_pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

CBackgroundChild::~CBackgroundChild()
{
    Stop();
}

int CBackgroundChild::Stop()
{
    // Stop clears m_pid, so the destructor after an explicit Stop sends nothing.
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int code = WaitForExit(m_pid);
    m_pid = -1;
    return code;
}
