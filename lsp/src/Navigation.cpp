// Hover, go to definition and find references.

#include <algorithm>

#include "FeatureSupport.h"
#include "compiler/Cp1251.h"
#include "lsp/Markdown.h"

namespace lsp {

namespace {

// Writes an LSP Hover object whose range is the hovered tag, so the editor highlights the whole
// token.
void WriteMarkdown(JsonWriter& out, const std::string& markdown, const Range& range) {
    out.BeginObject().Key("contents").BeginObject();
    out.Key("kind").String("markdown").Key("value").String(markdown).EndObject();
    out.Key("range");
    WriteRange(out, range);
    out.EndObject();
}

// Where the last definition of name (followed by followingKind) stands in the file at path.
bool WriteDefinitionIn(Workspace& workspace, Document& document, const std::string& path, std::string_view name,
                       int32_t followingKind, JsonWriter& out) {
    FileView file;
    if (!ViewFile(workspace, document, path, file)) {
        return false;
    }
    // The callers pass TAG_OPEN for a macro and TAG_COLON for a reference as the kind that must
    // follow the name; a negative index means none was found.
    const ptrdiff_t index = FindDefinition(*file.pTags, name, followingKind);
    if (index < 0) {
        return false;
    }
    const Tag& tag = (*file.pTags)[static_cast<size_t>(index)];
    WriteLocation(out, file.strUri, file.pMap->ToRange(tag.nStart, tag.nEnd));
    return true;
}

// The string of an #F directive at or right after tag.
const Tag* FileNameAt(const TagList& tags, const Tag* tag) {
    if (tag->nKind == TAG_DIRECTIVE && tag->strText == "#F") {
        // Loops over a TagList stop at TAG_END, so tag[1] is at worst that end tag; a #F with no
        // string after it yields nothing.
        return tag[1].nKind == TAG_STRING ? tag + 1 : nullptr;
    }
    // The tags.data() check keeps tag[-1] from reading before the first tag when the cursor is on
    // a string at the very start.
    if (tag->nKind == TAG_STRING && tag != tags.data() && tag[-1].nKind == TAG_DIRECTIVE && tag[-1].strText == "#F") {
        return tag;
    }
    return nullptr;
}

}  // namespace

// The tag under the cursor decides the hover. A macro wins over a reference with the same name, #F
// and ##G get fixed help, and anything else answers null. False is returned only when the position
// cannot be read.
bool WriteHover(Workspace&, Document& document, const JsonValue& params, JsonWriter& out) {
    int32_t offset = 0;
    if (!OffsetOf(document, params, offset)) {
        return false;
    }
    const Tag* tag = TagAt(document.check.tags, offset);
    std::string markdown;
    if (!tag) {
    } else if (tag->nKind == TAG_NAME) {
        if (const MacroRecord* macro = MacroOf(document, tag->strText)) {
            markdown = MacroMarkdown(*macro, document.strPath);
        } else if (const ReferenceRecord* reference = document.check.references.FindReference(tag->strText)) {
            markdown = ReferenceMarkdown(*reference, document.strPath);
        }
    } else if (tag->nKind == TAG_DIRECTIVE && tag->strText == "#F") {
        markdown = FileDirectiveMarkdown();
    } else if (tag->nKind == TAG_SETTING && tag->strText == "##G") {
        markdown = GroupDirectiveMarkdown();
    }
    if (markdown.empty()) {
        out.Null();
    } else {
        // tag is non-null here, since markdown is only set on branches where a tag was found.
        WriteMarkdown(out, markdown, document.map.ToRange(tag->nStart, tag->nEnd));
    }
    return true;
}

// A macro's definition is searched in the file its record names, a reference's only in this
// document. A #F file name, or the #F just before it, leads to the included file. Anything
// unresolved, including a failed lookup, answers null rather than an error.
bool WriteDefinition(Workspace& workspace, Document& document, const JsonValue& params, JsonWriter& out) {
    int32_t offset = 0;
    if (!OffsetOf(document, params, offset)) {
        return false;
    }
    const TagList& tags = document.check.tags;
    const Tag* tag = TagAt(tags, offset);
    if (tag && tag->nKind == TAG_NAME) {
        if (const MacroRecord* macro = MacroOf(document, tag->strText)) {
            if (WriteDefinitionIn(workspace, document, macro->strFile, tag->strText, TAG_OPEN, out)) {
                return true;
            }
        } else if (document.check.references.FindReference(tag->strText)) {
            if (WriteDefinitionIn(workspace, document, document.strPath, tag->strText, TAG_COLON, out)) {
                return true;
            }
        }
    } else if (const Tag* fileName = tag ? FileNameAt(tags, tag) : nullptr) {
        const std::string path = IncludedPath(document.strPath, *fileName);
        if (!path.empty()) {
            // The target is the whole file, so a default Range is sent.
            WriteLocation(out, workspace.UriOf(path), Range{});
            return true;
        }
    }
    out.Null();
    return true;
}

bool WriteReferences(Workspace& workspace, Document& document, const JsonValue& params, JsonWriter& out) {
    int32_t offset = 0;
    if (!OffsetOf(document, params, offset)) {
        return false;
    }
    // includeDeclaration counts only when it is a boolean; if it is missing or of another type,
    // declarations are left out.
    const bool withDeclaration = params["context"]["includeDeclaration"].IsBool() &&
                                 params["context"]["includeDeclaration"].Bool();
    const Tag* tag = TagAt(document.check.tags, offset);
    out.BeginArray();
    if (!tag || tag->nKind != TAG_NAME) {
        out.EndArray();
        return true;
    }
    const std::string name(tag->strText);
    // A macro is used in every file of the compile; a reference only in its own file.
    const bool macro = MacroOf(document, name) != nullptr;
    if (!macro && !document.check.references.FindReference(name)) {
        out.EndArray();
        return true;
    }
    // The document's own file comes first, and compiled files are added once each, so a file
    // reached through two #F directives is searched only once.
    std::vector<std::string> files{document.strPath};
    if (macro) {
        for (const std::string& path : document.check.arrCompiledFiles) {
            if (std::find(files.begin(), files.end(), path) == files.end()) {
                files.push_back(path);
            }
        }
    }
    const int32_t declarationKind = macro ? TAG_OPEN : TAG_COLON;
    for (const std::string& path : files) {
        FileView file;
        // A file that cannot be viewed is skipped, and the other files still report.
        if (!ViewFile(workspace, document, path, file)) {
            continue;
        }
        const TagList& tags = *file.pTags;
        for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
            if (tags[i].nKind != TAG_NAME || tags[i].strText != name) {
                continue;
            }
            // Without includeDeclaration, a name whose next significant tag is the declaration
            // kind is left out. For a macro, "X" followed by TAG_OPEN is skipped, while a plain
            // use of X is listed.
            if (!withDeclaration && tags[NextSignificant(tags, i)].nKind == declarationKind) {
                continue;
            }
            WriteLocation(out, file.strUri, file.pMap->ToRange(tags[i].nStart, tags[i].nEnd));
        }
    }
    out.EndArray();
    return true;
}

}  // namespace lsp
