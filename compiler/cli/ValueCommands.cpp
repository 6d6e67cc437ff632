// get and set: a profile's macro values as the settings form reads and writes them.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "MessagePrinter.h"
#include "compiler/Compile.h"
#include "compiler/Cp1251.h"
#include "form/ProfileValues.h"
#include "shell/ProfileFile.h"

namespace {

// A profile read and compiled as it stands on disk.
struct LoadedProfile {
    std::string strPath;   // absolute
    std::string strBytes;  // the file as it is
    std::string strText;   // as the editor holds it
    // Compiled from strText under strPath. Callers read it only after LoadProfile has returned 0.
    CompileResult result;
};

// 0, or the exit status after saying why the profile cannot be read.
int LoadProfile(const std::string& operand, LoadedProfile& profile) {
    std::error_code error;
    // The error_code form of absolute does not throw. A failure exits 2 before anything is read.
    profile.strPath = std::filesystem::absolute(operand, error).lexically_normal().string();
    if (error) {
        std::fprintf(stderr, "belvane-cli: cannot read '%s': %s\n", operand.c_str(), error.message().c_str());
        return 2;
    }
    if (const int readError = cmpl_ReadFile(profile.strPath, profile.strBytes); readError != 0) {
        std::fprintf(stderr, "belvane-cli: cannot read '%s': %s\n", profile.strPath.c_str(), std::strerror(readError));
        return 2;
    }
    // Messages name files relative to the profile's folder.
    const std::string folder = cmpl_FolderOf(profile.strPath);
    // The chdir lasts for the rest of the process, so the later compile in SetValues also resolves
    // relative names from the profile's folder.
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "belvane-cli: cannot enter '%s': %s\n", folder.c_str(), std::strerror(errno));
        return 2;
    }
    // strBytes is kept as it stands on disk because SetValues passes those bytes, not the editor
    // form, to PlanValueChanges.
    profile.strText = cmpl_EditorText(profile.strBytes);
    // A failed compile is not reported here; each caller checks result.bOk itself.
    profile.result = cmpl_CompileText(profile.strText, profile.strPath);
    return 0;
}

void PrintMessages(const LoadedProfile& profile, const std::string& text, const MessageList& messages) {
    // The text passed in is the text the messages' offsets index: the loaded text, or the edited
    // text after set.
    MessagePrinter printer(profile.strPath, text);
    printer.PrintText(messages, false, stderr);
}

// 1 after the messages of a profile whose macros cannot be told.
int NotCompiled(const LoadedProfile& profile) {
    PrintMessages(profile, profile.strText, profile.result.messages);
    std::fprintf(stderr, "belvane-cli: '%s' does not compile; its values are not read\n", profile.strPath.c_str());
    return 1;
}

// A file as the listing names it: relative to the profile's folder, UTF-8.
std::string ShownFile(const std::string& file, const std::string& profilePath) {
    // With profile "/p/dev.ev", "/p/inc/a.evh" is shown as "inc/a.evh". When lexically_relative
    // gives an empty path, the name is shown as it came.
    const std::filesystem::path relative =
        std::filesystem::path(file).lexically_relative(std::filesystem::path(profilePath).parent_path());
    const std::string shown = relative.empty() ? file : relative.string();
    // A name is converted from code page 1251 only when it is not already valid UTF-8.
    return IsValidUtf8(shown) ? shown : Cp1251ToUtf8(shown);
}

// A field of a tab-separated line: tab, line feed, CR and backslash escaped.
std::string TsvField(const std::string& utf8) {
    // Escaping keeps each record on one line and in five columns. The backslash is doubled, so a
    // value holding a backslash then 't' prints as "\\t", unlike a real tab, which prints as "\t".
    std::string out;
    for (const char ch : utf8) {
        switch (ch) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += ch;
        }
    }
    return out;
}

int Flush() {
    // stdout is checked after its flush, because buffered write errors appear only then. errno
    // holds the failed write's cause.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "belvane-cli: cannot write the values: %s\n", std::strerror(errno));
        return 2;
    }
    return 0;
}

}  // namespace

