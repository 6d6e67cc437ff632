#pragma once
// Helpers for the compiler tests: temp folders with real files, compiling a
// profile from UTF-8 test text, and readable forms of bytes and messages.

#include <string>
#include <string_view>
#include <vector>

#include "compiler/Compile.h"

namespace test {

// A fresh folder under the system's temp folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(std::string_view name) const;

    // Writes a file from UTF-8 test text: converted to code page 1251, LF kept.
    std::string Write(std::string_view name, std::string_view utf8) const;
    // Writes bytes unchanged.
    std::string WriteBytes(std::string_view name, std::string_view bytes) const;

private:
    std::string m_path;
};

std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);

// "61 62 63": bytes as spaced hex.
std::string Hex(std::string_view bytes);
std::string Hex(const CodeBuffer& code);

// Everything one compile that writes its compiled profile left behind.
struct Compiled {
    bool bOk = false;  // compiled and written
    MacroTable macros;
    ReferenceTable references;
    GroupTable groups;
    MessageList messages;
    TagList tags;
    CodeBuffer code;
    std::string strCompiledFile;
};

// Compiles UTF-8 test text (converted to code page 1251) as the profile at path
// and writes its compiled profile, as the editor does.
void CompileProfile(const std::string& path, std::string_view utf8, Compiled& out,
                    const CompileOptions& options = {});

// "t.ev:3-5: Ошибка: ..." for each error and warning: the file's name without its
// folder, the offsets, and the text in UTF-8.
std::vector<std::string> Diagnostics(const MessageList& messages);

// Every message as "FILE:START-END: TEXT" (FILE without its folder, may be empty).
std::vector<std::string> AllMessages(const MessageList& messages);

// A profile compiled as t.ev in a temp folder: its code image and its errors and warnings.
struct CodeCase {
    const char* name;
    const char* text;  // UTF-8 profile text
    const char* code;  // expected code image as hex; nullptr when the compile fails
    std::vector<std::string> messages = {};  // as Diagnostics writes them
    CompileOptions options = {};
};

void CheckCodeCases(const std::vector<CodeCase>& cases);
// The same with t.ev in dir, beside the files the cases include.
void CheckCodeCases(const std::vector<CodeCase>& cases, const TempDir& dir);

}  // namespace test
