#pragma once
// Tags: the lexical items of a profile text, and the lexer over them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MessageList;

enum TagKind : int32_t {
    TAG_END = 0,
    TAG_COMMENT = 1,
    TAG_DOC_COMMENT = 2,
    TAG_LINE_COMMENT = 3,
    TAG_DIRECTIVE = 4,
    TAG_SETTING = 5,
    TAG_OPERATOR = 6,
    TAG_NAME = 7,
    TAG_NUMBER = 8,
    TAG_STRING = 9,
    TAG_OPEN = 10,
    TAG_CLOSE = 11,
    TAG_COLON = 12,
    TAG_UNKNOWN = 13,
};

struct Tag;

// Ordered array of tags; always holds an end tag after the last real one.
// Entries stored after the first end tag are spare storage and carry no meaning.
using TagList = std::vector<Tag>;

// One lexical item. A tag owns the expansion of a macro use; pOrigin never owns.
struct Tag {
    int32_t nKind = TAG_END;
    int32_t nStart = -1;  // first byte, inclusive; -1 in an end tag
    int32_t nEnd = -1;    // last byte, inclusive; -1 in an end tag
    std::string strText;  // bytes nStart..nEnd of the tokenized text (code page 1251)
    std::unique_ptr<TagList> pExpansion;
    const Tag* pOrigin = nullptr;
};

// Tokenizes text (up to its first NUL, if any) into tags, reusing the list's storage.
void cmpl_StringToTags(std::string_view text, TagList& tags);

// Structural checks of a file's tag list; appends errors with strFile = filePath.
bool cmpl_CheckTags(const TagList& tags, const std::string& filePath, MessageList& messages);
