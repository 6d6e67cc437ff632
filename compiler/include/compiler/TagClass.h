#pragma once
// The classes in which an editor colours a profile's tags: the code editor paints
// each class in its colour, and the language server reports the same classes.

#include <string_view>

#include "compiler/Tags.h"

enum TagClass {
    TAGCLASS_COMMENT,    // every kind of comment
    TAGCLASS_DIRECTIVE,  // # and ## directives
    TAGCLASS_OPERATOR,   // operators and braces
    TAGCLASS_MACRO,      // a name that is a macro of the last compile
    TAGCLASS_REFERENCE,  // a name that is no macro but a reference of the last compile
    TAGCLASS_NAME,       // any other name
    TAGCLASS_NUMBER,
    TAGCLASS_STRING,
    TAGCLASS_COLON,
    TAGCLASS_UNKNOWN,    // a character that belongs to no other kind
};

inline constexpr int TAGCLASS_COUNT = TAGCLASS_UNKNOWN + 1;

// The class of a tag before the end tag. isMacro and isReference answer for a
// name's text; macros are asked first.
template <class IsMacro, class IsReference>
TagClass ClassifyTag(const Tag& tag, IsMacro&& isMacro, IsReference&& isReference) {
    switch (tag.nKind) {
    case TAG_COMMENT:
    case TAG_DOC_COMMENT:
    case TAG_LINE_COMMENT:
        return TAGCLASS_COMMENT;
    case TAG_DIRECTIVE:
    case TAG_SETTING:
        return TAGCLASS_DIRECTIVE;
    case TAG_OPERATOR:
    case TAG_OPEN:
    case TAG_CLOSE:
        return TAGCLASS_OPERATOR;
    case TAG_NAME:
        return isMacro(tag.strText) ? TAGCLASS_MACRO : isReference(tag.strText) ? TAGCLASS_REFERENCE : TAGCLASS_NAME;
    case TAG_NUMBER:
        return TAGCLASS_NUMBER;
    case TAG_STRING:
        return TAGCLASS_STRING;
    case TAG_COLON:
        return TAGCLASS_COLON;
    default:
        return TAGCLASS_UNKNOWN;
    }
}