int GetValues(const CliArguments& arguments) {
    LoadedProfile profile;
    if (const int status = LoadProfile(arguments.arrOperands[0], profile); status != 0) {
        return status;
    }
    if (!profile.result.bOk) {
        return NotCompiled(profile);
    }
    std::vector<ProfileValue> values;
    std::string error;
    // If the values cannot be read from a compiled profile, the command exits 2 with error's text.
    if (!ReadProfileValues(profile.result, profile.strText, profile.strPath, values, error)) {
        std::fprintf(stderr, "belvane-cli: %s\n", error.c_str());
        return 2;
    }
    std::vector<const ProfileValue*> chosen;
    bool unknown = false;
    // With no names, every value is listed in the order ReadProfileValues gave. With names, only
    // those are listed, in the order named, and a name given twice is listed twice.
    if (arguments.arrOperands.size() == 1) {
        for (const ProfileValue& value : values) {
            chosen.push_back(&value);
        }
    }
    for (size_t i = 1; i < arguments.arrOperands.size(); ++i) {
        // Names arrive as UTF-8 and are converted to code page 1251 to compare with strName.
        const std::string name = Utf8ToCp1251(arguments.arrOperands[i]);
        // The one that takes effect: the compile looks names up from the first record.
        const auto found = std::find_if(values.begin(), values.end(),
                                        [&](const ProfileValue& v) { return v.strName == name; });
        if (found == values.end()) {
            std::fprintf(stderr, "belvane-cli: %s: not a macro of this profile\n", arguments.arrOperands[i].c_str());
            // The loop goes on so that every unknown name is reported. Then it exits 1 before
            // anything reaches stdout.
            unknown = true;
        } else {
            chosen.push_back(&*found);
        }
    }
    if (unknown) {
        return 1;
    }
    // Full buffering means write errors surface together at Flush.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    if (arguments.Has("--json")) {
        // Each element after the first is preceded by a comma. Two values give "[\n  {…},\n
        // {…}\n]", and none gives "[]".
        std::fputs("[", stdout);
        for (size_t i = 0; i < chosen.size(); ++i) {
            const ProfileValue& v = *chosen[i];
            std::fprintf(stdout,
                         "%s\n  {\"name\": %s, \"value\": %s, \"quoted\": %s, \"group\": %s, \"description\": %s, "
                         "\"file\": %s}",
                         i == 0 ? "" : ",", JsonString(Cp1251ToUtf8(v.strName)).c_str(),
                         JsonString(Cp1251ToUtf8(v.strValue)).c_str(), v.bQuoted ? "true" : "false",
                         JsonString(Cp1251ToUtf8(v.strGroup)).c_str(),
                         JsonString(Cp1251ToUtf8(v.strDescription)).c_str(),
                         JsonString(ShownFile(v.strFile, profile.strPath)).c_str());
        }
        std::fputs(chosen.empty() ? "]\n" : "\n]\n", stdout);
    } else {
        // The header row comes first. Unlike the JSON form, the rows do not carry the quoted flag.
        std::fputs("name\tvalue\tgroup\tfile\tdescription\n", stdout);
        for (const ProfileValue* v : chosen) {
            std::fprintf(stdout, "%s\t%s\t%s\t%s\t%s\n", TsvField(Cp1251ToUtf8(v->strName)).c_str(),
                         TsvField(Cp1251ToUtf8(v->strValue)).c_str(), TsvField(Cp1251ToUtf8(v->strGroup)).c_str(),
                         TsvField(ShownFile(v->strFile, profile.strPath)).c_str(),
                         TsvField(Cp1251ToUtf8(v->strDescription)).c_str());
        }
    }
    return Flush();
}

