/*
 * Answers the code editor's colour queries from the tag list of the text. TagsBeforeEnd cuts the
 * list at its TAG_END marker. GetTextColor finds the tag holding the queried position, sets how
 * many characters from there share its colours, and picks a text colour from the class ClassifyTag
 * gives. Macro and reference names are checked against the compiler's tables.
 */
#include "codeeditor/TextHighlighter.h"

#include <algorithm>

#include "compiler/TagClass.h"

std::span<const Tag> TagsBeforeEnd(const TagList& tags)
{
    // Without a TAG_END the span covers the whole list.
    const auto end = std::find_if(tags.begin(), tags.end(), [](const Tag& tag) { return tag.nKind == TAG_END; });
    return {tags.data(), static_cast<size_t>(end - tags.begin())};
}

void GetTextColor(std::span<const Tag> tags, const MacroTable& macros, const ReferenceTable& references,
                  TextColorQuery& query)
{
    // Binary search needs the tags sorted by nStart. The tag just before the first one starting
    // after nPos is the only one that can hold it.
    const auto after = std::upper_bound(tags.begin(), tags.end(), query.nPos,
                                        [](int32_t nPos, const Tag& tag) { return nPos < tag.nStart; });
    // A position before the first tag, or in a gap past a tag's nEnd, gets one character of black
    // on white.
    if (after == tags.begin() || query.nPos > (after - 1)->nEnd) {
        query.nRunLength = 1;
        query.crText = COLOR_BLACK;
        query.crBack = COLOR_WHITE;
        return;
    }
    const Tag& tag = *(after - 1);
    // nEnd is inclusive: with a tag from 10 to 14 and nPos 12, the run is 3 characters.
    query.nRunLength = tag.nEnd - query.nPos + 1;
    query.crBack = COLOR_WHITE;
    const TagClass tagClass =
        ClassifyTag(tag, [&](std::string_view name) { return macros.FindMacro(name) != nullptr; },
                    [&](std::string_view name) { return references.FindReference(name) != nullptr; });
    switch (tagClass) {
    case TAGCLASS_COMMENT:
        query.crText = MakeColorRef(0, 150, 0);
        break;
    case TAGCLASS_DIRECTIVE:
        query.crText = MakeColorRef(0, 0, 255);
        break;
    case TAGCLASS_OPERATOR:
        query.crText = COLOR_BLACK;
        break;
    case TAGCLASS_MACRO:
        query.crText = MakeColorRef(30, 30, 30);
        break;
    case TAGCLASS_REFERENCE:
        query.crText = MakeColorRef(0, 128, 128);
        break;
    case TAGCLASS_NAME:
        query.crText = MakeColorRef(48, 48, 48);
        break;
    case TAGCLASS_NUMBER:
        query.crText = MakeColorRef(200, 50, 180);
        break;
    case TAGCLASS_STRING:
        query.crText = MakeColorRef(200, 100, 50);
        break;
    case TAGCLASS_COLON:
        query.crText = MakeColorRef(106, 90, 205);
        break;
    case TAGCLASS_UNKNOWN:
        query.crText = COLOR_BLACK;
        // Unclassified text is shown black on red.
        query.crBack = MakeColorRef(255, 0, 0);
        break;
    }
}
