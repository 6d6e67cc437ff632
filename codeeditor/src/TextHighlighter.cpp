#include "codeeditor/TextHighlighter.h"

#include <algorithm>

std::span<const Tag> TagsBeforeEnd(const TagList& tags)
{
    const auto end = std::find_if(tags.begin(), tags.end(), [](const Tag& tag) { return tag.nKind == TAG_END; });
    return {tags.data(), static_cast<size_t>(end - tags.begin())};
}

void GetTextColor(std::span<const Tag> tags, const MacroTable& macros, const ReferenceTable& references,
                  TextColorQuery& query)
{
    const auto after = std::upper_bound(tags.begin(), tags.end(), query.nPos,
                                        [](int32_t nPos, const Tag& tag) { return nPos < tag.nStart; });
    if (after == tags.begin() || query.nPos > (after - 1)->nEnd) {
        query.nRunLength = 1;
        query.crText = COLOR_BLACK;
        query.crBack = COLOR_WHITE;
        return;
    }
    const Tag& tag = *(after - 1);
    query.nRunLength = tag.nEnd - query.nPos + 1;
    query.crBack = COLOR_WHITE;
    switch (tag.nKind) {
    case TAG_COMMENT:
    case TAG_DOC_COMMENT:
    case TAG_LINE_COMMENT:
        query.crText = MakeColorRef(0, 150, 0);
        break;
    case TAG_DIRECTIVE:
    case TAG_SETTING:
        query.crText = MakeColorRef(0, 0, 255);
        break;
    case TAG_OPERATOR:
    case TAG_OPEN:
    case TAG_CLOSE:
        query.crText = COLOR_BLACK;
        break;
    case TAG_NAME:
        query.crText = macros.FindMacro(tag.strText)           ? MakeColorRef(30, 30, 30)
                     : references.FindReference(tag.strText) ? MakeColorRef(0, 128, 128)
                                                              : MakeColorRef(48, 48, 48);
        break;
    case TAG_NUMBER:
        query.crText = MakeColorRef(200, 50, 180);
        break;
    case TAG_STRING:
        query.crText = MakeColorRef(200, 100, 50);
        break;
    case TAG_COLON:
        query.crText = MakeColorRef(106, 90, 205);
        break;
    default:
        query.crText = COLOR_BLACK;
        query.crBack = MakeColorRef(255, 0, 0);
        break;
    }
}
