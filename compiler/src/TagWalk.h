#pragma once
// Small walks over a tag list shared by the compile stages.

#include <cstddef>

#include "compiler/Tags.h"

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

// The tag from which an expansion tag came: the file's own tag at the root of its
// origin chain; a file's tag is its own outermost origin.
inline const Tag& OutermostOrigin(const Tag& tag) {
    const Tag* t = &tag;
    while (t->pOrigin) {
        t = t->pOrigin;
    }
    return *t;
}
