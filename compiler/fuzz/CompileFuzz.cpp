// Compiles arbitrary bytes as a profile saved in a temp folder, beside files it
// may include, and checks what a compile must always leave behind.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/Compile.h"

namespace fs = std::filesystem;

namespace {

// Aborts rather than throwing, so the fuzzer records a broken invariant as a crash at the input
// that caused it.
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void RemoveFolder();

// The temp folder of this run, with the files profiles may include. Never
// destroyed, so that it can still be removed at exit.
const fs::path& Folder() {
    // The lambda runs once, on the first call. mkdtemp replaces the XXXXXX in pattern in place, so
    // afterwards pattern names the folder it created.
    static const fs::path* const folder = [] {
        std::string pattern = (fs::temp_directory_path() / "belvane-fuzz-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "temp folder");
        const auto* path = new fs::path(pattern);
        for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
            if (entry.path().extension() == ".ev") {
                fs::copy_file(entry.path(), *path / entry.path().filename());
            }
        }
        WriteFile(*path / "a.ev", "/*! a */ ##G \"g\" A { 1 #I 2 #e 3 #i } B { x } x: A #.");
        WriteFile(*path / "b.ev", "#F \"a.ev\" C_autoincr_ {7} ##V 4 #S 1 C_autoincr_ A #.");
        // This file names itself with #F, so compiling it sets up an include cycle. b.ev includes
        // a.ev.
        WriteFile(*path / "loop.ev", "#F \"loop.ev\"");
        // Registered only after the folder exists. At exit, RemoveFolder calls Folder() again,
        // which returns the pointer that was already built.
        std::atexit(RemoveFolder);
        return path;
    }();
    return *folder;
}

void RemoveFolder() {
    // The error_code overload reports a failed removal here instead of throwing during exit.
    std::error_code error;
    fs::remove_all(Folder(), error);
}

void CheckTags(const TagList& tags, std::string_view text) {
    // Starting at -1 lets the first tag begin at offset 0. Each later tag must start past the
    // previous tag's end, so tags never overlap.
    int32_t previous = -1;
    size_t i = 0;
    for (; tags[i].nKind != TAG_END; ++i) {
        const Tag& tag = tags[i];
        Require(tag.nStart > previous && tag.nStart <= tag.nEnd, "tags in order");
        Require(static_cast<size_t>(tag.nEnd) < text.size(), "tag inside the text");
        Require(text.substr(tag.nStart, tag.nEnd - tag.nStart + 1) == tag.strText, "tag text");
        previous = tag.nEnd;
    }
    // The loop stops at the first TAG_END. i < size proves that end tag is really stored, and an
    // end tag has nStart -1.
    Require(i < tags.size() && tags[i].nStart == -1, "end tag");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path path = Folder() / "fuzz.ev";
    WriteFile(path, bytes);

    // This is the call order Compile.h prescribes: remove the old compiled file, compile, then
    // write.
    cmpl_RemoveCompiledProfile(path.string());
    CompileResult result = cmpl_CompileText(bytes, path.string());
    const bool compiled = cmpl_WriteCompiledProfile(path.string(), result);
    TagList& tags = result.tags;
    const MessageList& messages = result.messages;
    const CodeBuffer& code = result.code;

    // The tokenizer stops at the first NUL. When there is none, find returns npos and substr keeps
    // every byte.
    CheckTags(tags, std::string_view(bytes).substr(0, bytes.find('\0')));
    Require(!messages.empty(), "messages");
    const std::string evc = (Folder() / "fuzz.evc").string();
    if (compiled) {
        Require(cmpl_CompiledPath(path.string()) == evc, "compiled file path");
        std::error_code error;
        const uintmax_t written = fs::file_size(evc, error);
        // The file holds the title, a zero byte and the code, so it is larger than the code alone.
        Require(!error && written > code.size(), "compiled file size");
    } else {
        // Any older .evc was removed before compiling, so a failed compile must leave none.
        Require(!fs::exists(evc), "no compiled file after a failure");
    }
    Require(code.size() <= CMPL_MAX_CODE_BYTES, "code image bound");

    // The editor re-tokenizes the same list on every keystroke.
    cmpl_StringToTags(cmpl_EditorText(bytes), tags);
    CheckTags(tags, cmpl_EditorText(bytes));
    return 0;
}
