#pragma once
// Small walks over a tag list shared by the compile stages.

#include <cstddef>
#include <string_view>

#include "compiler/Tags.h"

// An end tag to stand for "nothing": offsets -1/-1.
inline const Tag kEndTag{};

inline bool IsComment(int32_t kind) {
    return kind == TAG_COMMENT || kind == TAG_DOC_COMMENT || kind == TAG_LINE_COMMENT;
}

// Index of the nearest tag after i that is not a comment (the end tag at worst).
inline size_t NextSignificant(const TagList& tags, size_t i) {
    size_t j = i + 1;
    while (tags[j].nKind != TAG_END && IsComment(tags[j].nKind)) {
        ++j;
    }
    return j;
}

// A string tag's text without its quotes.
inline std::string_view Unquoted(const Tag& tag) {
    const std::string_view text = tag.strText;
    return text.size() < 2 ? std::string_view() : text.substr(1, text.size() - 2);
}
