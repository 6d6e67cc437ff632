// belvane-cli: compiles a profile from the command line with the same library as
// the editor, and reports its messages. A subcommand is an entry of kProgram and
// its handler.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "MessagePrinter.h"
#include "compiler/Compile.h"
#include "form/SettingsForm.h"

namespace {

// Resolves the profile path, reads it, and enters its folder. It then drops any older compiled
// profile, compiles and writes the result, and prints the messages. It exits 0, 1 if the compile
// or the write failed, or 2 for read, folder or output failures.
int Compile(const CliArguments& arguments) {
    const std::string& profile = arguments.arrOperands[0];
    const bool bJson = arguments.Has("--json");
    std::error_code error;
    // The error_code form of absolute does not throw. Its error is tested below, after the path
    // has been built, and the message then names the operand as given.
    std::filesystem::path absolute = std::filesystem::absolute(profile, error).lexically_normal();
    // "dir/" becomes "/home/x/dir/" with an empty filename, and parent_path turns it into
    // "/home/x/dir". The root "/" is left as it is.
    if (!absolute.has_filename() && absolute != absolute.root_path()) {
        absolute = absolute.parent_path();  // "dir/" names the folder itself
    }
    const std::string path = absolute.string();
    if (error) {
        std::fprintf(stderr, "belvane-cli: cannot read '%s': %s\n", profile.c_str(),
                     error.message().c_str());
        return 2;
    }
    std::string bytes;
    if (const int readError = cmpl_ReadFile(path, bytes); readError != 0) {
        std::fprintf(stderr, "belvane-cli: cannot read '%s': %s\n", path.c_str(),
                     std::strerror(readError));
        return 2;
    }
    // The bytes are moved into the editor form. The compile and the printer both index this text.
    std::string text = cmpl_EditorText(std::move(bytes));
    const std::string folder = cmpl_FolderOf(path);
    // Working from the profile's folder makes names given by #F resolve relative to the profile.
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "belvane-cli: cannot enter '%s': %s\n", folder.c_str(),
                     std::strerror(errno));
        return 2;
    }

    // Removal comes before compiling, so a failed compile or write leaves no stale compiled
    // profile behind.
    cmpl_RemoveCompiledProfile(path);
    CompileResult result = cmpl_CompileText(text, path);
    const bool compiled = cmpl_WriteCompiledProfile(path, result);

    // The tags hold their own copy of the text: the printer takes this one.
    MessagePrinter printer(path, std::move(text));
    FILE* out = bJson ? stdout : stderr;
    // One write per buffer, not per line: a profile can have a message per byte.
    std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
    if (bJson) {
        printer.PrintJson(result.messages, out);
    } else {
        printer.PrintText(result.messages, arguments.Has("-v"), out);
    }
    // Messages that never arrived (a full disk, a closed pipe) are a failure of their own.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        const int writeError = errno;
        // When stderr itself failed, no report is written to it; only the status 2 tells.
        if (out != stderr) {
            std::fprintf(stderr, "belvane-cli: cannot write the messages: %s\n", std::strerror(writeError));
        }
        return 2;
    }
    return compiled ? 0 : 1;
}

int WriteForm(const CliArguments& arguments) {
    const std::string& profile = arguments.arrOperands[0];
    std::error_code error;
    const std::string path = std::filesystem::absolute(profile, error).lexically_normal().string();
    // A path for which cmpl_FileIdOf finds no id is handled like an unreadable one.
    if (error || cmpl_FileIdOf(path) == std::nullopt) {
        std::fprintf(stderr, "belvane-cli: cannot read '%s'\n", profile.c_str());
        return 2;
    }
    std::string page;
    std::string problem;
    // A false return means the profile did not compile or a page is already there. Both exit 1,
    // and problem gives the reason.
    if (!WriteSettingsForm(path, page, problem)) {
        std::fprintf(stderr, "belvane-cli: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%s\n", page.c_str());
    return 0;
}

// Every subcommand: parsing, --help and the usage all come from here.
const CliProgram kProgram = {
    .strName = "belvane-cli",
    .arrCommands = {
        {.strName = "compile",
         .arrOptions = {{{"--json"},
                         "print nothing but one JSON object per message on stdout:\n"
                         "{\"text\", \"start\", \"end\", \"file\", \"ms\"}; stage markers included"},
                        {{"-v", "--verbose"}, "also print the stage markers (cmpl_StringToTags, cmpl_Compile)"}},
         .arrOperands = {{"PROFILE.ev", "profile"}},
         .strAbout = "Compiles a profile (code page 1251 text) as the editor does and, when it\n"
                     "compiles, writes the compiled profile beside it (dev.ev -> dev.evc). A failed\n"
                     "compile deletes any older compiled profile there. Files named by #F are read\n"
                     "relative to the profile's folder.\n"
                     "\n"
                     "Messages go to stderr, converted to UTF-8, as FILE:LINE:COL: error|warning|note: TEXT\n"
                     "when they point into a file, plainly otherwise.\n",
         .bTakesHelp = true,
         .pRun = Compile},
        {.strName = "form",
         .arrOperands = {{"PROFILE.ev", "profile"}},
         .strAbout = "form writes a first settings form for the profile as PROFILE.html beside it:\n"
                     "one section per group, one element per macro. It never replaces a page that\n"
                     "is there already, and writes nothing for a profile that does not compile.\n",
         .strArgumentsProblem = "form takes one profile",
         .pRun = WriteForm},
    },
    .strClosing = "Exit status: 0 compiled and written, 1 the compile failed (or the form page\n"
                  "exists), 2 bad usage, a profile that cannot be read, or messages that cannot\n"
                  "be written.\n",
};

}  // namespace

int main(int argc, char** argv) {
    // The program's name is dropped from argv. RunCli's result becomes the process exit status.
    return RunCli(kProgram, std::vector<std::string>(argv + 1, argv + argc));
}
