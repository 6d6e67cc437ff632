// Conversations with the real belvane-lsp over real pipes: what goes in, what must come out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "LspClient.h"
#include "compiler/Cp1251.h"

namespace {

using test::AtPosition;
using test::DidOpen;
using test::Initialize;
using test::LspClient;
using test::Notification;
using test::Quote;
using test::Request;

// A temp folder with profiles in code page 1251, named with Cyrillic and a blank as users name them.
class ProfileFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the unique root. With no
    // folder no conversation can run, hence the abort. The profiles sit one level down, in a
    // folder named with Cyrillic letters and a space, so every URI the tests build needs percent
    // escapes.
    ProfileFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "belvane-lsp-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        m_root = pattern;
        m_path = m_root + "/мои профили";
        std::filesystem::create_directory(m_path);
    }
    ~ProfileFolder() {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_root, error);
    }
    // Writes UTF-8 test text as code page 1251 with CR LF line ends, as profiles are saved.
    void Write(const std::string& name, std::string_view utf8) const {
        std::string bytes;
        // Converts first, then puts a CR before every LF byte, so "A\nB" is stored as A, CR, LF,
        // B.
        for (const char c : Utf8ToCp1251(utf8)) {
            if (c == '\n') {
                bytes += '\r';
            }
            bytes += c;
        }
        std::ofstream(m_path + "/" + name, std::ios::binary) << bytes;
    }
    const std::string& Path() const { return m_path; }
    // The URI a client sends: escapes in lower case.
    std::string ClientUri(const std::string& name) const { return "file://" + m_root + "/%d0%bc%d0%be%d0%b8%20%d0%bf%d1%80%d0%be%d1%84%d0%b8%d0%bb%d0%b8/" + name; }
    // The URI the server makes of a path: escapes in upper case.
    std::string ServerUri(const std::string& name) const { return "file://" + m_root + "/%D0%BC%D0%BE%D0%B8%20%D0%BF%D1%80%D0%BE%D1%84%D0%B8%D0%BB%D0%B8/" + name; }

private:
    std::string m_root;
    std::string m_path;
};

// Builds the range object with its keys in a fixed order and no spaces. Expectations are matched
// as substrings of the server's JSON, so this text must match the server's output exactly.
std::string RangeJson(int line1, int char1, int line2, int char2) {
    return R"({"start":{"line":)" + std::to_string(line1) + R"(,"character":)" + std::to_string(char1) +
           R"(},"end":{"line":)" + std::to_string(line2) + R"(,"character":)" + std::to_string(char2) + "}}";
}

// Severity 1 is the LSP error level. Every expected diagnostic carries source belvane, and the
// message is passed through Quote.
std::string Diagnostic(int line1, int char1, int line2, int char2, std::string_view message, int severity = 1) {
    return R"({"range":)" + RangeJson(line1, char1, line2, char2) + R"(,"severity":)" + std::to_string(severity) +
           R"(,"source":"belvane","message":)" + Quote(message) + "}";
}

// Joins the diagnostics with commas, so an empty list gives "diagnostics":[], the notification
// that clears a document's diagnostics.
std::string Published(const std::string& uri, const std::vector<std::string>& diagnostics) {
    std::string list;
    for (const std::string& d : diagnostics) {
        list += (list.empty() ? "" : ",") + d;
    }
    return R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":)" + Quote(uri) +
           R"(,"diagnostics":[)" + list + "]}}";
}

// One step: what the client sends (a JSON body, or raw bytes), and a piece of each
// message that must come back, in order.
struct Step {
    // When this is empty and not raw, nothing is sent, and the step only reads further messages
    // caused by an earlier send.
    std::string strSend;
    // The nth string must be found in the nth message received after the send. An empty list reads
    // nothing, so it does not check that nothing came back.
    std::vector<std::string> arrExpect;
    // Sent without added framing, so the test controls the headers, as it must for malformed or
    // oversized messages.
    bool bRaw = false;
};

struct Conversation {
    const char* name;
    // Called once per run with that run's fresh folder, so a conversation can write files and
    // build URIs under it before any step is sent.
    std::function<std::vector<Step>(const ProfileFolder&)> steps;
    int nExitCode = -2;  // after the steps, the input is closed; -2: not checked
};

