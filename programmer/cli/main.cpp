// kestova-cli: finds devices, programs a file into one, or sends it a text, over a
// serial port, with the log lines the kestova window shows.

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
#include "programmer/SerialChannel.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr auto LISTEN_TIME = std::chrono::seconds(1);

// The channel, the protocol over it and the output; the port is closed before the
// protocol goes.
struct Session {
    explicit Session(bool listDevices) : events(listDevices), protocol(channel, events) {}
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
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {finishedFd, POLLIN, 0}};
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = -1;
        if (timeoutMs >= 0) {
            auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            left = static_cast<int>(std::max<long long>(remaining.count(), 0));
        }
        int ready = poll(fds, finishedFd >= 0 ? 2 : 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return WAIT_TIMED_OUT;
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

int RunFind(Session& session, int signalFd)
{
    session.protocol.SendFind();
    if (Wait(signalFd, -1, static_cast<int>(std::chrono::milliseconds(LISTEN_TIME).count())) ==
        WAIT_INTERRUPTED)
        return Interrupted();
    if (session.events.DevicesFound() == 0) {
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
    if (Wait(signalFd, -1, static_cast<int>(std::chrono::milliseconds(LISTEN_TIME).count())) ==
        WAIT_INTERRUPTED)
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
    bool ok = outcome == kestova::OUTCOME_OK && !session.events.BlockFailed();
    return ok ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv)
{
    CliOptions options;
    std::string error;
    if (!ParseCliOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kestova-cli: %s\n\n%s", error.c_str(), CLI_USAGE);
        return EXIT_USAGE;
    }
    if (options.bHelp) {
        std::fputs(CLI_USAGE, stdout);
        return EXIT_OK;
    }

    std::vector<uint8_t> image;
    if (options.nCommand == CLI_PROGRAM) {
        std::string reason;
        switch (kestova::ReadProgramImage(options.strArgument, image, reason)) {
        case kestova::READ_OK:
            break;
        case kestova::READ_FAILED:
            std::printf("%s\n",
                        kestova::FormatLogLine("Can't open: " + options.strArgument).c_str());
            std::fprintf(stderr, "kestova-cli: %s: %s\n", options.strArgument.c_str(),
                         reason.c_str());
            return EXIT_FAILED;
        case kestova::READ_TOO_LONG:
            std::printf("%s\n", kestova::FormatLogLine("Error. File very long: " + options.strArgument +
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
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

    Session session(options.nCommand == CLI_FIND);
    session.protocol.SetSelectedSpeed(options.nBaud);
    session.protocol.SetDeviceAddress(options.nAddress);
    session.protocol.SetPathText(options.strArgument);
    auto receive = [&session](const std::string& port, const uint8_t* bytes, size_t count) {
        session.protocol.OnBytesReceived(port, bytes, count);
    };
    session.channel.SetLostCallback(
        [&session](const std::string&, const std::string& reason) { session.protocol.OnPortLost(reason); });
    if (!session.channel.OpenPort(options.strPort, receive, true, true, options.nBaud)) {
        std::fprintf(stderr, "Com port opening ERROR\n%s: %s\n%s\n", options.strPort.c_str(),
                     session.channel.OpenErrorText().c_str(),
                     kestova::OpenHint(session.channel.OpenError()));
        return EXIT_USAGE;
    }

    switch (options.nCommand) {
    case CLI_FIND:
        return RunFind(session, signalFd);
    case CLI_SEND:
        return RunSend(session, options, signalFd);
    case CLI_PROGRAM:
        return RunProgram(session, std::move(image), signalFd);
    }
    return EXIT_FAILED;
}
