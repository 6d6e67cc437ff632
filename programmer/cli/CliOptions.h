#pragma once
// The command line of kestova-cli.

#include <cstdint>
#include <string>
#include <vector>

#include "programmer/LineSpeed.h"

enum CliCommand {
    CLI_FIND,
    CLI_PROGRAM,
    CLI_SEND,
};

// What the command line asks for.
struct CliOptions {
    CliCommand nCommand = CLI_FIND;
    std::string strPort;
    uint32_t nBaud = kestova::DEFAULT_LINE_SPEED;
    std::vector<uint8_t> addresses;  // --address: one, or for program a list
    std::string strArgument;  // the file of program, the text of send
    bool bAll = false;          // program: every device that answers a Find
    bool bStopOnError = false;  // program: the first failed device ends the run
    bool bSummary = false;      // program: the summary table even for one address
    bool bJson = false;         // find: the devices as JSON
    bool bHelp = false;         // --help or -h: print the usage and do nothing else

    // program with the summary table: a list, --all or --summary.
    bool ProgramsMany() const;
};

// False with a message for bad usage. --help or -h anywhere before "--" asks for the
// usage, whatever else the line holds.
bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error);

extern const char CLI_USAGE[];
