#pragma once
// The tests' side of the protocol: the real belvane-lsp over real pipes.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace test {

using namespace std::chrono_literals;

class LspClient {
public:
    explicit LspClient(const std::string& program);
    ~LspClient();
    LspClient(const LspClient&) = delete;
    LspClient& operator=(const LspClient&) = delete;

    void SendRaw(std::string_view bytes);
    // Frames and sends one JSON body.
    void Send(std::string_view json);
    // The next message body, or nothing when none came within limit.
    std::optional<std::string> Receive(std::chrono::milliseconds limit = 5s);
    // Skips messages until one containing needle; nothing when none came within limit.
    std::optional<std::string> ReceiveWith(std::string_view needle, std::chrono::milliseconds limit = 5s);
    void CloseInput();
    // The exit code; -1 when the program did not end within limit (it is then killed).
    int WaitForExit(std::chrono::milliseconds limit = 5s);

private:
    pid_t m_pid = -1;
    int m_in = -1;   // the program's standard input
    int m_out = -1;  // its standard output
    std::string m_buffer;
};

// JSON for the usual messages.
std::string Quote(std::string_view utf8);
std::string Initialize(int id, bool utf8Positions = false);
std::string Request(int id, std::string_view method, std::string_view params);
std::string Notification(std::string_view method, std::string_view params);
std::string DidOpen(std::string_view uri, std::string_view utf8Text, int version = 0);
std::string AtPosition(std::string_view uri, int line, int character);

}  // namespace test
