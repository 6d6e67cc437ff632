#include "lsp/ProfileCheck.h"

namespace lsp {

void CheckProfile(const std::string& path, std::string_view text, const IncludeReader& readFile,
                  ProfileCheck& check) {
    check.messages.clear();
    check.macros.clear();
    check.references.clear();
    check.groups.clear();
    check.arrCompiledFiles.clear();
    CompileSettings settings;
    CodeBuffer code;
    CompileContext context = cmpl_MakeContext(path);
    context.fnReadFile = readFile;
    cmpl_StringToTags(text, check.tags);
    check.bOk = cmpl_Compile(text, path, &check.macros, &check.references, check.groups, check.arrCompiledFiles,
                             check.messages, settings, check.tags, code, &context);
}

}  // namespace lsp
