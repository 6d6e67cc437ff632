/*
 * Starts the server program as a child and talks to it over its standard input and output using
 * Content-Length framing. It also builds the JSON the tests send. Bytes read from the child pile
 * up in m_buffer across calls, so one read may serve several Receive calls. CloseInput ends the
 * child's input, WaitForExit reaps it, and the destructor kills and reaps any child not yet
 * reaped.
 */
#include "LspClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace test {

LspClient::LspClient(const std::string& program) {
    int in[2];
    int out[2];
    // O_CLOEXEC keeps the pipes' original ends out of the exec'd program, and dup2's copies on
    // standard input and output do not carry the flag. Without it the child would hold the write
    // end of its own input, and CloseInput could never end that input.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        std::abort();
    }
    m_pid = fork();
    if (m_pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec failed.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    // A write to a server that has exited then fails instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
}

LspClient::~LspClient() {
    CloseInput();
    // m_pid is -1 once WaitForExit has reaped the child.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    close(m_out);
}

// Stops quietly on a write error, or after CloseInput has closed m_in.
void LspClient::SendRaw(std::string_view bytes) {
    while (!bytes.empty() && m_in >= 0) {
        const ssize_t n = write(m_in, bytes.data(), bytes.size());
        if (n <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void LspClient::Send(std::string_view json) {
    SendRaw("Content-Length: " + std::to_string(json.size()) + "\r\n\r\n");
    SendRaw(json);
}

// A frame needs the buffer to start with the Content-Length header and contain a blank line. For
// Content-Length: 2, then CR LF CR LF and {}, the header ends at 17, so the frame needs 17 + 4 + 2
// = 23 bytes. Bytes after the frame stay buffered for the next call.
std::optional<std::string> LspClient::Receive(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const size_t header = m_buffer.find("\r\n\r\n");
        if (header != std::string::npos && m_buffer.starts_with("Content-Length: ")) {
            const size_t length = std::stoul(m_buffer.substr(16, header - 16));
            if (m_buffer.size() >= header + 4 + length) {
                std::string body = m_buffer.substr(header + 4, length);
                m_buffer.erase(0, header + 4 + length);
                return body;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fd{m_out, POLLIN, 0};
        // Gives up once the limit has passed, when poll times out or fails, or below, at end of
        // output.
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char chunk[65536];
        const ssize_t n = read(m_out, chunk, sizeof chunk);
        if (n <= 0) {
            return std::nullopt;
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::optional<std::string> LspClient::ReceiveWith(std::string_view needle, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // All messages share one deadline. A zero limit still returns a frame already buffered,
        // since Receive checks the buffer before the clock.
        std::optional<std::string> body = Receive(std::max(left, 0ms));
        if (!body || body->find(needle) != std::string::npos) {
            return body;
        }
    }
}

void LspClient::CloseInput() {
    if (m_in >= 0) {
        close(m_in);
        m_in = -1;
    }
}

// Polls every 5 ms, and a child ended by a signal also gives -1. On a timeout m_pid stays set, so
// the destructor kills the child.
int LspClient::WaitForExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(5000);
    }
    return -1;
}

// Escapes only quotes, backslashes, LF, CR and tab; every other byte, UTF-8 included, is copied as
// it is.
std::string Quote(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// With utf8Positions, UTF-8 is offered first; otherwise no encodings are offered, which leaves the
// protocol's default of UTF-16.
std::string Initialize(int id, bool utf8Positions) {
    const std::string capabilities =
        utf8Positions ? R"({"general":{"positionEncodings":["utf-8","utf-16"]}})" : "{}";
    return Request(id, "initialize", R"({"processId":null,"rootUri":null,"capabilities":)" + capabilities + "}");
}

// params is spliced in as raw JSON and must already be valid.
std::string Request(int id, std::string_view method, std::string_view params) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":)" + Quote(method) +
           R"(,"params":)" + std::string(params) + "}";
}

std::string Notification(std::string_view method, std::string_view params) {
    return R"({"jsonrpc":"2.0","method":)" + Quote(method) + R"(,"params":)" + std::string(params) + "}";
}

std::string DidOpen(std::string_view uri, std::string_view utf8Text, int version) {
    return Notification("textDocument/didOpen", R"({"textDocument":{"uri":)" + Quote(uri) +
                                                    R"(,"languageId":"belvane","version":)" +
                                                    std::to_string(version) + R"(,"text":)" + Quote(utf8Text) + "}}");
}

// Parameters for a request at one position, such as hover or definition.
std::string AtPosition(std::string_view uri, int line, int character) {
    return R"({"textDocument":{"uri":)" + Quote(uri) + R"(},"position":{"line":)" + std::to_string(line) +
           R"(,"character":)" + std::to_string(character) + "}}";
}

}  // namespace test
