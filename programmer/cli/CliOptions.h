#pragma once
// The command line of kestova-cli.

#include <cstdint>
#include <string>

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
    uint32_t nAddress = 0;
    std::string strArgument;  // the file of program, the text of send
    bool bHelp = false;       // --help or -h: print the usage and do nothing else
};

// False with a message for bad usage. --help or -h anywhere before "--" asks for the
// usage, whatever else the line holds.
bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error);

extern const char CLI_USAGE[];
