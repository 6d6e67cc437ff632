#pragma once
// The compile driver, the per-file compile and its stages.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/Messages.h"
#include "compiler/ProfileFiles.h"
#include "compiler/Tables.h"
#include "compiler/Tags.h"

using CodeBuffer = std::vector<uint8_t>;

// Bounds on one compile, far above what any device holds, so that no profile can
// hang the editor or exhaust its memory (macros that each use the next one twice
// grow exponentially, and so do files that each include the next one twice).
inline constexpr int64_t CMPL_MAX_EXPANSION_TAGS = 524'288;      // tags made for expansions and included files
inline constexpr int64_t CMPL_MAX_EXPANSION_BYTES = 8'388'608;   // text tokenized for them
inline constexpr int64_t CMPL_INCLUDE_COST = 256;                // tags charged for opening and compiling a file, besides its own
inline constexpr size_t CMPL_MAX_EXPANSION_DEPTH = 1000;         // macro uses nested in each other
inline constexpr size_t CMPL_MAX_CODE_BYTES = 16'777'216;        // code image

// What the files of one compile share besides the settings: the folder that
// relative #F names resolve against, the chain of files being compiled (a file
// already on it is an include cycle), and the work still allowed.
struct CompileContext {
    std::string strBaseFolder;
    std::vector<FileId> arrIncludeChain;
    // The macros and references of the files that include the one being compiled,
    // to tell a name they define (not visible in it) from one nobody defines.
    std::vector<const MacroTable*> arrIncludingMacros;
    std::vector<const ReferenceTable*> arrIncludingReferences;
    // Reads an included file as cmpl_ReadFile does; when empty, from disk. An
    // editor hands in the text it holds for a file it has open.
    std::function<int(const std::string& path, std::string& bytes, FileId* id)> fnReadFile;
    int64_t nTagsLeft = CMPL_MAX_EXPANSION_TAGS;
    int64_t nBytesLeft = CMPL_MAX_EXPANSION_BYTES;
};

// A context for a compile whose top-level file is profilePath: includes resolve
// against its folder, or the current directory when it has no path.
CompileContext cmpl_MakeContext(const std::string& profilePath);

// Compiles a profile's text and, on success, writes the compiled profile (.evc)
// beside the profile. macros, references and compiledFile are optional.
bool cmpl_CompileProfile(const std::string& profilePath, std::string_view text,
                         MacroTable* macros, ReferenceTable* references, GroupTable& groups,
                         MessageList& messages, TagList& tags, CodeBuffer& code,
                         std::string* compiledFile = nullptr);

// The per-file compile, for the profile and for each included file. Without a
// context the file is compiled as a top-level file of its own.
bool cmpl_Compile(std::string_view text, const std::string& filePath, MacroTable* macros,
                  ReferenceTable* references, GroupTable& groups,
                  std::vector<std::string>& compiledFiles, MessageList& messages,
                  CompileSettings& settings, TagList& tags, CodeBuffer& code,
                  CompileContext* context = nullptr);

bool cmpl_CollectMacros(std::string_view text, const TagList& tags, MacroTable& macros,
                        GroupTable& groups, const std::string& filePath, MessageList& messages);
void cmpl_CollectReferences(const TagList& tags, ReferenceTable& references,
                            const std::string& filePath);
bool cmpl_IncludeFiles(MacroTable& includedMacros, std::vector<std::string>& compiledFiles,
                       MessageList& messages, CompileSettings& settings, TagList& tags,
                       const std::string& filePath, CodeBuffer& code, GroupTable& groups,
                       CompileContext* context = nullptr);
// laterMacros: the table of a later pass over the same tags (the included macros
// after the file's own), whose names may still be expanded, each use apart.
bool cmpl_ExpandMacros(const std::string& filePath, TagList& tags, MacroTable& macros,
                       MessageList& messages, CompileContext* context = nullptr,
                       const MacroTable* laterMacros = nullptr);
// includedMacros, when given, is searched as well: the file's names may be defined
// in the file (macros) or in the files it includes.
bool cmpl_CheckNames(const std::string& filePath, const TagList& tags, const MacroTable& macros,
                     const ReferenceTable& references, MessageList& messages,
                     const MacroTable* includedMacros = nullptr,
                     const CompileContext* context = nullptr);
bool cmpl_GenerateCode(const std::string& filePath, const TagList& tags,
                       ReferenceTable& references, MessageList& messages,
                       CompileSettings& settings, CodeBuffer& code);
bool cmpl_CheckOperand(const std::string& filePath, const Tag& operand, int32_t expectedKind,
                       MessageList& messages, int64_t maximum);
