#pragma once
// The compile driver, the per-file compile and its stages.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/Messages.h"
#include "compiler/Tables.h"
#include "compiler/Tags.h"

using CodeBuffer = std::vector<uint8_t>;

// Compiles a profile's text and, on success, writes the compiled profile (.evc)
// beside the profile. macros, references and compiledFile are optional.
bool cmpl_CompileProfile(const std::string& profilePath, std::string_view text,
                         MacroTable* macros, ReferenceTable* references, GroupTable& groups,
                         MessageList& messages, TagList& tags, CodeBuffer& code,
                         std::string* compiledFile = nullptr);

// The per-file compile, for the profile and for each included file.
bool cmpl_Compile(std::string_view text, const std::string& filePath, MacroTable* macros,
                  ReferenceTable* references, GroupTable& groups,
                  std::vector<std::string>& compiledFiles, MessageList& messages,
                  CompileSettings& settings, TagList& tags, CodeBuffer& code);

bool cmpl_CollectMacros(std::string_view text, const TagList& tags, MacroTable& macros,
                        GroupTable& groups, const std::string& filePath, MessageList& messages);
void cmpl_CollectReferences(const TagList& tags, ReferenceTable& references,
                            const std::string& filePath);
bool cmpl_IncludeFiles(MacroTable& includedMacros, std::vector<std::string>& compiledFiles,
                       MessageList& messages, CompileSettings& settings, TagList& tags,
                       const std::string& filePath, CodeBuffer& code, GroupTable& groups);
bool cmpl_ExpandMacros(const std::string& filePath, TagList& tags, MacroTable& macros,
                       MessageList& messages);
bool cmpl_CheckNames(const std::string& filePath, const TagList& tags, const MacroTable& macros,
                     const ReferenceTable& references, MessageList& messages);
bool cmpl_GenerateCode(const std::string& filePath, const TagList& tags,
                       ReferenceTable& references, MessageList& messages,
                       CompileSettings& settings, CodeBuffer& code);
bool cmpl_CheckOperand(const std::string& filePath, const Tag& operand, int32_t expectedKind,
                       MessageList& messages, int64_t maximum);
