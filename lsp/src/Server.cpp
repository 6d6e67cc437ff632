/*
 * Runs the protocol state machine. Handle parses each message body and sorts it into a request or
 * a notification, and every answer or notification waits in m_output until TakeOutput hands the
 * batch over. Requests need initialize first and are refused after shutdown; a feature request
 * finds its open document, runs any pending check on it, then calls the matching Write function.
 * Edits are not checked at once: didChange sets a due time, Tick checks the documents whose time
 * has come, and NextDue says when that will be. Diagnostics are kept per target file and per
 * checking document, so a file included by several open documents shows the union of their
 * findings.
 */
#include "lsp/Server.h"

#include <algorithm>

#include "compiler/Cp1251.h"
#include "lsp/Features.h"
#include "lsp/Framing.h"

namespace lsp {

namespace {

// These prefixes are code page 1251 bytes, as the compiler's messages are; a message with neither
// prefix is never published.
constexpr std::string_view kErrorPrefix = "Ошибка"_cp1251;
constexpr std::string_view kWarningPrefix = "Предупреждение"_cp1251;

// The texts of a document the editor cannot hold.
constexpr std::string_view kTooLargeText = "Ошибка: текст длиннее 262144 символов, проверка не выполняется.";

const JsonValue& DocumentUri(const JsonValue& params) {
    return params["textDocument"]["uri"];
}

}  // namespace

const char* ServerVersion() {
    return BELVANE_LSP_VERSION;
}

// resultJson is inserted raw, so it must already be complete JSON text, such as "null" or a
// writer's output.
void Server::Respond(const JsonValue& id, std::string_view resultJson) {
    JsonWriter out;
    out.BeginObject().Key("jsonrpc").String("2.0").Key("id").Value(id).Key("result").Raw(resultJson).EndObject();
    m_output.push_back(out.Take());
}

void Server::RespondError(const JsonValue& id, int code, std::string_view message) {
    JsonWriter out;
    out.BeginObject().Key("jsonrpc").String("2.0").Key("id").Value(id);
    out.Key("error").BeginObject().Key("code").Integer(code).Key("message").String(message).EndObject();
    out.EndObject();
    m_output.push_back(out.Take());
}

void Server::Notify(std::string_view method, std::string_view paramsJson) {
    JsonWriter out;
    out.BeginObject().Key("jsonrpc").String("2.0").Key("method").String(method).Key("params").Raw(paramsJson);
    out.EndObject();
    m_output.push_back(out.Take());
}

std::vector<std::string> Server::TakeOutput() {
    std::vector<std::string> output;
    output.swap(m_output);
    return output;
}

// A framing problem has no request behind it, so the error goes out with a default JsonValue as
// its id.
void Server::HandleBroken(std::string_view problem) {
    RespondError(JsonValue(), ERROR_PARSE, problem);
}

void Server::Handle(std::string_view body, Clock::time_point now) {
    JsonValue message;
    if (!ParseJson(body, message)) {
        RespondError(JsonValue(), ERROR_PARSE, "invalid JSON");
        return;
    }
    const JsonValue& id = message["id"];
    const bool hasId = message.Has("id");
    // Only a string or an integer id can be echoed back; any other id type makes the message
    // invalid.
    const bool idUsable = id.IsString() || id.IsInteger();
    const JsonValue& method = message["method"];
    // params may be absent (null), an object or an array; anything else, such as a number, makes
    // the request invalid.
    if (!message.IsObject() || (hasId && !idUsable) || !method.IsString() ||
        (!message["params"].IsNull() && !message["params"].IsObject() && !message["params"].IsArray())) {
        // A response from the client (id without method) needs no answer: the server asks nothing.
        if (message.IsObject() && hasId && !message.Has("method") &&
            (message.Has("result") || message.Has("error"))) {
            return;
        }
        // An unusable id is replaced by a default value rather than echoed.
        RespondError(idUsable ? id : JsonValue(), ERROR_INVALID_REQUEST, "invalid request");
        return;
    }
    // Whether an id is present, not its value, decides between a request, which must be answered,
    // and a notification, which never is.
    if (hasId) {
        HandleRequest(id, method.String(), message["params"]);
    } else {
        HandleNotification(method.String(), message["params"], now);
    }
}

// The checks run in a fixed order: initialize, then initialized, then shutdown, then the method,
// the uri, the open document and its size. For example, an unknown method sent after shutdown gets
// "shut down", not "method not found".
void Server::HandleRequest(const JsonValue& id, const std::string& method, const JsonValue& params) {
    if (method == "initialize") {
        if (m_bInitialized) {
            RespondError(id, ERROR_INVALID_REQUEST, "already initialized");
        } else {
            Initialize(id, params);
        }
        return;
    }
    if (!m_bInitialized) {
        RespondError(id, ERROR_SERVER_NOT_INITIALIZED, "not initialized");
        return;
    }
    if (m_bShutdown) {
        RespondError(id, ERROR_INVALID_REQUEST, "shut down");
        return;
    }
    if (method == "shutdown") {
        m_bShutdown = true;
        Respond(id, "null");
        return;
    }
    using Feature = bool (*)(Workspace&, Document&, const JsonValue&, JsonWriter&);
    // Every feature shares one signature; documentSymbol and semanticTokens need no params, so
    // their lambdas drop them. The table is built once, on the first request that reaches here.
    static const std::map<std::string, Feature, std::less<>> kFeatures = {
        {"textDocument/hover", WriteHover},
        {"textDocument/definition", WriteDefinition},
        {"textDocument/references", WriteReferences},
        {"textDocument/completion", WriteCompletion},
        {"textDocument/documentSymbol",
         [](Workspace& w, Document& d, const JsonValue&, JsonWriter& out) { return WriteDocumentSymbols(w, d, out); }},
        {"textDocument/semanticTokens/full",
         [](Workspace& w, Document& d, const JsonValue&, JsonWriter& out) { return WriteSemanticTokens(w, d, out); }},
    };
    const auto feature = kFeatures.find(method);
    if (feature == kFeatures.end()) {
        RespondError(id, ERROR_METHOD_NOT_FOUND, "unknown method " + method);
        return;
    }
    if (!DocumentUri(params).IsString()) {
        RespondError(id, ERROR_INVALID_PARAMS, "textDocument.uri missing");
        return;
    }
    Document* document = m_workspace.Find(DocumentUri(params).String());
    if (!document) {
        RespondError(id, ERROR_INVALID_PARAMS, "document not open");
        return;
    }
    // A document too large to check gets no feature answers; its only diagnostic is the too-large
    // error.
    if (document->bTooLarge) {
        RespondError(id, ERROR_REQUEST_FAILED, "document longer than 262144 characters");
        return;
    }
    // A pending check runs before the answer, so the feature works on tags matching the client's
    // current text, and the diagnostics go out before the response.
    if (document->bCheckPending) {
        // The answer is about the text as it is now; its diagnostics go out with it.
        CheckAndPublish(*document);
    }
    JsonWriter result;
    // A feature returns false when its params, such as the position, cannot be read; any other
    // outcome, including "nothing here", is a normal result.
    if (!feature->second(m_workspace, *document, params, result)) {
        RespondError(id, ERROR_INVALID_PARAMS, "invalid parameters");
        return;
    }
    Respond(id, result.Text());
}

void Server::Initialize(const JsonValue& id, const JsonValue& params) {
    // UTF-8 when the client offers it, else the default UTF-16.
    PositionEncoding encoding = ENCODING_UTF16;
    // Any "utf-8" among the offered encodings selects it, whatever its place in the list.
    for (const JsonValue& offered : params["capabilities"]["general"]["positionEncodings"].Items()) {
        if (offered.IsString() && offered.String() == "utf-8") {
            encoding = ENCODING_UTF8;
        }
    }
    // The encoding is set here because no document can open before initialize; every later
    // position is counted in it.
    m_workspace.SetEncoding(encoding);
    m_bInitialized = true;

    JsonWriter out;
    out.BeginObject().Key("capabilities").BeginObject();
    out.Key("positionEncoding").String(encoding == ENCODING_UTF8 ? "utf-8" : "utf-16");
    out.Key("textDocumentSync").BeginObject();
    // A change value of 2 is incremental sync: didChange carries edited ranges, which DidChange
    // applies one by one.
    out.Key("openClose").Bool(true).Key("change").Integer(2);
    // Saves carry no text; didSave only triggers a recheck of every document.
    out.Key("save").BeginObject().Key("includeText").Bool(false).EndObject();
    out.EndObject();
    out.Key("hoverProvider").Bool(true);
    out.Key("definitionProvider").Bool(true);
    out.Key("referencesProvider").Bool(true);
    out.Key("documentSymbolProvider").Bool(true);
    out.Key("completionProvider").BeginObject();
    out.Key("triggerCharacters").BeginArray().String("#").EndArray();
    out.Key("resolveProvider").Bool(false).EndObject();
    out.Key("semanticTokensProvider").BeginObject();
    out.Key("legend").BeginObject().Key("tokenTypes").BeginArray();
    // The legend lists token types up to the null that ends SemanticTokenTypes, so each index
    // matches the type number WriteSemanticTokens emits.
    for (const char* const* type = SemanticTokenTypes(); *type; ++type) {
        out.String(*type);
    }
    out.EndArray().Key("tokenModifiers").BeginArray().EndArray().EndObject();
    out.Key("full").Bool(true).EndObject();
    out.EndObject();
    out.Key("serverInfo").BeginObject().Key("name").String("belvane-lsp").Key("version").String(ServerVersion());
    out.EndObject().EndObject();
    Respond(id, out.Text());
}

void Server::HandleNotification(const std::string& method, const JsonValue& params, Clock::time_point now) {
    // exit is honoured in any state, even before initialize; every other notification is dropped
    // before initialize and after shutdown.
    if (method == "exit") {
        m_bExited = true;
        return;
    }
    if (!m_bInitialized || m_bShutdown) {
        return;
    }
    if (method == "textDocument/didOpen") {
        DidOpen(params);
    } else if (method == "textDocument/didChange") {
        DidChange(params, now);
    } else if (method == "textDocument/didClose") {
        DidClose(params);
    } else if (method == "textDocument/didSave" || method == "workspace/didChangeWatchedFiles") {
        // Files on disk may have changed under the documents that include them.
        RecheckAll();
    }
}

void Server::DidOpen(const JsonValue& params) {
    const JsonValue& item = params["textDocument"];
    if (!item["uri"].IsString() || !item["text"].IsString()) {
        return;
    }
    // A missing or non-integer version counts as 0.
    Document& document = m_workspace.Open(item["uri"].String(), item["text"].String(),
                                          item["version"].IsInteger() ? item["version"].Integer() : 0);
    CheckAndPublish(document);
    // Documents that include this one now read it as the client holds it.
    for (const auto& [uri, other] : m_workspace.Documents()) {
        // Documents whose last compile read this file get the default time point as their due
        // time, so the next Tick checks them; a document already pending keeps its due time.
        if (other.get() != &document && !other->bCheckPending &&
            std::find(other->check.arrCompiledFiles.begin(), other->check.arrCompiledFiles.end(),
                      document.strPath) != other->check.arrCompiledFiles.end()) {
            other->bCheckPending = true;
            other->due = Clock::time_point();
        }
    }
}

void Server::DidChange(const JsonValue& params, Clock::time_point now) {
    Document* document = DocumentUri(params).IsString() ? m_workspace.Find(DocumentUri(params).String()) : nullptr;
    if (!document) {
        return;
    }
    // Changes apply in order to the text as the client holds it, each one seeing the result of the
    // one before.
    std::string text = document->strClientText;
    for (const JsonValue& change : params["contentChanges"].Items()) {
        if (!change["text"].IsString()) {
            continue;
        }
        Range range;
        // A change without a range replaces the whole text; one with an unreadable range or a
        // failing edit is skipped, and the rest still apply.
        if (!change.Has("range")) {
            text = change["text"].String();
        } else if (!ReadRange(change["range"], range) ||
                   !ApplyEdit(text, range, change["text"].String(), m_workspace.Encoding())) {
            continue;
        }
        // Truncation runs after each change, so later edits work on the shortened text.
        if (text.size() > LSP_MAX_MESSAGE_BYTES) {
            // Far past what the editor holds: keep no more of it.
            text.resize(LSP_MAX_MESSAGE_BYTES);
        }
    }
    if (params["textDocument"]["version"].IsInteger()) {
        document->nVersion = params["textDocument"]["version"].Integer();
    }
    m_workspace.SetText(*document, std::move(text));
    // The check waits LSP_CHECK_DELAY after the latest edit, so each keystroke pushes it later and
    // fast typing is checked only once.
    document->due = now + LSP_CHECK_DELAY;
    // Documents that include this one see the change too.
    for (const auto& [uri, other] : m_workspace.Documents()) {
        // Includers share the edited document's due time, even if they were already pending; a
        // document with an empty path never matches.
        if (other.get() != document && !document->strPath.empty() &&
            std::find(other->check.arrCompiledFiles.begin(), other->check.arrCompiledFiles.end(),
                      document->strPath) != other->check.arrCompiledFiles.end()) {
            other->bCheckPending = true;
            other->due = document->due;
        }
    }
}

void Server::DidClose(const JsonValue& params) {
    if (!DocumentUri(params).IsString()) {
        return;
    }
    const std::string uri = DocumentUri(params).String();
    if (!m_workspace.Find(uri)) {
        return;
    }
    // The path is copied before Close, and the document is not touched after it.
    const std::string path = m_workspace.Find(uri)->strPath;
    m_workspace.Close(uri);
    // Publishing an empty map drops every diagnostic this document's checks placed on any file,
    // and republishes each of those files.
    Publish(uri, {});
    // Documents that include the file read it from disk again.
    for (const auto& [other, document] : m_workspace.Documents()) {
        const auto& files = document->check.arrCompiledFiles;
        if (!path.empty() && std::find(files.begin(), files.end(), path) != files.end()) {
            document->bCheckPending = true;
            document->due = Clock::time_point();
        }
    }
}

void Server::RecheckAll() {
    m_workspace.ForgetFiles();
    for (const auto& [uri, document] : m_workspace.Documents()) {
        document->bCheckPending = true;
        document->due = Clock::time_point();
    }
}

// Returns the earliest due time among pending documents, or nothing when none is pending.
std::optional<Clock::time_point> Server::NextDue() const {
    std::optional<Clock::time_point> next;
    for (const auto& [uri, document] : m_workspace.Documents()) {
        if (document->bCheckPending && (!next || document->due < *next)) {
            next = document->due;
        }
    }
    return next;
}

void Server::Tick(Clock::time_point now) {
    // All due documents are collected before any of them is checked.
    std::vector<Document*> due;
    for (const auto& [uri, document] : m_workspace.Documents()) {
        if (document->bCheckPending && document->due <= now) {
            due.push_back(document.get());
        }
    }
    for (Document* document : due) {
        CheckAndPublish(*document);
    }
}

void Server::CheckAndPublish(Document& document) {
    std::map<std::string, std::vector<Diagnostic>> byTarget;
    // The document's own uri is always a target, even with no findings, so an empty list replaces
    // its old diagnostics.
    byTarget[document.strUri];
    if (document.bTooLarge) {
        document.bCheckPending = false;
        // The too-large check ends the pending state without compiling; severity 1 is an LSP
        // error.
        byTarget[document.strUri].push_back({Range{}, 1, std::string(kTooLargeText)});
        Publish(document.strUri, std::move(byTarget));
        return;
    }
    m_workspace.EnsureChecked(document);
    for (const CompilerMessage& message : document.check.messages) {
        const std::string_view text = message.strText;
        // "Ошибка…" gives 1 (error), "Предупреждение…" gives 2 (warning); any other message is
        // skipped.
        const int severity = text.starts_with(kErrorPrefix) ? 1 : text.starts_with(kWarningPrefix) ? 2 : 0;
        if (severity == 0) {
            continue;
        }
        // A message with no file, or with the document's own path, belongs to the document; any
        // other goes to the included file's uri, and gets a range only if the workspace has a map
        // for that file.
        const bool own = message.strFile.empty() || message.strFile == document.strPath;
        const std::string target = own ? document.strUri : m_workspace.UriOf(message.strFile);
        const TextMap* map = own ? &document.map : m_workspace.MapOf(message.strFile);
        Range range;
        // A negative start or an end before the start leaves the default range.
        if (map && message.nStart >= 0 && message.nEnd >= message.nStart) {
            range = map->ToRange(message.nStart, message.nEnd);
        }
        byTarget[target].push_back({range, severity, Cp1251ToUtf8(text)});
    }
    Publish(document.strUri, std::move(byTarget));
}

// m_diagnostics maps target, then source, to findings, and m_targets maps each source to its
// targets. If a check once flagged a.ev and b.ev but now only a.ev, this source's entry is erased
// from b.ev, and both files are sent again.
void Server::Publish(const std::string& sourceUri, std::map<std::string, std::vector<Diagnostic>> byTarget) {
    // The old target set is copied, so targets the source no longer reports are still resent, now
    // without its findings.
    std::set<std::string> touched = m_targets[sourceUri];
    std::set<std::string> targets;
    for (auto& [target, diagnostics] : byTarget) {
        m_diagnostics[target][sourceUri] = std::move(diagnostics);
        targets.insert(target);
        touched.insert(target);
    }
    for (const std::string& old : m_targets[sourceUri]) {
        if (!targets.contains(old)) {
            m_diagnostics[old].erase(sourceUri);
        }
    }
    if (targets.empty()) {
        m_targets.erase(sourceUri);
    } else {
        m_targets[sourceUri] = std::move(targets);
    }
    for (const std::string& target : touched) {
        SendDiagnostics(target);
    }
}

void Server::SendDiagnostics(const std::string& targetUri) {
    // What every document's check found about the file, each finding once.
    const auto& bySource = m_diagnostics[targetUri];
    std::vector<Diagnostic> all;
    for (const auto& [source, diagnostics] : bySource) {
        all.insert(all.end(), diagnostics.begin(), diagnostics.end());
    }
    // A single source needs no merging; with several, sorting and unique drop a finding that two
    // includers of the same file both report.
    if (bySource.size() > 1) {
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
    }
    // The erase ends the life of bySource; only the collected copy in all is read after it.
    if (m_diagnostics[targetUri].empty()) {
        m_diagnostics.erase(targetUri);
    }
    JsonWriter out;
    out.BeginObject().Key("uri").String(targetUri).Key("diagnostics").BeginArray();
    for (const Diagnostic& diagnostic : all) {
        out.BeginObject();
        out.Key("range");
        WriteRange(out, diagnostic.range);
        out.Key("severity").Integer(diagnostic.nSeverity);
        out.Key("source").String("belvane");
        out.Key("message").String(diagnostic.strMessage);
        out.EndObject();
    }
    out.EndArray().EndObject();
    Notify("textDocument/publishDiagnostics", out.Text());
}

}  // namespace lsp
