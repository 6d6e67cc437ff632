/*
 * Shared helpers for the feature answers. They read positions and ranges from JSON parameters and
 * turn them into offsets through a document's TextMap. They also locate tags, macros and
 * definitions in a checked tag list and write ranges and locations back as JSON. Tag searches
 * expect the list to be ordered by start and to end with a TAG_END tag. ViewFile and IncludedPath
 * let an answer step from the document into the files it includes.
 */
#include "FeatureSupport.h"

#include <algorithm>

#include "compiler/Cp1251.h"
#include "compiler/ProfileFiles.h"

namespace lsp {

bool ViewFile(Workspace& workspace, Document& document, const std::string& path, FileView& view) {
    if (path == document.strPath) {
        // Its own path uses the document's current map and checked tags rather than a workspace
        // lookup.
        view = {document.strUri, &document.map, &document.check.tags};
        return true;
    }
    view.pTags = workspace.TagsOf(path);
    view.pMap = workspace.MapOf(path);
    view.strUri = workspace.UriOf(path);
    // The URI is set even on failure; success needs both tags and map.
    return view.pTags && view.pMap;
}

const Tag* TagAt(const TagList& tags, int32_t offset) {
    const auto end = std::find_if(tags.begin(), tags.end(), [](const Tag& tag) { return tag.nKind == TAG_END; });
    // Only tags before the end tag are searched. after is the first tag starting past offset, so
    // the one before it is the last starting at or before offset. With tags [0,3] and [5,8],
    // offset 4 finds the first, which ends at 3, so the result is null.
    const auto after = std::upper_bound(tags.begin(), end, offset,
                                        [](int32_t o, const Tag& tag) { return o < tag.nStart; });
    if (after == tags.begin() || offset > (after - 1)->nEnd) {
        return nullptr;
    }
    return &*(after - 1);
}

bool OffsetOf(const Document& document, const JsonValue& params, int32_t& offset) {
    Position position;
    if (!ReadPosition(params["position"], position)) {
        return false;
    }
    offset = document.map.ToOffset(position);
    return true;
}

size_t NextSignificant(const TagList& tags, size_t i) {
    do {
        // Precondition: a TAG_END follows i, since nothing else stops the scan.
        ++i;
    } while (tags[i].nKind == TAG_COMMENT || tags[i].nKind == TAG_DOC_COMMENT || tags[i].nKind == TAG_LINE_COMMENT);
    return i;
}

const MacroRecord* MacroOf(const Document& document, std::string_view name) {
    const MacroRecord* first = nullptr;
    for (const MacroRecord& macro : document.check.macros) {
        if (macro.strName != name) {
            continue;
        }
        // A definition from the document's own file returns at once, even after an included one.
        if (macro.strFile == document.strPath) {
            return &macro;
        }
        if (!first) {
            first = &macro;
        }
    }
    return first;
}

ptrdiff_t FindDefinition(const TagList& tags, std::string_view name, int32_t followingKind) {
    ptrdiff_t found = -1;
    // Every match overwrites found, so the last definition wins: a name defined at tags 2 and 9
    // gives 9.
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind == TAG_NAME && tags[i].strText == name &&
            tags[NextSignificant(tags, i)].nKind == followingKind) {
            found = static_cast<ptrdiff_t>(i);
        }
    }
    return found;
}

std::string IncludedPath(const std::string& includingPath, const Tag& fileName) {
    if (fileName.nKind != TAG_STRING || fileName.strText.size() < 2) {
        return {};
    }
    const std::string_view name = fileName.strText.substr(1, fileName.strText.size() - 2);
    const std::string folder = cmpl_FolderOf(includingPath);
    // The #F text is tried first converted from code page 1251 to UTF-8, then as its raw bytes;
    // empty when neither gives a file id.
    std::string path = cmpl_ResolveInclude(folder, Cp1251ToUtf8(name));
    if (!cmpl_FileIdOf(path)) {
        path = cmpl_ResolveInclude(folder, name);
        if (!cmpl_FileIdOf(path)) {
            return {};
        }
    }
    return path;
}

}  // namespace lsp

namespace lsp {

bool ReadPosition(const JsonValue& value, Position& position) {
    const JsonValue& line = value["line"];
    const JsonValue& character = value["character"];
    // The bounds keep the cast to int32_t exact; a negative or non-integer field fails the whole
    // position.
    if (!line.IsInteger() || !character.IsInteger() || line.Integer() < 0 || character.Integer() < 0 ||
        line.Integer() > INT32_MAX || character.Integer() > INT32_MAX) {
        return false;
    }
    position = {static_cast<int32_t>(line.Integer()), static_cast<int32_t>(character.Integer())};
    return true;
}

bool ReadRange(const JsonValue& value, Range& range) {
    return ReadPosition(value["start"], range.start) && ReadPosition(value["end"], range.end);
}

void WriteRange(JsonWriter& out, const Range& range) {
    out.BeginObject();
    out.Key("start").BeginObject().Key("line").Integer(range.start.nLine);
    out.Key("character").Integer(range.start.nCharacter).EndObject();
    out.Key("end").BeginObject().Key("line").Integer(range.end.nLine);
    out.Key("character").Integer(range.end.nCharacter).EndObject();
    out.EndObject();
}

void WriteLocation(JsonWriter& out, const std::string& uri, const Range& range) {
    out.BeginObject().Key("uri").String(uri).Key("range");
    WriteRange(out, range);
    out.EndObject();
}

}  // namespace lsp
