#pragma once
// One check of a profile for the editor: everything a compile learns, no file written.

#include <string>
#include <string_view>

#include "compiler/Compile.h"

namespace lsp {

// Compiles text as the profile at path (empty for one never saved); included
// files come through readFile. The result keeps no code image.
CompileResult CheckProfile(const std::string& path, std::string_view text, const IncludeReader& readFile);

}  // namespace lsp
