/*
 * Turns kestova-cli's arguments into a CliOptions or an error message, and holds the usage text
 * that main prints for --help and after every usage error. ParseCliOptions first scans the whole
 * line for --help or -h up to "--", then takes the command from the first argument. It then walks
 * the remaining arguments, sorting them into value options (given as --name=value or as --name
 * followed by the value), flags without a value, and positional words. Only after the walk are the
 * checks made that depend on more than one argument: the port is required, each flag must belong
 * to the command, --all excludes --address, and the positional words must fit the command. The
 * number helpers accept only whole decimal strings, so "5x" and the empty string are rejected.
 */
#include "CliOptions.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

const char CLI_USAGE[] =
    "usage: kestova-cli find --port PORT [--baud N] [--json]\n"
    "       kestova-cli program --port PORT --address N [--baud N] FILE\n"
    "       kestova-cli program --port PORT (--address N,N,... | --all) [--stop-on-error]\n"
    "                           [--summary] [--baud N] FILE\n"
    "       kestova-cli send --port PORT --address N [--baud N] TEXT\n"
    "\n"
    "PORT is a serial device such as /dev/ttyUSB0 or /dev/serial/by-id/...; --baud is\n"
    "the line speed (default 115200); --address is the device address, 0 to 255.\n"
    "find lists the devices that answer within one second as \"ADDRESS NAME\", or with\n"
    "--json as one JSON array of {\"address\": N, \"name\": \"TEXT\"}.\n"
    "program sends a compiled profile (.evc) or a sound container (.psnd) to a device.\n"
    "With a list of addresses or --all (every device that answers a Find) it programs\n"
    "them in turn and prints a table instead of the log: a header line, then per device\n"
    "address, name, status (ok, failed, skipped), result (the log's ending line), data\n"
    "bytes sent and seconds, tab-separated; --summary prints it for one address too. A\n"
    "failed device does not stop the others unless --stop-on-error is given.\n"
    "send sends TEXT to a device and shows what comes back within one second.\n"
    "kestova-cli --help, or kestova-cli COMMAND --help, prints this text.\n"
    "Exit status: 0 success (every device programmed fully), 1 failure (for program\n"
    "also a device that ended the transfer early: part of the image was sent), 2 bad\n"
    "usage or a port that cannot be opened.\n";

namespace {

// The whole text must be consumed. For "12a", from_chars stops at 'a', and a value too large for
// 32 bits gives result_out_of_range, so both fail.
bool ParseUnsigned(std::string_view text, uint32_t& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// "5" or "1,5,7": each address 0 to 255, none twice.
bool ParseAddressList(std::string_view text, std::vector<uint8_t>& addresses, std::string& error)
{
    // The list is cleared first, so a second --address replaces the first instead of adding to it.
    addresses.clear();
    for (;;) {
        size_t comma = text.find(',');
        // Without a comma, npos makes substr take the rest of the text. An empty item, as in
        // "1,,2" or a trailing "1,", fails the number check.
        std::string_view item = text.substr(0, comma);
        uint32_t number;
        // The range is checked on the 32-bit value before narrowing, so "256" is rejected rather
        // than wrapping to 0.
        if (!ParseUnsigned(item, number) || number > 255) {
            error = "the address must be a number from 0 to 255, not \"" + std::string(item) + "\"";
            return false;
        }
        // "1,5,1" fails at the third item with "address 1 is given twice".
        if (std::find(addresses.begin(), addresses.end(), number) != addresses.end()) {
            error = "address " + std::to_string(number) + " is given twice";
            return false;
        }
        addresses.push_back(static_cast<uint8_t>(number));
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

// Options that take no value.
bool* FlagOf(std::string_view name, CliOptions& options)
{
    if (name == "--all")
        return &options.bAll;
    if (name == "--stop-on-error")
        return &options.bStopOnError;
    if (name == "--summary")
        return &options.bSummary;
    if (name == "--json")
        return &options.bJson;
    return nullptr;
}

}  // namespace

// One address counts as many when --summary is given.
bool CliOptions::ProgramsMany() const
{
    return nCommand == CLI_PROGRAM && (addresses.size() > 1 || bAll || bSummary);
}

bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error)
{
    // This scan runs before anything else is checked, so "kestova-cli program --help" prints the
    // usage even with no port or command options. It stops at "--", so a "--help" after it stays
    // an ordinary word, for example the TEXT of send.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            options.bHelp = true;
            return true;
        }
    }
    if (argc < 2) {
        error = "no command";
        return false;
    }
    std::string_view command = argv[1];
    if (command == "find") {
        options.nCommand = CLI_FIND;
    } else if (command == "program") {
        options.nCommand = CLI_PROGRAM;
    } else if (command == "send") {
        options.nCommand = CLI_SEND;
    } else {
        error = "unknown command \"" + std::string(command) + "\"";
        return false;
    }

