// kestova-cli: finds devices, programs a file into one or several, or sends one a text,
// over a serial port, with the log lines the kestova window shows.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "CliOptions.h"
#include "CliOutput.h"
#include "programmer/DeviceProtocol.h"
#include "programmer/LogLine.h"
#include "programmer/OpenHint.h"
#include "programmer/ProgramImage.h"
#include "programmer/RunSummary.h"
#include "programmer/SerialChannel.h"

namespace {

// These are the exit statuses that the usage text promises for success, failure and bad usage.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr auto LISTEN_TIME = std::chrono::seconds(1);
// After a failed transfer the device may still take the line's bytes as block data, and
// its late answers may still come: the next device is started only after a quiet time
// longer than the second of silence that ends an unfinished frame.
constexpr auto SETTLE_TIME = kestova::CDeviceProtocol::INACTIVITY_TIME + std::chrono::milliseconds(200);

// The channel, the protocol over it and the output; the port is closed before the
// protocol goes.
struct Session {
    // The channel is declared first, so it exists before the protocol takes a reference to it. The
    // destructor body closes the port before any member is destroyed.
    Session(bool listDevices, bool printLog) : events(listDevices, printLog), protocol(channel, events) {}
    ~Session() { channel.ClosePort(); }

    kestova::CSerialChannel channel;
    CCliEvents events;
    kestova::CDeviceProtocol protocol;
};

enum WaitResult {
    WAIT_FINISHED,
    WAIT_TIMED_OUT,
    WAIT_INTERRUPTED,
};

// Waits for the transfer to end (finishedFd < 0: for the time only), a signal, or the time.
WaitResult Wait(int signalFd, int finishedFd, int timeoutMs)
{
    // When finishedFd is negative, poll is given only the first entry, so only the signal
    // descriptor is watched.
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {finishedFd, POLLIN, 0}};
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = -1;
        if (timeoutMs >= 0) {
            // The time left is recomputed on each pass, so an EINTR retry does not extend the
            // total wait. Rounding up avoids returning early on a fraction of a millisecond, and a
            // negative remainder becomes 0.
            auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            left = static_cast<int>(std::max<long long>(remaining.count(), 0));
        }
        // A timeout of -1 makes left -1, and poll then waits without a limit.
        int ready = poll(fds, finishedFd >= 0 ? 2 : 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout and any poll error other than EINTR both report WAIT_TIMED_OUT.
        if (ready <= 0)
            return WAIT_TIMED_OUT;
        // The signal is checked first, so when both descriptors are ready the interruption wins.
        if (fds[0].revents)
            return WAIT_INTERRUPTED;
        return WAIT_FINISHED;
    }
}

int Interrupted()
{
    std::fputs("kestova-cli: interrupted\n", stderr);
    return EXIT_FAILED;
}

int Milliseconds(std::chrono::milliseconds time)
{
    return static_cast<int>(time.count());
}