// Content-Length counts the bytes of the body; for Cyrillic UTF-8 that is more than the number of
// characters.
std::string Framed(std::string_view body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

const std::string kInitialized = Notification("initialized", "{}");
// Every conversation uses id 99 for shutdown, so this one answer text fits them all.
const std::string kShutdownAnswer = R"({"jsonrpc":"2.0","id":99,"result":null})";
const std::string kShutdown = Request(99, "shutdown", "null");
const std::string kExit = R"({"jsonrpc":"2.0","method":"exit"})";

// id is raw JSON text, so callers pass 1, null or a quoted string. The message is inserted without
// quoting.
std::string ErrorAnswer(const std::string& id, int code, std::string_view message) {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":)" + std::to_string(code) + R"(,"message":")" +
           std::string(message) + "\"}}";
}

const std::vector<Conversation>& Conversations() {
    // Built once, on the first call, as a function-local static. Each entry gives a name for the
    // failure trace, the steps, and the exit code expected once input is closed.
    static const std::vector<Conversation> conversations = {
        {"a request before initialize is refused",
         [](const ProfileFolder& f) {
             // Before initialize, even a request for a file never opened must be refused with
             // -32002.
             return std::vector<Step>{
                 {Request(1, "textDocument/hover", AtPosition(f.ClientUri("a.ev"), 0, 0)),
                  {ErrorAnswer("1", -32002, "not initialized")}},
             };
         }},
        {"broken messages get parse errors and the next one is answered",
         [](const ProfileFolder&) {
             // Each raw malformed message must get a parse error (-32700) with a null id, and the
             // shutdown answer at the end shows the stream is still read in step. The 70 nested
             // arrays are valid JSON syntax, so refusing them requires the server to limit nesting
             // to fewer than 70 levels. Input closes after shutdown without exit, and 0 is
             // expected.
             return std::vector<Step>{
                 {Initialize(1), {R"("id":1,"result":{"capabilities":{"positionEncoding":"utf-16")"}},
                 {Framed(R"({"jsonrpc":)"), {ErrorAnswer("null", -32700, "invalid JSON")}, true},
                 {"Content-Type: text/plain\r\n\r\n", {ErrorAnswer("null", -32700, "missing or invalid Content-Length")}, true},
                 {"Content-Length: 12x\r\n\r\n", {ErrorAnswer("null", -32700, "missing or invalid Content-Length")}, true},
                 {Framed(std::string(70, '[') + std::string(70, ']')), {ErrorAnswer("null", -32700, "invalid JSON")}, true},
                 {kShutdown, {kShutdownAnswer}},
             };
         },
         0},
        {"a message larger than 16 MiB is dropped unread",
         [](const ProfileFolder&) {
             // 17,000,000 bytes is above 16 MiB (16,777,216). The shutdown right after it must
             // still be answered, so the server has to skip the whole body and keep its framing.
             return std::vector<Step>{
                 {Initialize(1), {R"("id":1,"result")"}},
                 {"Content-Length: 17000000\r\n\r\n" + std::string(17'000'000, 'x'),
                  {ErrorAnswer("null", -32700, "message too large")}, true},
                 {kShutdown, {kShutdownAnswer}},
             };
         }},
        {"requests of the wrong shape",
         [](const ProfileFolder& f) {
             // After a second initialize is refused, an id that cannot be echoed (an object) comes
             // back as null, while the string id "s" is echoed. A negative line is refused as
             // invalid parameters. After shutdown, requests get -32600, and exit then ends the
             // server with 0.
             return std::vector<Step>{
                 {Initialize(1), {R"("id":1,"result")"}},
                 {Initialize(2), {ErrorAnswer("2", -32600, "already initialized")}},
                 {"[1,2]", {ErrorAnswer("null", -32600, "invalid request")}},
                 {R"({"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"})", {ErrorAnswer("null", -32600, "invalid request")}},
                 {R"({"jsonrpc":"2.0","id":"s","method":7})", {ErrorAnswer("\"s\"", -32600, "invalid request")}},
                 {Request(3, "textDocument/formatting", "{}"), {ErrorAnswer("3", -32601, "unknown method textDocument/formatting")}},
                 {Request(4, "textDocument/hover", "{}"), {ErrorAnswer("4", -32602, "textDocument.uri missing")}},
                 {Request(5, "textDocument/hover", AtPosition(f.ClientUri("none.ev"), 0, 0)),
                  {ErrorAnswer("5", -32602, "document not open")}},
                 {DidOpen(f.ClientUri("a.ev"), "A { 1 }"), {"publishDiagnostics"}},
                 {Request(6, "textDocument/hover", R"({"textDocument":{"uri":")" + f.ClientUri("a.ev") + R"("},"position":{"line":-1,"character":0}})"),
                  {ErrorAnswer("6", -32602, "invalid parameters")}},
                 // Unknown notifications and answers to nothing are ignored.
                 {Notification("$/unknownThing", "{}"), {}},
                 {R"({"jsonrpc":"2.0","id":77,"result":{}})", {}},
                 {kShutdown, {kShutdownAnswer}},
                 {Request(7, "textDocument/hover", AtPosition(f.ClientUri("a.ev"), 0, 0)), {ErrorAnswer("7", -32600, "shut down")}},
                 {kExit, {}},
             };
         },
         0},
        {"exit without shutdown ends with 1",
         [](const ProfileFolder&) {
             // There is no shutdown before exit, so the expected exit code is 1.
             return std::vector<Step>{{Initialize(1), {R"("id":1,"result")"}}, {kExit, {}}};
         },
         1},
        {"a client that goes away ends the server",
         [](const ProfileFolder&) { return std::vector<Step>{{Initialize(1), {R"("id":1,"result")"}}}; },
         1},
        {"diagnostics with exact ranges in Cyrillic and beyond, cleared when fixed",
         [](const ProfileFolder& f) {
             const std::string uri = f.ClientUri("профиль.ev");
             return std::vector<Step>{
                 {Initialize(1), {R"("id":1,"result")"}},
                 {kInitialized, {}},
                 // U+1F600 takes two UTF-16 units; the ';' after it is at 10.
                 {DidOpen(uri, "ГРОМКОСТЬ { 5 }\n/* Я😀 */ ; ГРОМКОСТЬ"),
                  {Published(uri, {Diagnostic(1, 10, 1, 11, "Ошибка: неизвестный символ")})}},
                 {Notification("textDocument/didChange", R"({"textDocument":{"uri":")" + uri +
                                                             R"(","version":1},"contentChanges":[{"range":)" +
                                                             RangeJson(1, 10, 1, 11) + R"(,"text":""}]})"),
                  {Published(uri, {})}},
                 {Notification("textDocument/didChange", R"({"textDocument":{"uri":")" + uri +
                                                             R"(","version":2},"contentChanges":[{"text":"ГРОМКОСТЬ { 5 }\r\nПРОЧЕЕ"}]})"),
                  {Published(uri, {Diagnostic(1, 0, 1, 6, "Ошибка: 'ПРОЧЕЕ': макрос или ссылка не определена.")})}},
                 {Notification("textDocument/didClose", R"({"textDocument":{"uri":")" + uri + R"("}})"), {Published(uri, {})}},
             };
         }},
        {"UTF-8 positions when the client offers them",
         [](const ProfileFolder& f) {
             const std::string uri = f.ClientUri("u.ev");
             return std::vector<Step>{
                 {Initialize(1, true), {R"("positionEncoding":"utf-8")"}},
                 {DidOpen(uri, "/* Я😀 */ ;"), {Published(uri, {Diagnostic(0, 13, 0, 14, "Ошибка: неизвестный символ")})}},
                 {Notification("textDocument/didChange", R"({"textDocument":{"uri":")" + uri +
                                                             R"(","version":1},"contentChanges":[{"range":)" +
                                                             RangeJson(0, 3, 0, 9) + R"(,"text":"ЖЖ"}]})"),
                  {Published(uri, {Diagnostic(0, 11, 0, 12, "Ошибка: неизвестный символ")})}},
             };
         }},
        {"a document longer than the editor holds is refused",
         [](const ProfileFolder& f) {
             // The text is 7 + 1 + 2 + 262,135 = 262,145 characters, one over 262,144. So the
             // server publishes a single diagnostic at 0:0 and refuses hover with -32803. Deleting
             // one x, at 1:2 to 1:3, leaves exactly 262,144 characters, which are checked and have
             // no errors.
             const std::string uri = f.ClientUri("big.ev");
             return std::vector<Step>{
                 {Initialize(1), {R"("id":1,"result")"}},
                 {DidOpen(uri, "A { 1 }\n//" + std::string(262'135, 'x')),
                  {Published(uri, {Diagnostic(0, 0, 0, 0, "Ошибка: текст длиннее 262144 символов, проверка не выполняется.")})}},
                 {Request(2, "textDocument/hover", AtPosition(uri, 0, 0)),
                  {ErrorAnswer("2", -32803, "document longer than 262144 characters")}},
                 {Notification("textDocument/didChange", R"({"textDocument":{"uri":")" + uri +
                                                             R"(","version":1},"contentChanges":[{"range":)" +
                                                             RangeJson(1, 2, 1, 3) + R"(,"text":""}]})"),
                  {Published(uri, {})}},
             };
         }},
        {"an included file's errors go to its own URI",
         [](const ProfileFolder& f) {
             // The included file's ';' is at 1:5. Its diagnostics go out under the server's
             // upper-case escaped URI, while those of the opened copy go under the client's
             // lower-case form. The step that sends nothing reads the re-check of the included
             // file and of dev.ev. After close, the error in the disk copy comes back under the
             // server URI.
             f.Write("звуки.ev", "ЗВУК { 1 }\nЗВУК ;");
             const std::string uri = f.ClientUri("dev.ev");
             return std::vector<Step>{
                 {Initialize(1), {R"("id":1,"result")"}},
                 {DidOpen(uri, "#F \"звуки.ev\""),
                  {Published(f.ServerUri("%D0%B7%D0%B2%D1%83%D0%BA%D0%B8.ev"),
                             {Diagnostic(1, 5, 1, 6, "Ошибка: неизвестный символ")}),
                   Published(uri, {})}},
                 // Opened, the included file is read as the client holds it.
                 {DidOpen(f.ClientUri("%d0%b7%d0%b2%d1%83%d0%ba%d0%b8.ev"), "ЗВУК { 1 }\nЗВУК"),
                  {Published(f.ClientUri("%d0%b7%d0%b2%d1%83%d0%ba%d0%b8.ev"), {})}},
                 {"", {Published(f.ServerUri("%D0%B7%D0%B2%D1%83%D0%BA%D0%B8.ev"), {}), Published(uri, {})}},
                 // Closed, it is read from disk again.
                 {Notification("textDocument/didClose", R"({"textDocument":{"uri":")" + f.ClientUri("%d0%b7%d0%b2%d1%83%d0%ba%d0%b8.ev") + R"("}})"),
                  {Published(f.ClientUri("%d0%b7%d0%b2%d1%83%d0%ba%d0%b8.ev"), {}),
                   Published(f.ServerUri("%D0%B7%D0%B2%D1%83%D0%BA%D0%B8.ev"),
                             {Diagnostic(1, 5, 1, 6, "Ошибка: неизвестный символ")}),
                   Published(uri, {})}},
             };
         }},
        {"hover, definition and references",
         [](const ProfileFolder& f) {
             f.Write("a.ev", "/*! из a */ ##G \"звук\"\nЗВОНОК { 7 }");
             const std::string uri = f.ClientUri("dev.ev");
             const std::string text =
                 "/*! Громкость <b>звонка</b> *важно* [x](javascript:y) */\n"
                 "ГРОМКОСТЬ { 5 }\n#F \"a.ev\"\n##V 2\n#S 0 ГРОМКОСТЬ ЗВОНОК метка #.\nметка: ГРОМКОСТЬ";
             // The first hover expects the doc comment's markup characters escaped with
             // backslashes (doubled here, because the match is against JSON text), so they reach
             // the client as literal text. Definition at 2:5 falls on the name inside #F "a.ev"
             // and leads to the start of a.ev.
             return std::vector<Step>{
                 {Initialize(1), {R"("id":1,"result")"}},
                 {DidOpen(uri, text), {Published(uri, {})}},
                 {Request(2, "textDocument/hover", AtPosition(uri, 4, 6)),
                  {R"({"jsonrpc":"2.0","id":2,"result":{"contents":{"kind":"markdown","value":"Макрос **ГРОМКОСТЬ**\n\n Громкость \\<b\\>звонка\\<\\/b\\> \\*важно\\* \\[x\\]\\(javascript\\:y\\) \n\nОпределён в файле: [dev\\.ev]()" +
                   f.ServerUri("dev.ev") + R"() (текущий файл)\n\nОпределение макроса:\n```\n{ 5 }\n```"},"range":)" +
                   RangeJson(4, 5, 4, 14) + "}}"}},
                 {Request(3, "textDocument/hover", AtPosition(uri, 4, 16)), {"Макрос **ЗВОНОК**\\n\\nОпределён в файле: [a\\\\.ev]("}},
                 {Request(4, "textDocument/hover", AtPosition(uri, 2, 0)), {"Директива **\\\\#F**"}},
                 {Request(5, "textDocument/hover", AtPosition(uri, 4, 4)), {R"({"jsonrpc":"2.0","id":5,"result":null})"}},
                 {Request(6, "textDocument/hover", AtPosition(uri, 5, 2)), {"Ссылка **метка**"}},
                 {Request(7, "textDocument/definition", AtPosition(uri, 4, 16)),
                  {R"("id":7,"result":{"uri":")" + f.ServerUri("a.ev") + R"(","range":)" + RangeJson(1, 0, 1, 6) + "}"}},
                 {Request(8, "textDocument/definition", AtPosition(uri, 2, 5)),
                  {R"("id":8,"result":{"uri":")" + f.ServerUri("a.ev") + R"(","range":)" + RangeJson(0, 0, 0, 0) + "}"}},
                 {Request(9, "textDocument/definition", AtPosition(uri, 4, 24)),
                  {R"("id":9,"result":{"uri":")" + uri + R"(","range":)" + RangeJson(5, 0, 5, 5) + "}"}},
                 {Request(10, "textDocument/definition", AtPosition(uri, 5, 10)),
                  {R"("id":10,"result":{"uri":")" + uri + R"(","range":)" + RangeJson(1, 0, 1, 9) + "}"}},
                 {Request(11, "textDocument/references",
                          R"({"textDocument":{"uri":")" + uri + R"("},"position":{"line":5,"character":8},"context":{"includeDeclaration":false}})"),
                  {R"("id":11,"result":[{"uri":")" + uri + R"(","range":)" + RangeJson(4, 5, 4, 14) + R"(},{"uri":")" + uri +
                   R"(","range":)" + RangeJson(5, 7, 5, 16) + "}]"}},
             };
         }},
        {"symbols as the tree shows them, completion and colouring classes",
         [](const ProfileFolder& f) {
             f.Write("a.ev", "##G \"звук\"\nЗВОНОК { 7 }");
             const std::string uri = f.ClientUri("s.ev");
             return std::vector<Step>{
                 {Initialize(1), {R"("id":1,"result")"}},
                 {DidOpen(uri, "Б { 1 }\nА { 2 }\n#F \"a.ev\"\nм2: м1: А\n/* x\ny */ -"), {Published(uri, {})}},
                 {Request(2, "textDocument/documentSymbol", R"({"textDocument":{"uri":")" + uri + R"("}})"),
                  {R"("id":2,"result":[{"name":"Ссылки","kind":4,"range":)" + RangeJson(3, 0, 3, 7) +
                   R"(,"selectionRange":)" + RangeJson(3, 0, 3, 0) + R"(,"children":[{"name":"м2","kind":12,"range":)" +
                   RangeJson(3, 0, 3, 3) + R"(,"selectionRange":)" + RangeJson(3, 0, 3, 2) +
                   R"(},{"name":"м1","kind":12,"range":)" + RangeJson(3, 4, 3, 7) + R"(,"selectionRange":)" +
                   RangeJson(3, 4, 3, 6) + R"(}]},{"name":"Макросы","kind":4,"range":)" + RangeJson(0, 0, 2, 9) +
                   R"(,"selectionRange":)" + RangeJson(0, 0, 0, 0) + R"j(,"children":[{"name":"(без группы)","kind":3,"range":)j" +
                   RangeJson(0, 0, 1, 7) + R"(,"selectionRange":)" + RangeJson(0, 0, 0, 0) +
                   R"(,"children":[{"name":"А","kind":14,"range":)" + RangeJson(1, 0, 1, 7) + R"(,"selectionRange":)" +
                   RangeJson(1, 0, 1, 1) + R"(},{"name":"Б","kind":14,"range":)" + RangeJson(0, 0, 0, 7) +
                   R"(,"selectionRange":)" + RangeJson(0, 0, 0, 1) + R"(}]},{"name":"звук","kind":3,"range":)" +
                   RangeJson(2, 0, 2, 9) + R"(,"selectionRange":)" + RangeJson(2, 0, 2, 0) +
                   R"(,"children":[{"name":"ЗВОНОК","kind":14,"range":)" + RangeJson(2, 0, 2, 9) + R"(,"selectionRange":)" +
                   RangeJson(2, 0, 2, 9) + "}]}]}]"}},
                 {Request(3, "textDocument/completion", AtPosition(uri, 3, 9)),
                  {R"({"label":"А","kind":21,"textEdit":{"range":)" + RangeJson(3, 8, 3, 9) +
                   R"(,"newText":"А"},"detail":"{ 2 }"})"}},
                 {Request(4, "textDocument/completion", AtPosition(uri, 3, 9)),
                  {R"({"label":"##G","kind":14,"textEdit":)"}},
                 {Request(5, "textDocument/completion", AtPosition(uri, 4, 2)), {R"("id":5,"result":[])"}},
                 // macro, operator, number, directive, string, reference, colon, comment line by line.
                 {Request(6, "textDocument/semanticTokens/full", R"({"textDocument":{"uri":")" + uri + R"("}})"),
                  {R"("id":6,"result":{"data":[0,0,1,3,0,0,2,1,2,0,0,2,1,6,0,0,2,1,2,0,)"
                   R"(1,0,1,3,0,0,2,1,2,0,0,2,1,6,0,0,2,1,2,0,)"
                   R"(1,0,2,1,0,0,3,6,7,0,)"
                   R"(1,0,2,4,0,0,2,1,8,0,0,2,2,4,0,0,2,1,8,0,0,2,1,3,0,)"
                   R"(1,0,4,0,0,1,0,4,0,0,0,5,1,2,0]})"}},
                 // A name nobody defines; a character of no kind.
                 {DidOpen(f.ClientUri("u.ev"), "x @"), {"publishDiagnostics"}},
                 {Request(7, "textDocument/semanticTokens/full", R"({"textDocument":{"uri":")" + f.ClientUri("u.ev") + R"("}})"),
                  {R"("id":7,"result":{"data":[0,0,1,5,0,0,2,1,9,0]})"}},
             };
         }},
    };
    return conversations;
}

