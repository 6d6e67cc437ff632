/*
 * Turns the programmer's command line into the path of the file to program and, from an argument
 * list, an optional serial port. PathFromCommandLine works on one raw string, taking what follows
 * ".exe" or else the first word. ParseProgrammerArguments takes a leading "--port PATH" pair, then
 * joins the remaining arguments with blanks.
 */
#include "programmer/CommandLine.h"

namespace kestova {
namespace {

constexpr std::string_view PROGRAM_EXTENSION = ".exe";
constexpr std::string_view PORT_OPTION = "--port";

std::string SkipLeadingBlanks(std::string_view text)
{
    size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

// Where the path begins in a command line whose program has no ".exe": after the first
// word, or after the closing quote of a quoted first word.
size_t AfterProgramWord(std::string_view commandLine)
{
    size_t start = commandLine.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return commandLine.size();
    if (commandLine[start] == '"') {
        size_t quote = commandLine.find('"', start + 1);
        // An unclosed quote makes the rest of the line the program word, so no path is found.
        return quote == std::string_view::npos ? commandLine.size() : quote + 1;
    }
    size_t blank = commandLine.find(' ', start);
    return blank == std::string_view::npos ? commandLine.size() : blank;
}

}  // namespace

std::string PathFromCommandLine(std::string_view commandLine)
{
    size_t extension = commandLine.find(PROGRAM_EXTENSION);
    size_t start = extension == std::string_view::npos
                       ? AfterProgramWord(commandLine)
                       : extension + PROGRAM_EXTENSION.size() + 1;
    // When ".exe" ends the line, start is one past the end, and substr would throw
    // std::out_of_range.
    if (start >= commandLine.size())
        return {};
    return SkipLeadingBlanks(commandLine.substr(start));
}

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string joined;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            joined += ' ';
        joined += arguments[i];
    }
    return SkipLeadingBlanks(joined);
}

bool ParseProgrammerArguments(const std::vector<std::string>& arguments,
                              ProgrammerArguments& parsed, std::string& error)
{
    size_t first = 0;
    // A reused struct keeps no earlier port.
    parsed.port.reset();
    if (!arguments.empty() && arguments[0] == PORT_OPTION) {
        if (arguments.size() < 2 || arguments[1].empty()) {
            error = "--port needs the path of a serial port";
            return false;
        }
        parsed.port = arguments[1];
        first = 2;
    }
    // For {"--port", "/dev/ttyUSB0", "my", "file.bin"} the path becomes "my file.bin".
    parsed.strPath = JoinArguments({arguments.begin() + static_cast<std::ptrdiff_t>(first),
                                    arguments.end()});
    return true;
}

}  // namespace kestova
