#pragma once
// What the programmer takes from its command line: the path for the path box and an
// optional port for this run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestova {

// The path in a whole command line such as "vexlar_.exe C:\My files\p.evc": what
// follows the first ".exe" and one more character (the closing quote or the blank),
// leading blanks skipped, the rest unchanged. Without ".exe", what follows the first
// word (a quoted one ends at its closing quote).
std::string PathFromCommandLine(std::string_view commandLine);

// The arguments joined by single blanks, leading blanks skipped: the path that the
// whole-line rule finds in "vexlar_.exe " followed by the path.
std::string JoinArguments(const std::vector<std::string>& arguments);

// The programmer's arguments: "--port PATH" first, if at all, then the path.
struct ProgrammerArguments {
    std::optional<std::string> port;
    std::string strPath;
};

// False, with a message, when "--port" has no value.
bool ParseProgrammerArguments(const std::vector<std::string>& arguments,
                              ProgrammerArguments& parsed, std::string& error);

}  // namespace kestova
