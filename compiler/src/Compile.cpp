/*
 * Compiles one file's tags into code in a fixed order: check tags, collect macros and references,
 * include files, expand macros, check names, then generate code. Each step reports through
 * messages, and the first failure ends the run with false. cmpl_MakeContext builds the context
 * that a caller without one gets.
 */
#include "compiler/Compile.h"

#include "Texts.h"

// The context's base folder is the profile's folder, and its include chain starts with the
// profile's file id when one is found.
CompileContext cmpl_MakeContext(const std::string& profilePath) {
    CompileContext context;
    context.strBaseFolder = cmpl_FolderOf(profilePath);
    if (const std::optional<FileId> id = cmpl_FileIdOf(profilePath)) {
        context.arrIncludeChain.push_back(*id);
    }
    return context;
}

bool cmpl_Compile(std::string_view text, const std::string& filePath, MacroTable* macros,
                  ReferenceTable* references, GroupTable& groups,
                  std::vector<std::string>& compiledFiles, MessageList& messages,
                  CompileSettings& settings, TagList& tags, CodeBuffer& code,
                  CompileContext* context) {
    // A caller that passes no context gets a fresh one made from this file's path.
    CompileContext ownContext;
    if (!context) {
        ownContext = cmpl_MakeContext(filePath);
        context = &ownContext;
    }
    // The file is listed as compiled even when a later step fails.
    compiledFiles.push_back(filePath);
    if (!cmpl_CheckTags(tags, filePath, messages)) {
        return false;
    }
    MacroTable ownMacros;
    if (!cmpl_CollectMacros(text, tags, ownMacros, groups, filePath, messages)) {
        return false;
    }
    ReferenceTable ownReferences;
    cmpl_CollectReferences(tags, ownReferences, filePath);
    MacroTable includedMacros;
    // These are pushed only around cmpl_IncludeFiles and popped before its result is checked, so
    // the context's stacks are left as they were whether including succeeds or fails.
    context->arrIncludingMacros.push_back(&ownMacros);
    context->arrIncludingReferences.push_back(&ownReferences);
    const bool included = cmpl_IncludeFiles(includedMacros, compiledFiles, messages, settings, tags,
                                            filePath, code, groups, context);
    context->arrIncludingMacros.pop_back();
    context->arrIncludingReferences.pop_back();
    if (!included) {
        return false;
    }
    messages.Add(cmpl_PathText(cmpl_FileNameOf(filePath)), -1, -1, filePath);
    if (macros) {
        macros->Append(includedMacros);
        macros->Append(ownMacros);
    }
    // The file's own macros are expanded first, with the included ones passed along, and then the
    // included macros.
    if (!cmpl_ExpandMacros(filePath, tags, ownMacros, messages, context, &includedMacros) ||
        !cmpl_ExpandMacros(filePath, tags, includedMacros, messages, context)) {
        return false;
    }
    if (!cmpl_CheckNames(filePath, tags, ownMacros, ownReferences, messages, &includedMacros, context)) {
        return false;
    }
    if (references) {
        references->Append(ownReferences);
    }
    return cmpl_GenerateCode(filePath, tags, ownReferences, messages, settings, code);
}
