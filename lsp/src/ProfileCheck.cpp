#include "lsp/ProfileCheck.h"

namespace lsp {

CompileResult CheckProfile(const std::string& path, std::string_view text, const IncludeReader& readFile) {
    CompileOptions options;
    options.fnReadFile = readFile;
    CompileResult check = cmpl_CompileText(text, path, options);
    // The image is never written; only the tables and messages are kept.
    CodeBuffer().swap(check.code);
    return check;
}

}  // namespace lsp