    std::vector<std::string_view> positional;
    std::vector<std::string_view> flags;
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Any word that does not start with "--" is positional, including single-dash words such
        // as "-x". After "--", every word is positional.
        if (optionsEnded || !arg.starts_with("--")) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The flag is set at once, and its name is kept so that the checks after the loop can tell
        // whether it fits the command.
        if (bool* flag = FlagOf(arg, options)) {
            *flag = true;
            flags.push_back(arg);
            continue;
        }
        std::string_view name = arg;
        std::string_view value;
        // The name is split at the first '='. Otherwise the next argument is taken as the value
        // even if it looks like an option, so "--port --baud" sets the port to "--baud".
        if (size_t equals = arg.find('='); equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            error = "option " + std::string(arg) + " needs a value";
            return false;
        }
        if (name == "--port") {
            options.strPort = value;
        } else if (name == "--baud") {
            speed_t code;
            // The speed must parse and be one that SpeedToTermios accepts. The termios code is
            // only used for this check.
            if (!ParseUnsigned(value, options.nBaud) || !kestova::SpeedToTermios(options.nBaud, code)) {
                error = "unsupported speed \"" + std::string(value) + "\"";
                return false;
            }
        } else if (name == "--address") {
            if (!ParseAddressList(value, options.addresses, error))
                return false;
        } else if (FlagOf(name, options)) {
            error = "option " + std::string(name) + " takes no value";
            return false;
        } else {
            error = "unknown option " + std::string(name);
            return false;
        }
    }

    if (options.strPort.empty()) {
        error = "--port is missing";
        return false;
    }
    const bool program = options.nCommand == CLI_PROGRAM;
    for (std::string_view flag : flags) {
        // --json belongs only to find. Every other flag belongs only to program.
        bool fits = flag == "--json" ? options.nCommand == CLI_FIND : program;
        if (!fits) {
            error = std::string(flag) + " is not an option of " + std::string(command);
            return false;
        }
    }
    if (options.bAll && !options.addresses.empty()) {
        error = "--all and --address exclude each other";
        return false;
    }
    // find needs no address. program needs --address or --all, and send needs --address.
    if (options.nCommand != CLI_FIND && options.addresses.empty() && !options.bAll) {
        error = program ? "--address or --all is missing" : "--address is missing";
        return false;
    }
    if (options.nCommand == CLI_SEND && options.addresses.size() > 1) {
        error = "send takes one address";
        return false;
    }
    switch (options.nCommand) {
    case CLI_FIND:
        if (!positional.empty()) {
            error = "find takes no arguments";
            return false;
        }
        break;
    case CLI_PROGRAM:
        if (positional.size() != 1) {
            error = "program takes one FILE";
            return false;
        }
        options.strArgument = positional[0];
        break;
    case CLI_SEND:
        if (positional.empty()) {
            error = "send needs a TEXT";
            return false;
        }
        // The words of send are joined with single spaces, so "hello world" given as two arguments
        // becomes the text "hello world".
        for (std::string_view word : positional) {
            if (!options.strArgument.empty())
                options.strArgument += ' ';
            options.strArgument += word;
        }
        break;
    }
    return true;
}
