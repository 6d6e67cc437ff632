/*
 * Helpers that compile test profiles through real files and turn the results into comparable text.
 * TempDir makes a unique folder and removes it with everything inside when destroyed, and Write
 * converts UTF-8 test text to code page 1251 before writing. CompileProfile clears the compiled
 * file at the path, compiles the converted text, writes the compiled profile and moves every
 * result into a Compiled. Diagnostics and AllMessages render messages as "name:start-end: text".
 * CheckCodeCases runs each case as t.ev in one folder and compares success, hex code and errors.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/Cp1251.h"

namespace test {

TempDir::TempDir() {
    // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable buffer. If
    // no folder can be made the whole test run aborts.
    std::string pattern = (std::filesystem::temp_directory_path() / "belvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, error);
}

std::string TempDir::operator/(std::string_view name) const {
    return m_path + "/" + std::string(name);
}

std::string TempDir::Write(std::string_view name, std::string_view utf8) const {
    return WriteBytes(name, Utf8ToCp1251(utf8));
}

std::string TempDir::WriteBytes(std::string_view name, std::string_view bytes) const {
    const std::string path = *this / name;
    // Parent folders are created so that names with subfolders can be written.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat is used, so a link counts as existing even when its target does not.
    return lstat(path.c_str(), &st) == 0;
}

std::string Hex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char digits[4];
        // The cast to unsigned char makes bytes above 0x7F print as two digits. The four-byte
        // buffer holds two digits and the terminator.
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
        if (!out.empty()) {
            out += ' ';
        }
        out += digits;
    }
    return out;
}

std::string Hex(const CodeBuffer& code) {
    return Hex(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
}

void CompileProfile(const std::string& path, std::string_view utf8, Compiled& out,
                    const CompileOptions& options) {
    cmpl_RemoveCompiledProfile(path);
    CompileResult result = cmpl_CompileText(Utf8ToCp1251(utf8), path, options);
    // bOk is the write's result, and that write receives the compile result.
    out.bOk = cmpl_WriteCompiledProfile(path, result);
    if (out.bOk) {
        out.strCompiledFile = cmpl_CompiledPath(path);
    }
    out.macros = std::move(result.macros);
    out.references = std::move(result.references);
    out.groups = std::move(result.groups);
    out.messages = std::move(result.messages);
    out.tags = std::move(result.tags);
    out.code = std::move(result.code);
}

namespace {

std::string Line(const CompilerMessage& message) {
    return cmpl_FileNameOf(message.strFile) + ":" + std::to_string(message.nStart) + "-" +
           std::to_string(message.nEnd) + ": " + Cp1251ToUtf8(message.strText);
}

}  // namespace

std::vector<std::string> Diagnostics(const MessageList& messages) {
    std::vector<std::string> lines;
    for (const CompilerMessage& message : messages) {
        const std::string text = Cp1251ToUtf8(message.strText);
        // Only errors and warnings are kept, chosen by the prefix of the converted text, and each
        // becomes a Line.
        if (text.starts_with("Ошибка") || text.starts_with("Предупреждение")) {
            lines.push_back(Line(message));
        }
    }
    return lines;
}

std::vector<std::string> AllMessages(const MessageList& messages) {
    std::vector<std::string> lines;
    for (const CompilerMessage& message : messages) {
        lines.push_back(Line(message));
    }
    return lines;
}

void CheckCodeCases(const std::vector<CodeCase>& cases) {
    // The temporary TempDir lives until the call returns, so all cases share one folder that is
    // removed afterwards.
    CheckCodeCases(cases, TempDir());
}

void CheckCodeCases(const std::vector<CodeCase>& cases, const TempDir& dir) {
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Compiled compiled;
        CompileProfile(dir / "t.ev", c.text, compiled, c.options);
        // A null expected code means the case must fail. The expected messages are compared
        // whether it fails or not.
        EXPECT_EQ(compiled.bOk, c.code != nullptr);
        if (c.code) {
            EXPECT_EQ(Hex(compiled.code), c.code);
        }
        EXPECT_EQ(Diagnostics(compiled.messages), c.messages);
    }
}

}  // namespace test
