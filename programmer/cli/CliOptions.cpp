#include "CliOptions.h"

#include <charconv>
#include <string_view>
#include <vector>

const char CLI_USAGE[] =
    "usage: kestova-cli find --port PORT [--baud N]\n"
    "       kestova-cli program --port PORT --address N [--baud N] FILE\n"
    "       kestova-cli send --port PORT --address N [--baud N] TEXT\n"
    "\n"
    "PORT is a serial device such as /dev/ttyUSB0 or /dev/serial/by-id/...; --baud is\n"
    "the line speed (default 115200); --address is the device address, 0 to 255.\n"
    "find lists the devices that answer within one second as \"ADDRESS NAME\".\n"
    "program sends a compiled profile (.evc) or a sound container (.psnd) to a device.\n"
    "send sends TEXT to a device and shows what comes back within one second.\n"
    "kestova-cli --help, or kestova-cli COMMAND --help, prints this text.\n"
    "Exit status: 0 success, 1 failure (for program also a device that ended the\n"
    "transfer early: part of the image was sent), 2 bad usage or a port that cannot\n"
    "be opened.\n";

namespace {

bool ParseUnsigned(std::string_view text, uint32_t& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error)
{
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
    bool haveAddress = false;
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (optionsEnded || !arg.starts_with("--")) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg;
        std::string_view value;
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
            if (!ParseUnsigned(value, options.nBaud) || !kestova::SpeedToTermios(options.nBaud, code)) {
                error = "unsupported speed \"" + std::string(value) + "\"";
                return false;
            }
        } else if (name == "--address") {
            if (!ParseUnsigned(value, options.nAddress) || options.nAddress > 255) {
                error = "the address must be a number from 0 to 255, not \"" + std::string(value) + "\"";
                return false;
            }
            haveAddress = true;
        } else {
            error = "unknown option " + std::string(name);
            return false;
        }
    }

    if (options.strPort.empty()) {
        error = "--port is missing";
        return false;
    }
    if (options.nCommand != CLI_FIND && !haveAddress) {
        error = "--address is missing";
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
        for (std::string_view word : positional) {
            if (!options.strArgument.empty())
                options.strArgument += ' ';
            options.strArgument += word;
        }
        break;
    }
    return true;
}
