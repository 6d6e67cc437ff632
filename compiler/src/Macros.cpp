#include <algorithm>
#include <optional>

#include "TagWalk.h"
#include "Texts.h"
#include "compiler/Compile.h"
#include "compiler/NameIndex.h"

namespace {

// Bytes from..to-1 of text, clamped to the text.
std::string_view Slice(std::string_view text, int64_t from, int64_t to) {
    // The end is clamped to at least from, so a reversed range gives an empty view instead of
    // failing.
    const auto size = static_cast<int64_t>(text.size());
    from = std::clamp<int64_t>(from, 0, size);
    to = std::clamp<int64_t>(to, from, size);
    return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// The description comment standing immediately before tag i, without /*! and */.
std::string_view DescriptionBefore(const TagList& tags, size_t i) {
    if (i == 0 || tags[i - 1].nKind != TAG_DOC_COMMENT) {
        return {};
    }
    const std::string_view comment = tags[i - 1].strText;
    return comment.size() < 5 ? std::string_view() : comment.substr(3, comment.size() - 5);
}

size_t NextClose(const TagList& tags, size_t i) {
    // Nesting is not counted: the first '}' ends the body, even after another '{'.
    while (tags[i].nKind != TAG_END && tags[i].nKind != TAG_CLOSE) {
        ++i;
    }
    return i;
}

}  // namespace

bool cmpl_CollectMacros(std::string_view text, const TagList& tags, MacroTable& macros,
                        GroupTable& groups, const std::string& filePath, MessageList& messages) {
    NameIndex<MacroTable> macroIndex(macros);
    NameIndex<GroupTable> groupIndex(groups);
    std::string group;
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        const Tag& tag = tags[i];
        if (tag.nKind == TAG_SETTING && tag.strText == "##G") {
            // A "##G" with nothing significant after it ends the collection without a message.
            const Tag& operand = tags[NextSignificant(tags, i)];
            if (operand.nKind == TAG_END) {
                break;
            }
            if (operand.nKind != TAG_STRING) {
                messages.Add(std::string(texts::kGroupNameExpected), operand.nStart, operand.nEnd,
                             filePath);
                return false;
            }
            group = Unquoted(operand);
            const std::string_view description = DescriptionBefore(tags, i);
            // An existing group keeps its old description unless a new one is given.
            if (const ptrdiff_t k = groupIndex.Find(group); k >= 0) {
                if (!description.empty()) {
                    groups[k].strDescription = description;
                }
            } else {
                groups.push_back({group, std::string(description)});
                groupIndex.Add(groups.size() - 1);
            }
        } else if (tag.nKind == TAG_NAME) {
            const size_t open = NextSignificant(tags, i);
            if (tags[open].nKind != TAG_OPEN) {
                continue;
            }
            const size_t close = NextClose(tags, open);
            // A body with no '}' runs to the end of the text.
            const int64_t bodyEnd = tags[close].nKind == TAG_CLOSE
                                        ? tags[close].nStart
                                        : static_cast<int64_t>(text.size());
            // Taken from the text between the braces, so the body keeps its spacing and comments.
            const std::string_view body = Slice(text, int64_t{tags[open].nEnd} + 1, bodyEnd);
            // A redefinition replaces the body, group and file but keeps the first description.
            if (const ptrdiff_t k = macroIndex.Find(tag.strText); k >= 0) {
                MacroRecord& record = macros[k];
                record.strBody = body;
                record.strGroup = group;
                record.strFile = filePath;
            } else {
                macros.push_back({std::string(tag.strText), std::string(body), group, filePath,
                                  std::string(DescriptionBefore(tags, i))});
                macroIndex.Add(macros.size() - 1);
            }
            if (tags[close].nKind == TAG_END) {
                break;
            }
            // The loop's ++i resumes after the '}', so names inside a body are never taken as
            // macro definitions.
            i = close;
        }
    }
    return true;
}

void cmpl_CollectReferences(const TagList& tags, ReferenceTable& references,
                            const std::string& filePath) {
    NameIndex<ReferenceTable> index(references);
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        // Only a name whose next significant tag is a colon counts as a reference; a repeat
        // updates only the file.
        if (tags[i].nKind != TAG_NAME || tags[NextSignificant(tags, i)].nKind != TAG_COLON) {
            continue;
        }
        if (const ptrdiff_t k = index.Find(tags[i].strText); k >= 0) {
            references[k].strFile = filePath;
        } else {
            references.push_back({std::string(tags[i].strText), filePath, std::string(), -1});
            index.Add(references.size() - 1);
        }
    }
}

namespace {

// True when a file that includes this one defines name: it is not visible here.
bool DefinedByIncludingFile(std::string_view name, const CompileContext* context) {
    // Without a context no including file is known, so the plain undefined-name text is used.
    if (!context) {
        return false;
    }
    for (const MacroTable* table : context->arrIncludingMacros) {
        if (table->FindMacro(name)) {
            return true;
        }
    }
    for (const ReferenceTable* table : context->arrIncludingReferences) {
        if (table->FindReference(name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool cmpl_CheckNames(const std::string& filePath, const TagList& tags, const MacroTable& macros,
                     const ReferenceTable& references, MessageList& messages,
                     const MacroTable* includedMacros, const CompileContext* context) {
    const NameIndex<MacroTable> macroIndex(macros);
    const NameIndex<ReferenceTable> referenceIndex(references);
    std::optional<NameIndex<MacroTable>> includedIndex;
    if (includedMacros) {
        includedIndex.emplace(*includedMacros);
    }
    bool known = true;
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        const Tag& tag = tags[i];
        // A use with an expansion was found among the macros when it was expanded.
        if (tag.nKind != TAG_NAME || tag.pExpansion || macroIndex.Find(tag.strText) >= 0 ||
            referenceIndex.Find(tag.strText) >= 0 ||
            (includedIndex && includedIndex->Find(tag.strText) >= 0)) {
            continue;
        }
        // Both cases make the name unknown; this only picks the message that explains it.
        const std::string_view text = DefinedByIncludingFile(tag.strText, context)
                                          ? texts::kNameOnlyInIncludingFile
                                          : texts::kUndefinedName;
        messages.Add(FormatText(text, {tag.strText}), tag.nStart, tag.nEnd, filePath);
        known = false;
    }
    return known;
}
