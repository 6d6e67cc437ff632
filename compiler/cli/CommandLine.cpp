/*
 * Runs a command-line program described by a CliProgram and builds its usage text. RunCli picks a
 * command by the first argument, sorts the rest into flags, stored under each option's first name,
 * and operands, then hands them to the command's pRun and returns its result. Any argument problem
 * prints a message and the full usage to stderr and returns 2, while help prints the same usage to
 * stdout and returns 0. CliUsage writes one synopsis line per command, then each command's about
 * text with option names padded into one column.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

// "-" alone names a file.
bool LooksLikeOption(std::string_view arg) {
    // So "-" alone is taken as an operand, while "-x" is treated as an option.
    return arg.size() > 1 && arg[0] == '-';
}

// Any of an option's names matches; the first option in the list that has the name wins.
const CliOption* FindOption(const CliCommand& command, std::string_view arg) {
    for (const CliOption& option : command.arrOptions) {
        if (std::find(option.arrNames.begin(), option.arrNames.end(), arg) != option.arrNames.end()) {
            return &option;
        }
    }
    return nullptr;
}

// Prints "name: problem", a blank line, then the usage, and returns 2 as the exit code.
int UsageError(const CliProgram& program, const std::string& problem) {
    std::fprintf(stderr, "%.*s: %s\n\n%s", static_cast<int>(program.strName.size()), program.strName.data(),
                 problem.c_str(), CliUsage(program).c_str());
    return 2;
}

int PrintUsage(const CliProgram& program) {
    std::fputs(CliUsage(program).c_str(), stdout);
    return 0;
}

// The name is padded to width; each line of a multi-line help after the first is indented by 2 +
// width so it lines up under the first, e.g. width 9 puts the text at column 11.
void AppendOption(std::string& usage, std::string_view name, std::string_view help, size_t width) {
    usage += "  ";
    usage += name;
    usage.append(width - name.size(), ' ');
    for (size_t begin = 0; begin < help.size();) {
        const size_t end = std::min(help.find('\n', begin), help.size());
        if (begin != 0) {
            usage.append(2 + width, ' ');
        }
        usage.append(help.substr(begin, end - begin));
        usage += '\n';
        begin = end + 1;
    }
}

}  // namespace

// Flags are stored under an option's first name, so Has must be asked with that name, not an
// alias.
bool CliArguments::Has(std::string_view flag) const {
    return std::find(arrFlags.begin(), arrFlags.end(), flag) != arrFlags.end();
}

std::string CliUsage(const CliProgram& program) {
    std::string usage;
    const auto synopsis = [&](std::string_view rest) {
        // "Usage: " and the seven spaces have the same length, so later synopsis lines line up
        // under the first.
        usage += usage.empty() ? "Usage: " : "       ";
        usage += program.strName;
        usage += ' ';
        usage += rest;
        usage += '\n';
    };
    for (const CliCommand& command : program.arrCommands) {
        std::string line(command.strName);
        for (const CliOption& option : command.arrOptions) {
            line += " [" + std::string(option.arrNames.front()) + "]";
        }
        for (const CliOperand& operand : command.arrOperands) {
            line += " " + std::string(operand.strShown);
        }
        synopsis(line);
    }
    synopsis("--help");

    constexpr std::string_view kHelp = "--help";
    for (const CliCommand& command : program.arrCommands) {
        usage += '\n';
        usage += command.strAbout;
        // A command with no options and no help gets only its about text.
        if (command.arrOptions.empty() && !command.bTakesHelp) {
            continue;
        }
        // Width is the longest first name, at least 6 when "--help" is listed, plus 3: e.g. names
        // "-o" and "--help" give 9.
        size_t width = command.bTakesHelp ? kHelp.size() : 0;
        for (const CliOption& option : command.arrOptions) {
            width = std::max(width, option.arrNames.front().size());
        }
        width += 3;
        usage += '\n';
        for (const CliOption& option : command.arrOptions) {
            AppendOption(usage, option.arrNames.front(), option.strHelp, width);
        }
        if (command.bTakesHelp) {
            AppendOption(usage, kHelp, "show this text", width);
        }
    }
    usage += '\n';
    usage += program.strClosing;
    return usage;
}

int RunCli(const CliProgram& program, const std::vector<std::string>& args) {
    // Help is taken on its own only; "--help" followed by more arguments is looked up as a command
    // name.
    if (args.size() == 1 && IsHelp(args[0])) {
        return PrintUsage(program);
    }
    if (args.empty()) {
        return UsageError(program, "no command given");
    }
    const auto command = std::find_if(program.arrCommands.begin(), program.arrCommands.end(),
                                      [&](const CliCommand& c) { return c.strName == args[0]; });
    if (command == program.arrCommands.end()) {
        return UsageError(program, "unknown command '" + args[0] + "'");
    }
    // A command's own argument message, when set, replaces every generated one.
    const auto problem = [&](const std::string& text) {
        return UsageError(program, command->strArgumentsProblem.empty()
                                       ? text
                                       : std::string(command->strArgumentsProblem));
    };

    CliArguments arguments;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Options are matched before help, so a command option named "-h" is taken as that option.
        if (const CliOption* option = FindOption(*command, arg)) {
            arguments.arrFlags.push_back(option->arrNames.front());
        } else if (command->bTakesHelp && IsHelp(arg)) {
            return PrintUsage(program);
        } else if (LooksLikeOption(arg)) {
            return problem("unknown option '" + arg + "'");
        } else if (arguments.arrOperands.size() == command->arrOperands.size()) {
            const std::string_view noun = command->arrOperands.empty() ? "argument" : command->arrOperands.back().strNoun;
            return problem("more than one " + std::string(noun) + " given");
        } else {
            arguments.arrOperands.push_back(arg);
        }
    }
    if (arguments.arrOperands.size() < command->arrOperands.size()) {
        // Names the first operand that is missing, e.g. with two expected and one given, the
        // second's noun.
        return problem("no " + std::string(command->arrOperands[arguments.arrOperands.size()].strNoun) + " given");
    }
    return command->pRun(arguments);
}
