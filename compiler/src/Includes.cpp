/*
 * Walks a file's tags for "#F" directives and compiles each named file where it stands, appending
 * the macros it defines to includedMacros. A CompileContext carries the base folder, an optional
 * file reader, the chain of files being compiled and the tag and byte budgets left. It is made
 * here from filePath only when the caller passes none. Nested compiles get the same context, so
 * the budgets and the cycle check cover the whole tree of includes. Any failure adds a message and
 * returns false at once.
 */
#include <algorithm>
#include <cerrno>

#include "TagWalk.h"
#include "Texts.h"
#include "compiler/Compile.h"
#include "compiler/Cp1251.h"

namespace {

void Report(MessageList& messages, std::string_view pattern, const Tag& name,
            const std::string& filePath) {
    messages.Add(FormatText(pattern, {name.strText}), name.nStart, name.nEnd, filePath);
}

// Counts the tags before the TAG_END tag; the list must end with one, as cmpl_StringToTags always
// writes.
int64_t CountTags(const TagList& tags) {
    int64_t count = 0;
    while (tags[count].nKind != TAG_END) {
        ++count;
    }
    return count;
}

}  // namespace

bool cmpl_IncludeFiles(MacroTable& includedMacros, std::vector<std::string>& compiledFiles,
                       MessageList& messages, CompileSettings& settings, TagList& tags,
                       const std::string& filePath, CodeBuffer& code, GroupTable& groups,
                       CompileContext* context) {
    // Declared outside the branch so that context, which may point at it, stays valid through
    // every nested compile below.
    CompileContext ownContext;
    if (!context) {
        ownContext = cmpl_MakeContext(filePath);
        context = &ownContext;
    }
    std::string bytes;
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind != TAG_DIRECTIVE || tags[i].strText != "#F") {
            continue;
        }
        // Read without a bounds check: when "#F" is the last tag this is the TAG_END tag, which is
        // not a string and so is reported.
        const Tag& name = tags[i + 1];
        if (name.nKind != TAG_STRING) {
            messages.Add(std::string(texts::kFileNameExpected), name.nStart, name.nEnd, filePath);
            return false;
        }
        // The name is code page 1251; names on disk are UTF-8, or were written as raw bytes.
        std::string path = cmpl_ResolveInclude(context->strBaseFolder, Cp1251ToUtf8(Unquoted(name)));
        // A reader set in the context replaces cmpl_ReadFile for every file, including the
        // raw-name retry below.
        const auto read = [context](const std::string& file, std::string& out, FileId* fileId) {
            return context->fnReadFile ? context->fnReadFile(file, out, fileId) : cmpl_ReadFile(file, out, fileId);
        };
        FileId id;
        int error = read(path, bytes, &id);
        // Only a missing file leads to the retry with the unconverted name; any other error, or a
        // retry that also fails, is reported as a file that cannot be opened.
        if (error == ENOENT) {
            const std::string raw = cmpl_ResolveInclude(context->strBaseFolder, Unquoted(name));
            if (raw != path && read(raw, bytes, &id) == 0) {
                path = raw;
                error = 0;
            }
        }
        if (error != 0) {
            Report(messages, texts::kCannotOpen, name, filePath);
            return false;
        }
        std::vector<FileId>& chain = context->arrIncludeChain;
        // The chain holds only files still being compiled, so a file that includes itself directly
        // or through others is stopped, while one file included twice in a row is allowed.
        if (std::find(chain.begin(), chain.end(), id) != chain.end()) {
            Report(messages, texts::kIncludeCycle, name, filePath);
            return false;
        }
        const std::string_view text(bytes.data(), std::min(bytes.size(), bytes.find('\0')));
        // An include costs its tags and text, and a little for the file itself, so
        // that many small files compile but files that each include the next twice stop.
        if (context->nTagsLeft < CMPL_INCLUDE_COST ||
            context->nBytesLeft < static_cast<int64_t>(text.size())) {
            Report(messages, texts::kIncludesTooLarge, name, filePath);
            return false;
        }
        // Example: with 300 tags left after the file's cost, a file that lexes to 400 tags is
        // refused below before it is compiled.
        context->nTagsLeft -= CMPL_INCLUDE_COST;
        context->nBytesLeft -= static_cast<int64_t>(text.size());
        TagList fileTags;
        cmpl_StringToTags(text, fileTags);
        const int64_t count = CountTags(fileTags);
        if (context->nTagsLeft < count) {
            Report(messages, texts::kIncludesTooLarge, name, filePath);
            return false;
        }
        context->nTagsLeft -= count;
        MacroTable fileMacros;
        // Pushed before and popped after the nested compile, so only that compile and its own
        // includes see this file on the chain.
        chain.push_back(id);
        const bool compiled = cmpl_Compile(text, path, &fileMacros, nullptr, groups, compiledFiles,
                                           messages, settings, fileTags, code, context);
        chain.pop_back();
        if (!compiled) {
            return false;
        }
        includedMacros.Append(fileMacros);
        // Skips the name tag just handled.
        ++i;
    }
    return true;
}
