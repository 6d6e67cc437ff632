#pragma once
// The language server's state machine: messages in, messages out, with a clock
// for the checks that wait for the typing to pause. No input or output of its own.

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/Json.h"
#include "lsp/Workspace.h"

namespace lsp {

// How long a check waits after the last change of a document.
inline constexpr std::chrono::milliseconds LSP_CHECK_DELAY{300};

// JSON-RPC and protocol error codes.
enum ErrorCode {
    ERROR_PARSE = -32700,
    ERROR_INVALID_REQUEST = -32600,
    ERROR_METHOD_NOT_FOUND = -32601,
    ERROR_INVALID_PARAMS = -32602,
    ERROR_SERVER_NOT_INITIALIZED = -32002,
    ERROR_REQUEST_FAILED = -32803,
};

// The version that --version and the initialize answer give.
const char* ServerVersion();

// One diagnostic as published.
struct Diagnostic {
    Range range;
    int nSeverity = 1;  // 1 error, 2 warning
    std::string strMessage;  // UTF-8
    auto operator<=>(const Diagnostic&) const = default;
};

class Server {
public:
    // Handles one message body that arrived at now.
    void Handle(std::string_view body, Clock::time_point now);
    // Reports a message that could not be read from the stream.
    void HandleBroken(std::string_view problem);
    // Runs the checks that are due at now.
    void Tick(Clock::time_point now);
    // When the next check is due, if one waits.
    std::optional<Clock::time_point> NextDue() const;

    // Message bodies to send, in order.
    std::vector<std::string> TakeOutput();

    bool Exited() const { return m_bExited; }
    // 0 after shutdown and exit, 1 after an exit without shutdown.
    int ExitCode() const { return m_bShutdown ? 0 : 1; }
    bool ShutDown() const { return m_bShutdown; }

    Workspace& GetWorkspace() { return m_workspace; }

private:
    void HandleRequest(const JsonValue& id, const std::string& method, const JsonValue& params);
    void HandleNotification(const std::string& method, const JsonValue& params, Clock::time_point now);
    void Initialize(const JsonValue& id, const JsonValue& params);
    void DidOpen(const JsonValue& params);
    void DidChange(const JsonValue& params, Clock::time_point now);
    void DidClose(const JsonValue& params);
    void RecheckAll();

    // Checks a document and publishes what its check found, for it and its included files.
    void CheckAndPublish(Document& document);
    void Publish(const std::string& sourceUri, std::map<std::string, std::vector<Diagnostic>> byTarget);
    void SendDiagnostics(const std::string& targetUri);

    void Respond(const JsonValue& id, std::string_view resultJson);
    void RespondError(const JsonValue& id, int code, std::string_view message);
    void Notify(std::string_view method, std::string_view paramsJson);

    Workspace m_workspace;
    std::vector<std::string> m_output;
    bool m_bInitialized = false;
    bool m_bShutdown = false;
    bool m_bExited = false;
    // Diagnostics by the file they are about, then by the document whose check found them.
    std::map<std::string, std::map<std::string, std::vector<Diagnostic>>> m_diagnostics;
    // The files each document's last check published for.
    std::map<std::string, std::set<std::string>> m_targets;
};

}  // namespace lsp
