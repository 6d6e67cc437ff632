// belvane-lsp: the profile language for any editor, over standard input and output.

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "lsp/Server.h"
#include "lsp/Transport.h"

namespace {

constexpr const char* kUsage =
    "Usage: belvane-lsp [--stdio]\n"
    "A language server for Belvane profiles (.ev): speaks the Language Server\n"
    "Protocol on standard input and output; an editor starts it.\n"
    "Files are read as code page 1251; no file is ever written.\n"
    "\n"
    "  --stdio    talk over standard input and output (the default)\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

// Options are handled in order: --help or -h, and --version, print and exit 0 at once, while any
// argument other than --stdio exits 2. So "--help --bogus" succeeds but "--stdio --bogus" fails.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("belvane-lsp %s\n", lsp::ServerVersion());
            return 0;
        }
        if (std::strcmp(argv[i], "--stdio") != 0) {
            std::fprintf(stderr, "belvane-lsp: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    // With no options, or only --stdio, the server runs on standard input and output, and its
    // result is the exit status.
    return lsp::RunServer(STDIN_FILENO, STDOUT_FILENO);
}
