/*
 * Runs the server over two file descriptors until its input ends or the server exits. Each round
 * polls the input until data comes or the server's next timer is due. It feeds what was read to
 * MessageReader, hands every complete or broken message to the Server and writes its replies after
 * each one. Then Tick runs due work and its output is written too. A read, write or poll failure
 * returns 1.
 */
#include "lsp/Transport.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "lsp/Framing.h"
#include "lsp/Server.h"

namespace lsp {

namespace {

// Resumes after partial writes and retries writes interrupted by a signal.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Frames and writes each queued reply, stopping at the first failed write.
bool Flush(Server& server, int out) {
    for (const std::string& body : server.TakeOutput()) {
        if (!WriteAll(out, FrameMessage(body))) {
            return false;
        }
    }
    return true;
}

}  // namespace

int RunServer(int in, int out) {
    // A client that goes away shows as a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    Server server;
    MessageReader reader;
    std::string body;
    std::string problem;
    char buffer[65536];
    for (;;) {
        int timeout = -1;
        if (const auto due = server.NextDue()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now()).count();
            // The cast truncates, so one millisecond is added to wake at or after the due time:
            // 2.7 ms left gives 3. With no timer pending the timeout stays -1.
            timeout = static_cast<int>(std::clamp<long long>(left + 1, 0, 60'000));
        }
        pollfd fd{in, POLLIN, 0};
        const int ready = poll(&fd, 1, timeout);
        if (ready < 0 && errno != EINTR) {
            return 1;
        }
        if (ready > 0) {
            const ssize_t n = read(in, buffer, sizeof buffer);
            if (n < 0 && errno != EINTR && errno != EAGAIN) {
                return 1;
            }
            if (n == 0) {
                return server.ExitCode();  // the client went away
            }
            if (n > 0) {
                reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
            }
            // One read can hold several messages or part of one, so every complete one is drained
            // before polling again.
            for (;;) {
                const MessageReader::Result result = reader.Next(body, problem);
                if (result == MessageReader::READ_NONE) {
                    break;
                }
                if (result == MessageReader::READ_ERROR) {
                    server.HandleBroken(problem);
                } else {
                    server.Handle(body, Clock::now());
                }
                if (!Flush(server, out)) {
                    return 1;
                }
                if (server.Exited()) {
                    return server.ExitCode();
                }
            }
        }
        server.Tick(Clock::now());
        if (!Flush(server, out)) {
            return 1;
        }
    }
}

}  // namespace lsp