TEST(Protocol, Conversations) {
    // A fatal assertion inside this loop returns from the whole test, so the conversations after
    // it are then not run.
    for (const Conversation& conversation : Conversations()) {
        SCOPED_TRACE(conversation.name);
        // Each conversation gets a fresh folder and server process. The client is declared after
        // the folder, so it is destroyed before the folder's files are removed.
        const ProfileFolder folder;
        LspClient client(BELVANE_LSP);
        for (const Step& step : conversation.steps(folder)) {
            // Cut to 200 characters, since one step sends 17 MB.
            SCOPED_TRACE(step.strSend.substr(0, 200));
            if (step.bRaw) {
                client.SendRaw(step.strSend);
            } else if (!step.strSend.empty()) {
                client.Send(step.strSend);
            }
            for (const std::string& expected : step.arrExpect) {
                const std::optional<std::string> message = client.Receive();
                ASSERT_TRUE(message.has_value()) << "no answer; expected " << expected;
                // A substring match, so an expectation can be a whole message or just a fragment
                // such as "publishDiagnostics".
                EXPECT_NE(message->find(expected), std::string::npos) << "got      " << *message << "\nexpected " << expected;
            }
        }
        // Closing stdin is how the conversations without exit end the server. Whether shutdown
        // came first decides the code checked below.
        client.CloseInput();
        const int exitCode = client.WaitForExit();
        if (conversation.nExitCode != -2) {
            EXPECT_EQ(exitCode, conversation.nExitCode);
        } else {
            // This check treats -1 as the server not having ended; any real exit code passes.
            EXPECT_NE(exitCode, -1) << "did not end after its input closed";
        }
        // The server never writes a file, not even the compiled profile.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            // Only the profiles folder is scanned, not the temporary root above it.
            EXPECT_NE(entry.path().extension(), ".evc") << entry.path();
        }
    }
}

}  // namespace
