#pragma once
// What the answers share: reading positions, finding tags and definitions, and
// the files of a check as the client sees them.

#include <string>
#include <string_view>

#include "lsp/Features.h"

namespace lsp {

// One file as the answers see it: its URI, its text and its tags.
struct FileView {
    std::string strUri;
    const TextMap* pMap = nullptr;
    const TagList* pTags = nullptr;
};

// The file at path: the document itself when path is its own, else an open
// document or the file on disk. False when it cannot be read.
bool ViewFile(Workspace& workspace, Document& document, const std::string& path, FileView& view);

// The tag holding offset, before the end tag; null when white space is there.
const Tag* TagAt(const TagList& tags, int32_t offset);

// The offset of the document's position in params; false without a usable position.
bool OffsetOf(const Document& document, const JsonValue& params, int32_t& offset);

// The next tag after index i that is not a comment (the end tag at the latest).
size_t NextSignificant(const TagList& tags, size_t i);

// The macro a name stands for in the document: its own definition first, as
// expansion takes it, else the first of the included ones.
const MacroRecord* MacroOf(const Document& document, std::string_view name);

// The index of the name tag of the last definition of name in tags (a name followed
// by an opening brace, or by a colon for a reference); -1 when there is none.
ptrdiff_t FindDefinition(const TagList& tags, std::string_view name, int32_t followingKind);

// The path of the file an #F string in the file at includingPath names, as the
// include step finds it; empty when it does not exist.
std::string IncludedPath(const std::string& includingPath, const Tag& fileName);

}  // namespace lsp
