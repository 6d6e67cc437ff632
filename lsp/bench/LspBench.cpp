// The server's own time for a 256 KiB profile with ten included files open:
// from a change to its published diagnostics, and for a hover and a definition;
// and the resident memory it takes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/Cp1251.h"
#include "lsp/Json.h"
#include "lsp/Server.h"

namespace {

namespace fs = std::filesystem;

// The profile names this many files with #F. Event lines pick their included macro's file as event
// % kIncludedFiles.
constexpr int kIncludedFiles = 10;

// Gives the JSON string literal of a UTF-8 text, quotes and escapes included, so paths and
// Cyrillic text can be spliced into raw message text.
std::string Quoted(std::string_view utf8) {
    std::string out;
    lsp::AppendJsonString(out, utf8);
    return out;
}

// The notification carries version 0 and the UTF-8 text a client would send, not the code page
// 1251 bytes written to disk.
std::string Open(const std::string& uri, const std::string& utf8) {
    return R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":)" + Quoted(uri) +
           R"(,"languageId":"belvane","version":0,"text":)" + Quoted(utf8) + "}}}";
}

// A profile just under the editor's 262,144 characters: ten included files, macros
// with Cyrillic descriptions, and events that use them.
struct Workspace {
    // Made by mkdtemp; the destructor removes it with all its files.
    fs::path folder;
    std::string profileUri;
    std::string profileText;  // UTF-8
    // It is the index of the last line: the newline count minus one, because the profile ends with
    // a newline. For example, "a\nb\n" gives 1.
    int nUseLine = 0;         // a line with a use of an included macro and of an own one
    // Driven directly through Handle, with no stream in between.
    lsp::Server server;

    Workspace() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable string.
        // A failure aborts, since nothing can be measured without the folder.
        std::string pattern = (fs::temp_directory_path() / "belvane-lsp-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        folder = pattern;
        // initialize goes first so that the later notifications come after it. Its answer is
        // dropped by the TakeOutput at the end of setup.
        server.Handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})", {});
        std::string profile;
        for (int f = 0; f < kIncludedFiles; ++f) {
            // Each file gets a group directive and 100 macros with help comments. The macros are
            // named by file and macro number, so no name repeats across files.
            std::string included = "/*! Группа файла " + std::to_string(f) + " */\n##G \"группа" + std::to_string(f) + "\"\n";
            for (int m = 0; m < 100; ++m) {
                included += "/*! Звук " + std::to_string(m) + " файла " + std::to_string(f) + " */\nЗВУК_" +
                            std::to_string(f) + "_" + std::to_string(m) + " { " + std::to_string(m) + " }\n";
            }
            const std::string name = "звуки" + std::to_string(f) + ".ev";
            // The file goes to disk in code page 1251 and is also opened in the server as UTF-8.
            std::ofstream(folder / name, std::ios::binary) << Utf8ToCp1251(included);
            server.Handle(Open("file://" + (folder / name).string(), included), {});
            // The profile includes each file by its bare name, next to the profile in the same
            // folder.
            profile += "#F \"" + name + "\"\n";
        }
        profile += "##V 4096\n";
        int macros = 0;
        // Own macros are added until the UTF-8 text reaches 120,000 bytes. macros counts them for
        // the event lines.
        while (profile.size() < 120'000) {
            profile += "/*! Громкость канала номер " + std::to_string(macros) + ", от 0 до 7 */\nГРОМКОСТЬ_" +
                       std::to_string(macros) + " { " + std::to_string(macros % 8) + " }\n";
            ++macros;
        }
        int event = 0;
        // Event lines are added while the code page 1251 size stays at most 262,000. Event 123,
        // for example, uses ЗВУК_3_23 and ГРОМКОСТЬ_(123 % macros).
        for (;;) {
            const std::string line = "#S " + std::to_string(event) + " ГРОМКОСТЬ_" + std::to_string(event % macros) +
                                     " ЗВУК_" + std::to_string(event % kIncludedFiles) + "_" +
                                     std::to_string(event % 100) + " 5 + 300 #.\n";
            if (Utf8ToCp1251(profile + line).size() > 262'000) {
                break;
            }
            profile += line;
            ++event;
        }
        nUseLine = static_cast<int>(std::count(profile.begin(), profile.end(), '\n')) - 1;
        profileText = profile;
        // The Cyrillic path goes into the URI without percent-encoding; Quoted only makes it a
        // JSON string.
        profileUri = "file://" + (folder / "профиль.ev").string();
        std::ofstream(folder / "профиль.ev", std::ios::binary) << Utf8ToCp1251(profile);
        // The profile is opened after the files it includes. TakeOutput then discards everything
        // setup produced, so benchmarks see only their own output.
        server.Handle(Open(profileUri, profile), {});
        server.TakeOutput();
    }
    ~Workspace() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

// The static builds the workspace once, on first use by any benchmark. All benchmarks share its
// server, so the edits one makes remain for the next.
Workspace& Shared() {
    static Workspace workspace;
    return workspace;
}

