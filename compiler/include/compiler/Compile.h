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

// Reads an included file as cmpl_ReadFile does (0 or an errno value).
using IncludeReader = std::function<int(const std::string& path, std::string& bytes, FileId* id)>;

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
    // Reads the included files; when empty, from disk.
    IncludeReader fnReadFile;
    int64_t nTagsLeft = CMPL_MAX_EXPANSION_TAGS;
    int64_t nBytesLeft = CMPL_MAX_EXPANSION_BYTES;
};

// A context for a compile whose top-level file is profilePath: includes resolve
// against its folder, or the current directory when it has no path.
CompileContext cmpl_MakeContext(const std::string& profilePath);

// What a caller may choose about one compile besides its text and path.
struct CompileOptions {
    // The settings before the profile's ## directives change them.
    CompileSettings settings;
    // The folder that relative #F names resolve against; empty: the profile's
    // folder, or the current directory for a profile without a path.
    std::string strIncludeFolder;
    // Reads the included files; when empty, from disk. An editor hands in the
    // text it holds for a file it has open.
    IncludeReader fnReadFile;
};

// Everything one compile learns about a profile. After a failed compile the code
// and the tables hold what the stages made before the failure.
struct CompileResult {
    bool bOk = false;           // every stage of every file succeeded
    CodeBuffer code;            // the code image
    CompileSettings settings;   // as the ## directives of all files left them (title, ##V, ##A...)
    MessageList messages;       // the separator line, the stage markers, the stages' messages
    MacroTable macros;          // each file's included macros before its own
    ReferenceTable references;  // the profile's own references
    GroupTable groups;
    TagList tags;               // the profile's tags; macro uses carry their expansions
    std::vector<std::string> arrCompiledFiles;  // the profile, then each file as it was included
};

// Compiles a profile's text; touches no file but reading the included ones
// (through options.fnReadFile when given).
// profilePath (empty for a profile never saved) names the profile in messages
// and gives the folder of its includes.
CompileResult cmpl_CompileText(std::string_view text, const std::string& profilePath,
                               const CompileOptions& options = {});

// The compiled profile (.evc) beside a profile follows its compiles: removed as a
// compile starts, so that a failed one never leaves an older file behind, and
// written when it succeeded. A compile that writes calls, in this order:
//   cmpl_RemoveCompiledProfile(path);
//   CompileResult result = cmpl_CompileText(text, path);
//   bool written = cmpl_WriteCompiledProfile(path, result);
void cmpl_RemoveCompiledProfile(const std::string& profilePath);

// When the compile succeeded, writes the title, a zero byte and the code image to
// cmpl_CompiledPath(profilePath) and appends the closing line to result.messages
// ("save first" for a profile without a path, output failed, or the compiled file
// and its size). True when the file was written; false, adding nothing, after a
// failed compile.
bool cmpl_WriteCompiledProfile(const std::string& profilePath, CompileResult& result);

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
// at: the file's tag the operand is or came from, where a message points.
bool cmpl_CheckOperand(const std::string& filePath, const Tag& operand, const Tag& at,
                       int32_t expectedKind, MessageList& messages, int64_t maximum);
