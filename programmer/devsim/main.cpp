// kestova-devsim: simulated devices behind a pty, for trying kestova without hardware.

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devsim/DeviceSimulator.h"

namespace {

// Lifetime used when --seconds is absent; it only sets how long main's poll waits for a signal,
// since options.lifetime stays zero.
constexpr int DEFAULT_SECONDS = 600;

void PrintUsage()
{
    std::fputs(
        "usage: kestova-devsim [--link PATH] [--output FILE] [--output-dir DIR] [--seconds N]\n"
        "                      [--device SETTINGS]...\n"
        "\n"
        "Opens a pty, prints its path (the port to open) and answers as the devices\n"
        "described by SETTINGS, one --device each (default: one device at address 1):\n"
        "  address=N,name=TEXT,block=N,speed=FLAG,capacity=BYTES,verify=MS,\n"
        "  accept=NAME/NAME,delay=MS,gap=MS,fault=MODE\n"
        "Fault modes: silent, stop-after:K, verify-error, close-error, unsupported,\n"
        "  block-failed:K, bad-frame, stray-stx, partial-frame, odd-status, stray-next,\n"
        "  short-status, block-error:K, early-done:K.\n"
        "--link makes PATH a symlink to the pty; --output receives the image (program\n"
        "name, zero byte, data) of every closed transfer; --output-dir keeps the last one\n"
        "of each device as DIR/device-ADDRESS.img; the simulator stops after\n"
        "--seconds (default 600) or on Ctrl-C.\n",
        stderr);
}

bool ParseSeconds(std::string_view text, int& seconds)
{
    // Only the whole text as a positive int is accepted: "10s" fails because end stops short, "0"
    // fails the sign test, and a value beyond int range gives result_out_of_range.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return ec == std::errc() && end == text.data() + text.size() && seconds > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    devsim::SimulatorOptions options;
    int seconds = DEFAULT_SECONDS;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // hasValue is tested after the help check, so "--help" works as the last argument, while
        // any other option given last without a value prints usage and exits with 2.
        bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 0;
        }
        if (!hasValue) {
            PrintUsage();
            return 2;
        }
        // The pre-increment consumes the value, so every option except --help takes exactly one
        // following argument.
        std::string_view value = argv[++i];
        std::string error;
        if (arg == "--link") {
            options.strLinkPath = value;
        } else if (arg == "--output") {
            options.strOutputPath = value;
        } else if (arg == "--output-dir") {
            struct stat info{};
            // argv[i] is the same text as value but null-terminated, which stat and printf need.
            if (stat(argv[i], &info) != 0 || !S_ISDIR(info.st_mode)) {
                std::fprintf(stderr, "kestova-devsim: --output-dir \"%s\" is no folder\n", argv[i]);
                return 2;
            }
            options.strOutputDir = value;
        } else if (arg == "--seconds") {
            if (!ParseSeconds(value, seconds)) {
                std::fprintf(stderr, "kestova-devsim: bad --seconds \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (arg == "--device") {
            // Each --device starts from the defaults, so keys left out of its settings keep their
            // default values.
            devsim::DeviceConfig device;
            if (!devsim::ParseDeviceSettings(value, device, error)) {
                std::fprintf(stderr, "kestova-devsim: %s\n", error.c_str());
                return 2;
            }
            options.devices.push_back(device);
        } else {
            PrintUsage();
            return 2;
        }
    }
    // With no --device the simulator still has one default device, at address 1.
    if (options.devices.empty())
        options.devices.emplace_back();
    // Flushing after each line lets a reader on a pipe see every closed transfer at once.
    options.report = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };

    // Signals are taken through a descriptor, so that Ctrl-C removes the link.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, s);
    // The mask is set before the simulator's thread exists, so that thread inherits it and the
    // three signals become readable on signalFd instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

    devsim::CDeviceSimulator simulator(options);
    std::string error;
    if (!simulator.Start(error)) {
        std::fprintf(stderr, "kestova-devsim: %s\n", error.c_str());
        return 1;
    }
    // This path is the first stdout line: the --link path if given, else the pty's slave name.
    std::printf("%s\n", simulator.PortPath().c_str());
    std::fflush(stdout);

    pollfd wait{signalFd, POLLIN, 0};
    // An interrupted poll restarts with the full timeout; the loop ends on a pending signal or on
    // the timeout, and the signal itself is never read.
    while (poll(&wait, 1, seconds * 1000) < 0 && errno == EINTR) {
    }
    // Stop joins the worker, removes the link and closes the descriptors before exit.
    simulator.Stop();
    return 0;
}