// Replaces one character of the last line.
std::string Change(const Workspace& w, int version, int character, const char* text) {
    // The range runs from character to character + 1 on nUseLine, so each change replaces exactly
    // one character.
    return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":)" +
           Quoted(w.profileUri) + R"(,"version":)" + std::to_string(version) +
           R"(},"contentChanges":[{"range":{"start":{"line":)" + std::to_string(w.nUseLine) +
           R"(,"character":)" + std::to_string(character) + R"(},"end":{"line":)" + std::to_string(w.nUseLine) +
           R"(,"character":)" + std::to_string(character + 1) + R"(}},"text":)" +
           Quoted(text) + "}]}}";
}

void BM_DiagnosticsAfterChange(benchmark::State& state) {
    Workspace& w = Shared();
    int version = 1;
    lsp::Clock::time_point now{};
    const std::string& text = w.profileText;
    // size() - 2 starts the search before the trailing newline, so rfind finds the newline that
    // begins the last line.
    const std::string last = Utf8ToCp1251(text.substr(text.rfind('\n', text.size() - 2) + 1));
    // This is the column of the '5' in " 5 + 300": find returns the blank before it, so one is
    // added. Every character of the line is one byte in code page 1251 and one UTF-16 unit.
    const int number = static_cast<int>(last.find(" 5 + 300")) + 1;
    for (auto _ : state) {
        // A value typed over, as a technician changes a setting: every check compiles it all.
        const std::string change = Change(w, version, number, version % 2 ? "6" : "5");
        // Writing "6" and "5" in turn makes every iteration a real change and keeps the line's
        // length fixed.
        ++version;
        // Each change is one second later than the last. Tick at now plus LSP_CHECK_DELAY is when
        // the delayed check falls due, so the check runs inside the timed loop.
        now += std::chrono::seconds(1);
        w.server.Handle(change, now);
        w.server.Tick(now + lsp::LSP_CHECK_DELAY);
        auto output = w.server.TakeOutput();
        // With no diagnostics published, the run is marked failed rather than timing nothing.
        if (output.empty()) {
            state.SkipWithError("no diagnostics published");
            break;
        }
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_DiagnosticsAfterChange)->Unit(benchmark::kMillisecond);

// Sends the same request with id 7 at nUseLine in every iteration. Only the last message taken is
// searched for a null result.
void Ask(benchmark::State& state, const char* method, int character) {
    Workspace& w = Shared();
    const std::string request = R"({"jsonrpc":"2.0","id":7,"method":")" + std::string(method) +
                                R"(","params":{"textDocument":{"uri":)" + Quoted(w.profileUri) +
                                R"(},"position":{"line":)" + std::to_string(w.nUseLine) +
                                R"(,"character":)" + std::to_string(character) + "}}}";
    for (auto _ : state) {
        // The request needs no clock, so a default time point is passed.
        w.server.Handle(request, {});
        auto output = w.server.TakeOutput();
        if (output.empty() || output.back().find("\"result\":null") != std::string::npos) {
            state.SkipWithError("no answer");
            break;
        }
        benchmark::DoNotOptimize(output);
    }
}

// The last line: "#S n ГРОМКОСТЬ_k ЗВУК_f_m 5 + 300 #." (own macro at 7 or later, included one after it).
void BM_HoverOwnMacro(benchmark::State& state) {
    // Event numbers run to four digits, so the macro begins at column 8 and column 9 falls inside
    // its name.
    Ask(state, "textDocument/hover", 9);
}
BENCHMARK(BM_HoverOwnMacro)->Unit(benchmark::kMicrosecond);

void BM_DefinitionIncludedMacro(benchmark::State& state) {
    const std::string& text = Shared().profileText;
    // The same search as in the diagnostics benchmark: the start of the last line.
    const size_t lineStart = text.rfind('\n', text.size() - 2) + 1;
    const std::string cp = Utf8ToCp1251(text.substr(lineStart));
    // The column is the byte index of ЗВУК in the code page 1251 line, plus one so the position
    // falls inside the name. The _cp1251 literal makes the search match encoded bytes.
    Ask(state, "textDocument/definition", static_cast<int>(cp.find("ЗВУК"_cp1251)) + 1);
}
BENCHMARK(BM_DefinitionIncludedMacro)->Unit(benchmark::kMicrosecond);

void BM_DefinitionOwnMacro(benchmark::State& state) {
    Ask(state, "textDocument/definition", 9);
}
BENCHMARK(BM_DefinitionOwnMacro)->Unit(benchmark::kMicrosecond);

// Resident memory of the whole process with the profile and its ten files open and checked.
void BM_ResidentMemory(benchmark::State& state) {
    // Builds the workspace if no earlier benchmark did. The loop is empty because memory is read
    // once, after it.
    Shared();
    for (auto _ : state) {
    }
    long pages = 0;
    long resident = 0;
    // statm gives sizes in pages, and its second field is the resident set. If the file cannot be
    // read or parsed, resident stays 0 and the counter reports 0.
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    // Pages times the page size, divided by 1,048,576, gives mebibytes. For example, 25,600 pages
    // of 4,096 bytes is 100.
    state.counters["resident_MB"] = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
    // The code page 1251 size of the profile, the size its 262,000 limit was checked against.
    state.counters["profile_bytes"] = static_cast<double>(Utf8ToCp1251(Shared().profileText).size());
}
// One iteration is enough, since the measurement is taken after the loop.
BENCHMARK(BM_ResidentMemory)->Iterations(1);

}  // namespace
