#pragma once
// The macro definitions of a profile text as the settings form binds them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/Tags.h"

// One definition NAME { raw }: its name and where its braces stand in the text.
struct FormDefinition {
    std::string strName;
    int32_t nOpen = -1;   // offset of the opening brace
    int32_t nClose = -1;  // offset of the closing brace
    std::string strRaw;   // bytes strictly between the braces, comments and line ends included
    bool bQuoted = false; // raw value of two or more bytes that begins and ends with '"'
    std::string strValue; // raw value without those quotes when quoted, else the raw value

    bool operator==(const FormDefinition&) const = default;
};

// Walks the tags up to the end tag: a name opens a definition while no brace is open,
// the next opening brace and the next closing brace close it. Definitions come out in
// text order and never overlap. A closing brace with no opening brace before it, and
// tags whose offsets do not fit the text (a tag list older than the text), are
// skipped, so a profile with brace errors binds less but is never cut.
std::vector<FormDefinition> FindFormDefinitions(std::string_view text, const TagList& tags);
