#pragma once
// Runs a program of the suite as a child process and collects its output.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// How a child process ended and what it printed.
struct ChildResult {
    int nExitCode = -1;  // -1 when it did not exit by itself in time
    std::string strOut;
    std::string strErr;
};

// Runs program with args; kills it after limit. With asUser set, the child first
// changes to that user and group id.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::milliseconds limit, std::optional<uid_t> asUser = std::nullopt);

// A program left running in the background until Stop.
class CBackgroundChild {
public:
    CBackgroundChild(const std::string& program, const std::vector<std::string>& args);
    ~CBackgroundChild();
    CBackgroundChild(const CBackgroundChild&) = delete;
    CBackgroundChild& operator=(const CBackgroundChild&) = delete;

    // Sends SIGTERM and waits for the exit; returns the exit code, -1 if killed.
    int Stop();

private:
    pid_t m_pid = -1;
};
