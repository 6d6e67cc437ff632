#pragma once
// The highlighter: the colour of a text position from the tags and the tables of the last compile.

#include <span>

#include "codeeditor/TextColorQuery.h"
#include "compiler/Tables.h"
#include "compiler/Tags.h"

// The tags of a list before its first end tag: sorted by offset and without overlaps. Take it anew
// after every change of the list, which may move its storage.
std::span<const Tag> TagsBeforeEnd(const TagList& tags);

// Answers one colour query: the tag holding query.nPos (found by halves) and its kind's colours.
void GetTextColor(std::span<const Tag> tags, const MacroTable& macros, const ReferenceTable& references,
                  TextColorQuery& query);
