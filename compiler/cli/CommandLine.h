#pragma once
// belvane-cli's subcommands as one table: the arguments are parsed from it and the
// usage text is made from it.

#include <string>
#include <string_view>
#include <vector>

// A flag of a subcommand, spelt by its first name in the usage.
struct CliOption {
    std::vector<std::string_view> arrNames;  // "-v", "--verbose"
    std::string_view strHelp;                // lines after the first are indented under it
};

// An argument a subcommand requires, in order.
struct CliOperand {
    std::string_view strShown;  // "PROFILE.ev" in the usage
    std::string_view strNoun;   // "profile" in "no profile given"
};

// What the command line gave a subcommand.
struct CliArguments {
    std::vector<std::string_view> arrFlags;   // first names of the flags given
    std::vector<std::string> arrOperands;     // one per operand of the subcommand
    bool Has(std::string_view flag) const;
};

// One subcommand: what it takes, its text in the usage, and its handler.
struct CliCommand {
    std::string_view strName{};
    std::vector<CliOption> arrOptions{};
    std::vector<CliOperand> arrOperands{};
    std::string_view strAbout{};  // its paragraphs in the usage, each line ended by '\n'
    bool bTakesHelp = false;      // --help and -h show the usage
    // When set, the one problem reported for any argument that does not fit.
    std::string_view strArgumentsProblem{};
    int (*pRun)(const CliArguments& arguments) = nullptr;
};

// A program's subcommands and the text that closes its usage.
struct CliProgram {
    std::string_view strName;
    std::vector<CliCommand> arrCommands;
    std::string_view strClosing;
};

// The usage: a synopsis line per command, then each command's paragraphs and
// options, then the closing text.
std::string CliUsage(const CliProgram& program);

// Parses the arguments (argv without the program's name) and runs the command they
// name; its exit status, or 0 after printing the usage for --help, or 2 for bad
// usage, with the problem and the usage on stderr.
int RunCli(const CliProgram& program, const std::vector<std::string>& args);