// Answers arrive through OnDeviceFound during the one-second listen. Without --json they were
// already printed as they came, and with --json the array is printed even when it is empty,
// although the exit status is then 1.
int RunFind(Session& session, const CliOptions& options, int signalFd)
{
    session.protocol.SendFind();
    if (Wait(signalFd, -1, Milliseconds(LISTEN_TIME)) == WAIT_INTERRUPTED)
        return Interrupted();
    std::vector<kestova::FoundDevice> devices = session.events.Devices();
    if (options.bJson) {
        std::fputs(kestova::FormatDevicesJson(devices).c_str(), stdout);
        std::fflush(stdout);
    }
    if (devices.empty()) {
        std::fputs("kestova-cli: no device answered\n", stderr);
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

int RunSend(Session& session, const CliOptions& options, int signalFd)
{
    if (!session.protocol.SendText(options.strArgument)) {
        std::fprintf(stderr, "kestova-cli: cannot write to %s\n", options.strPort.c_str());
        return EXIT_FAILED;
    }
    // The second of listening lets replies be logged. The exit status is 0 whether or not anything
    // came back.
    if (Wait(signalFd, -1, Milliseconds(LISTEN_TIME)) == WAIT_INTERRUPTED)
        return Interrupted();
    return EXIT_OK;
}

int RunProgram(Session& session, std::vector<uint8_t> image, int signalFd)
{
    if (!session.protocol.StartProgramming(std::move(image)))
        return EXIT_FAILED;
    // Every transfer ends by the device's answer, the response timer or a lost port.
    if (Wait(signalFd, session.events.FinishedFd(), -1) == WAIT_INTERRUPTED)
        return Interrupted();
    auto outcome = session.events.FinalOutcome();
    // An ended wait without a recorded outcome also counts as a failure. Otherwise IsFullSuccess
    // decides, given the outcome and any earlier block failure.
    bool ok = outcome && kestova::IsFullSuccess(*outcome, session.events.BlockFailed());
    return ok ? EXIT_OK : EXIT_FAILED;
}

// The devices to program, named by their answers to a Find: the addresses given, or with
// --all every device that answered.
std::vector<kestova::DeviceResult> Targets(const CliOptions& options,
                                           const std::vector<kestova::FoundDevice>& answers)
{
    std::vector<kestova::FoundDevice> found = kestova::DevicesByAddress(answers);
    std::vector<uint8_t> addresses = options.addresses;
    // --all and --address exclude each other, so with --all the list holds only the devices that
    // answered.
    if (options.bAll) {
        for (const kestova::FoundDevice& device : found)
            addresses.push_back(device.nAddress);
    }
    std::vector<kestova::DeviceResult> targets;
    // A given address that did not answer the Find is still programmed, with an empty name.
    for (uint8_t address : addresses) {
        kestova::DeviceResult& target = targets.emplace_back();
        target.nAddress = address;
        auto device = std::find_if(found.begin(), found.end(),
                                   [address](const kestova::FoundDevice& d) { return d.nAddress == address; });
        if (device != found.end())
            target.strName = device->strName;
    }
    return targets;
}

// Programs the image into each device in turn and prints the summary table.
int RunProgramMany(Session& session, const CliOptions& options, const std::vector<uint8_t>& image,
                   int signalFd)
{
    // The Find is sent even for explicit addresses, so that the labels and the table can show each
    // device's name.
    session.protocol.SendFind();
    if (Wait(signalFd, -1, Milliseconds(LISTEN_TIME)) == WAIT_INTERRUPTED)
        return Interrupted();
    std::vector<kestova::DeviceResult> results = Targets(options, session.events.Devices());
    if (results.empty())
        std::fputs("kestova-cli: no device answered\n", stderr);

    // With no targets the run counts as failed and exits with 1.
    bool allOk = !results.empty();
    bool interrupted = false;
    for (size_t i = 0; i < results.size() && !interrupted; ++i) {
        kestova::DeviceResult& result = results[i];
        // The settle wait comes only after a failed device. A signal during it stops the run
        // before this device is started.
        if (i > 0 && results[i - 1].nStatus == kestova::DEVICE_FAILED &&
            Wait(signalFd, -1, Milliseconds(SETTLE_TIME)) == WAIT_INTERRUPTED) {
            interrupted = true;
            break;
        }
        // For example, the second of three targets at address 5 named "main" is labelled "[2/3] 5
        // main".
        std::string label = "[" + std::to_string(i + 1) + "/" + std::to_string(results.size()) + "] " +
                            std::to_string(result.nAddress) + (result.strName.empty() ? "" : " " + result.strName);
        session.events.BeginTransfer(label);
        session.protocol.SetDeviceAddress(result.nAddress);
        auto start = std::chrono::steady_clock::now();
        bool started = session.protocol.StartProgramming(image);
        // When the start fails there is nothing to wait for, and the result is the ending line as
        // it stands.
        if (started && Wait(signalFd, session.events.FinishedFd(), -1) == WAIT_INTERRUPTED) {
            interrupted = true;
            result.strResult = "Interrupted";
        } else {
            result.strResult = session.events.EndingLine();
        }
        result.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The byte count comes from the protocol only when the transfer was started. Otherwise it
        // is 0.
        result.nBytesSent = started ? session.protocol.DataSent() : 0;
        auto outcome = session.events.FinalOutcome();
        bool ok = !interrupted && outcome && kestova::IsFullSuccess(*outcome, session.events.BlockFailed());
        result.nStatus = ok ? kestova::DEVICE_OK : kestova::DEVICE_FAILED;
        allOk = allOk && ok;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, " (%.2f s)", result.dSeconds);
        session.events.EndProgressLine(result.strResult + seconds);
        // With --stop-on-error the loop ends here, and the remaining targets are not programmed.
        if (!ok && options.bStopOnError)
            break;
    }

    // The table is printed even after an interruption, before the "interrupted" message.
    std::fputs(kestova::FormatSummaryTable(results).c_str(), stdout);
    std::fflush(stdout);
    if (interrupted)
        return Interrupted();
    return allOk ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv)
{
    CliOptions options;
    std::string error;
    // Usage errors print the message and the usage to stderr and exit with 2.
    if (!ParseCliOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kestova-cli: %s\n\n%s", error.c_str(), CLI_USAGE);
        return EXIT_USAGE;
    }
    if (options.bHelp) {
        std::fputs(CLI_USAGE, stdout);
        return EXIT_OK;
    }

    // The summary mode is decided first, because it chooses whether the file errors below are
    // logged to stderr or to stdout.
    const bool many = options.ProgramsMany();
    std::vector<uint8_t> image;
    if (options.nCommand == CLI_PROGRAM) {
        // With the summary table, stdout holds nothing else.
        FILE* log = many ? stderr : stdout;
        std::string reason;
        // The image is read before the port is opened, so a bad file fails without touching the
        // port.
        switch (kestova::ReadProgramImage(options.strArgument, image, reason)) {
        case kestova::READ_OK:
            break;
        case kestova::READ_FAILED:
            std::fprintf(log, "%s\n",
                         kestova::FormatLogLine("Can't open: " + options.strArgument).c_str());
            std::fflush(log);
            std::fprintf(stderr, "kestova-cli: %s: %s\n", options.strArgument.c_str(),
                         reason.c_str());
            return EXIT_FAILED;
        case kestova::READ_TOO_LONG:
            std::fprintf(log, "%s\n", kestova::FormatLogLine("Error. File very long: " + options.strArgument +
                                                               ": " + reason + ".")
                                           .c_str());
            return EXIT_FAILED;
        }
    }

    // Signals arrive through a descriptor, so that an interrupted run still closes the
    // port properly. They are blocked before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, s);
    // Blocking these signals in this thread before the Session is created leaves them pending for
    // signalFd, which Wait polls.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

    // The plain device list is printed only by find without --json, and the log only when no
    // summary table is printed.
    Session session(options.nCommand == CLI_FIND && !options.bJson, !many);
    session.protocol.SetSelectedSpeed(options.nBaud);
    // Commands with a single device use the first address. RunProgramMany sets each device's
    // address itself.
    if (!options.addresses.empty())
        session.protocol.SetDeviceAddress(options.addresses.front());
    session.protocol.SetPathText(options.strArgument);
    auto receive = [&session](const std::string& port, const uint8_t* bytes, size_t count) {
        session.protocol.OnBytesReceived(port, bytes, count);
    };
    // A lost port is passed to the protocol. The wait in RunProgram relies on this to end the
    // transfer.
    session.channel.SetLostCallback(
        [&session](const std::string&, const std::string& reason) { session.protocol.OnPortLost(reason); });
    if (!session.channel.OpenPort(options.strPort, receive, true, true, options.nBaud)) {
        std::fprintf(stderr, "Com port opening ERROR\n%s: %s\n%s\n", options.strPort.c_str(),
                     session.channel.OpenErrorText().c_str(),
                     kestova::OpenHint(session.channel.OpenError()));
        // A port that cannot be opened counts as bad usage and exits with 2.
        return EXIT_USAGE;
    }

    switch (options.nCommand) {
    case CLI_FIND:
        return RunFind(session, options, signalFd);
    case CLI_SEND:
        return RunSend(session, options, signalFd);
    case CLI_PROGRAM:
        if (many)
            return RunProgramMany(session, options, image, signalFd);
        return RunProgram(session, std::move(image), signalFd);
    }
    // Reached only for a command value other than the three handled above.
    return EXIT_FAILED;
}
