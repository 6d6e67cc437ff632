#pragma once
// One check of a profile for the editor: everything a compile learns, no file written.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/Compile.h"

namespace lsp {

struct ProfileCheck {
    bool bOk = false;
    MessageList messages;
    MacroTable macros;
    ReferenceTable references;
    GroupTable groups;
    TagList tags;  // of the text checked, with the expansions of its macro uses
    std::vector<std::string> arrCompiledFiles;
};

// Reads an included file (as cmpl_ReadFile does).
using IncludeReader = std::function<int(const std::string& path, std::string& bytes, FileId* id)>;

// Compiles text as the profile at path (empty for one never saved) into check;
// included files come through readFile.
void CheckProfile(const std::string& path, std::string_view text, const IncludeReader& readFile,
                  ProfileCheck& check);

}  // namespace lsp