namespace {

bool WriteEdit(const std::string& path, const std::string& bytes) {
    FileError error;
    // On failure, FileError's strDetail gives the reason shown.
    if (!WriteFileAtomically(path, bytes, error)) {
        std::fprintf(stderr, "belvane-cli: cannot write '%s': %s\n", path.c_str(), error.strDetail.c_str());
        return false;
    }
    return true;
}

// The values of --from: a JSON object read from a file, or from stdin for "-".
bool ReadValuesFile(const std::string& path, std::vector<ValueChange>& changes) {
    std::string bytes;
    if (path == "-") {
        // stdin is read in 64 KiB pieces until fread returns 0. That happens at end of input and
        // on error alike, so ferror tells the two apart.
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
            bytes.append(buffer, n);
        }
        if (std::ferror(stdin)) {
            std::fprintf(stderr, "belvane-cli: cannot read the values from stdin\n");
            return false;
        }
    } else if (const int readError = cmpl_ReadFile(path, bytes); readError != 0) {
        std::fprintf(stderr, "belvane-cli: cannot read '%s': %s\n", path.c_str(), std::strerror(readError));
        return false;
    }
    std::string error;
    if (!ParseValuesJson(bytes, changes, error)) {
        // The message is prefixed with the path, which is "-" for stdin.
        std::fprintf(stderr, "belvane-cli: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Gathers changes from --from and then from the operands, and loads and compiles the profile.
// PlanValueChanges turns them into file edits. Included files are written first, then the result
// is optionally compiled, then the profile is written, and with --compile the compiled profile is
// replaced. On a failure before the profile is written, the included files already written are put
// back.
int SetValues(const CliArguments& arguments) {
    std::vector<ValueChange> changes;
    if (const std::string* from = arguments.Value("--from"); from && !ReadValuesFile(*from, changes)) {
        return 2;
    }
    for (size_t i = 1; i < arguments.arrOperands.size(); ++i) {
        const std::string& operand = arguments.arrOperands[i];
        // The split is at the first '=': "A=b=c" sets A to "b=c" and "A=" sets A to empty, while
        // "=x" and "A" are refused.
        const size_t equals = operand.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "belvane-cli: '%s' is not NAME=VALUE\n", operand.c_str());
            return 2;
        }
        changes.push_back({operand.substr(0, equals), operand.substr(equals + 1)});
    }
    // A --from file with no values passes this check and goes on to the planning step.
    if (changes.empty() && !arguments.Value("--from")) {
        std::fprintf(stderr, "belvane-cli: set needs NAME=VALUE or --from FILE\n");
        return 2;
    }

    LoadedProfile profile;
    if (const int status = LoadProfile(arguments.arrOperands[0], profile); status != 0) {
        return status;
    }
    if (!profile.result.bOk) {
        return NotCompiled(profile);
    }
    std::vector<FileEdit> edits;
    std::vector<std::string> problems;
    // When the plan is refused, every problem is printed and no file is touched.
    if (!PlanValueChanges(profile.result, profile.strPath, profile.strBytes, changes, arguments.Has("--in-includes"),
                          edits, problems)) {
        for (const std::string& problem : problems) {
            std::fprintf(stderr, "belvane-cli: refused: %s\n", problem.c_str());
        }
        std::fprintf(stderr, "belvane-cli: nothing written\n");
        return 1;
    }
    // Included files first: the profile's compile reads them from disk.
    std::stable_partition(edits.begin(), edits.end(),
                          [&](const FileEdit& edit) { return edit.strPath != profile.strPath; });
    // After the partition, any edit of the profile itself is the last entry.
    const auto profileEdit = std::find_if(edits.begin(), edits.end(),
                                          [&](const FileEdit& edit) { return edit.strPath == profile.strPath; });
    // When only included files change, the compile below uses the unchanged text.
    const std::string newText =
        profileEdit == edits.end() ? profile.strText : cmpl_EditorText(std::string_view(profileEdit->strNew));

    const bool compile = arguments.Has("--compile");
    size_t written = 0;
    // The loop stops at the profile's edit or at the first failed write. written counts the
    // leading entries that reached disk, which is exactly what undo restores.
    for (const FileEdit& edit : edits) {
        if (edit.strPath == profile.strPath) {
            break;
        }
        if (!WriteEdit(edit.strPath, edit.strNew)) {
            break;
        }
        ++written;
    }
    // Puts back the included files already written: a refused change leaves every file as it was.
    const auto undo = [&] {
        for (size_t i = 0; i < written; ++i) {
            // A failed restore is reported by WriteEdit, and undo goes on with the remaining
            // files.
            WriteEdit(edits[i].strPath, edits[i].strOld);
        }
    };
    const size_t included = static_cast<size_t>(std::count_if(
        edits.begin(), edits.end(), [&](const FileEdit& edit) { return edit.strPath != profile.strPath; }));
    // A count below the number of included edits means some write failed, so the files already
    // written are put back.
    if (written != included) {
        undo();
        return 2;
    }

    CompileResult result;
    if (compile) {
        // At this point the included files hold their new text on disk, while the profile's new
        // text exists only in memory.
        result = cmpl_CompileText(newText, profile.strPath);
        if (!result.bOk) {
            PrintMessages(profile, newText, result.messages);
            undo();
            std::fprintf(stderr, "belvane-cli: the changed profile does not compile; nothing written\n");
            return 1;
        }
    }
    // The profile is written last. If that write fails, the included files are put back.
    if (profileEdit != edits.end() && !WriteEdit(profile.strPath, profileEdit->strNew)) {
        undo();
        return 2;
    }
    for (const FileEdit& edit : edits) {
        std::fprintf(stderr, "belvane-cli: changed %s\n", ShownFile(edit.strPath, profile.strPath).c_str());
    }
    if (compile) {
        // The old compiled profile is removed before the new one is written. If the write fails,
        // the edited sources stay, with no compiled profile, and the exit is 2.
        cmpl_RemoveCompiledProfile(profile.strPath);
        if (!cmpl_WriteCompiledProfile(profile.strPath, result)) {
            PrintMessages(profile, newText, result.messages);
            return 2;
        }
        // This prints the text of the compile's last message.
        std::fprintf(stderr, "%s\n", Cp1251ToUtf8(result.messages.back().strText).c_str());
    }
    return 0;
}
