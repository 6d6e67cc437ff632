// belvane-cli: compiles a profile from the command line with the same library as
// the editor, and reports its messages.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "MessagePrinter.h"
#include "compiler/Compile.h"
#include "form/SettingsForm.h"

namespace {

constexpr const char* kUsage =
    "Usage: belvane-cli compile [--json] [-v] PROFILE.ev\n"
    "       belvane-cli form PROFILE.ev\n"
    "       belvane-cli --help\n"
    "\n"
    "Compiles a profile (code page 1251 text) as the editor does and, when it\n"
    "compiles, writes the compiled profile beside it (dev.ev -> dev.evc). A failed\n"
    "compile deletes any older compiled profile there. Files named by #F are read\n"
    "relative to the profile's folder.\n"
    "\n"
    "Messages go to stderr, converted to UTF-8, as FILE:LINE:COL: error|warning|note: TEXT\n"
    "when they point into a file, plainly otherwise.\n"
    "\n"
    "  --json   print nothing but one JSON object per message on stdout:\n"
    "           {\"text\", \"start\", \"end\", \"file\", \"ms\"}; stage markers included\n"
    "  -v       also print the stage markers (cmpl_StringToTags, cmpl_Compile)\n"
    "  --help   show this text\n"
    "\n"
    "form writes a first settings form for the profile as PROFILE.html beside it:\n"
    "one section per group, one element per macro. It never replaces a page that\n"
    "is there already, and writes nothing for a profile that does not compile.\n"
    "\n"
    "Exit status: 0 compiled and written, 1 the compile failed (or the form page\n"
    "exists), 2 bad usage, a profile that cannot be read, or messages that cannot\n"
    "be written.\n";

// Command line of "compile".
struct Options {
    bool bJson = false;
    bool bVerbose = false;
    std::string strProfile;
};

int UsageError(const std::string& problem) {
    std::fprintf(stderr, "belvane-cli: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
}

int Compile(const Options& options) {
    std::error_code error;
    std::filesystem::path absolute =
        std::filesystem::absolute(options.strProfile, error).lexically_normal();
    if (!absolute.has_filename() && absolute != absolute.root_path()) {
        absolute = absolute.parent_path();  // "dir/" names the folder itself
    }
    const std::string path = absolute.string();
    if (error) {
        std::fprintf(stderr, "belvane-cli: cannot read '%s': %s\n", options.strProfile.c_str(),
                     error.message().c_str());
        return 2;
    }
    std::string bytes;
    if (const int readError = cmpl_ReadFile(path, bytes); readError != 0) {
        std::fprintf(stderr, "belvane-cli: cannot read '%s': %s\n", path.c_str(),
                     std::strerror(readError));
        return 2;
    }
    std::string text = cmpl_EditorText(std::move(bytes));
    const std::string folder = cmpl_FolderOf(path);
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "belvane-cli: cannot enter '%s': %s\n", folder.c_str(),
                     std::strerror(errno));
        return 2;
    }

    GroupTable groups;
    MessageList messages;
    TagList tags;
    CodeBuffer code;
    const bool compiled =
        cmpl_CompileProfile(path, text, nullptr, nullptr, groups, messages, tags, code);

    // The tags hold their own copy of the text: the printer takes this one.
    MessagePrinter printer(path, std::move(text));
    FILE* out = options.bJson ? stdout : stderr;
    // One write per buffer, not per line: a profile can have a message per byte.
    std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
    if (options.bJson) {
        printer.PrintJson(messages, out);
    } else {
        printer.PrintText(messages, options.bVerbose, out);
    }
    // Messages that never arrived (a full disk, a closed pipe) are a failure of their own.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        const int writeError = errno;
        if (out != stderr) {
            std::fprintf(stderr, "belvane-cli: cannot write the messages: %s\n", std::strerror(writeError));
        }
        return 2;
    }
    return compiled ? 0 : 1;
}

int WriteForm(const std::string& profile) {
    std::error_code error;
    const std::string path = std::filesystem::absolute(profile, error).lexically_normal().string();
    if (error || cmpl_FileIdOf(path) == std::nullopt) {
        std::fprintf(stderr, "belvane-cli: cannot read '%s'\n", profile.c_str());
        return 2;
    }
    std::string page;
    std::string problem;
    if (!WriteSettingsForm(path, page, problem)) {
        std::fprintf(stderr, "belvane-cli: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%s\n", page.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.empty()) {
        return UsageError("no command given");
    }
    if (args[0] == "form") {
        if (args.size() != 2 || (args[1].size() > 1 && args[1][0] == '-')) {
            return UsageError("form takes one profile");
        }
        return WriteForm(args[1]);
    }
    if (args[0] != "compile") {
        return UsageError("unknown command '" + args[0] + "'");
    }
    Options options;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") {
            options.bJson = true;
        } else if (arg == "-v" || arg == "--verbose") {
            options.bVerbose = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option '" + arg + "'");
        } else if (!options.strProfile.empty()) {
            return UsageError("more than one profile given");
        } else {
            options.strProfile = arg;
        }
    }
    if (options.strProfile.empty()) {
        return UsageError("no profile given");
    }
    return Compile(options);
}
