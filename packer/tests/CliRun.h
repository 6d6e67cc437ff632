#pragma once
// harlune-cli (or another program) run as a child process, bounded in time.

#include <chrono>
#include <string>
#include <vector>

#include "ChildProcess.h"

struct CliRun {
    int status = -1;  // -1 when it did not exit by itself in time
    std::string out;
    std::string err;
};

inline CliRun RunCli(const std::vector<std::string>& args, const char* program = HARLUNE_CLI)
{
    ChildResult result = RunChild(program, args, std::chrono::seconds(60));
    return {result.nExitCode, std::move(result.strOut), std::move(result.strErr)};
}
