// The lexer: tag kinds, offsets and texts, and the reuse of the list's storage.

#include <gtest/gtest.h>

#include "compiler/Cp1251.h"
#include "compiler/Tags.h"

namespace {

// Looks a kind up by its position in the table, so each expected string below depends on this
// order matching the kind values. Only kinds 0 to 13 have an entry.
std::string KindName(int32_t kind) {
    static const char* const kNames[] = {"end", "comment", "doc", "line", "dir", "set", "op",
                                         "name", "num", "str", "open", "close", "colon", "unknown"};
    return kNames[kind];
}

// "name 0-0 'a', num 2-3 '12'": every tag before the end tag.
std::string Dump(const TagList& tags) {
    std::string out;
    // Stops at the end tag rather than at size(), because the list may hold entries after the end
    // tag (RetokenizingDestroysExpansions puts one there). Only the live tags are dumped.
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (!out.empty()) {
            out += ", ";
        }
        // Offsets are inclusive, so a one-character tag reads "0-0" and "12" at offset 2 reads
        // "2-3". The text goes back to UTF-8 so expected strings can be written in UTF-8.
        out += KindName(tags[i].nKind) + " " + std::to_string(tags[i].nStart) + "-" +
               std::to_string(tags[i].nEnd) + " '" + Cp1251ToUtf8(tags[i].strText) + "'";
    }
    return out;
}

// A text and its tags as Dump writes them.
struct LexCase {
    const char* name;
    std::string text;  // UTF-8, converted to code page 1251
    std::string tags;
};

// Offsets count bytes of the code-page text, where each Cyrillic letter is one byte. So "Имя_x1"
// spans 0-5 even though its UTF-8 form is longer.
const std::vector<LexCase> kLexCases = {
    {"empty text", "", ""},
    {"separators only", " \t\r\n,", ""},
    {"comma separates like a blank", "a,b", "name 0-0 'a', name 2-2 'b'"},
    {"directive of one letter", "#S 1", "dir 0-1 '#S', num 3-3 '1'"},
    {"directive letters stop after one", "#FOO", "dir 0-1 '#F', name 2-3 'OO'"},
    {"lone hash before a blank", "# x", "dir 0-0 '#', name 2-2 'x'"},
    {"lone hash at the end", "x #", "name 0-0 'x', dir 2-2 '#'"},
    {"setting of one letter", "##G\"g\"", "set 0-2 '##G', str 3-5 '\"g\"'"},
    {"setting without its letter before a blank", "## 5", "set 0-1 '##', num 3-3 '5'"},
    {"setting without its letter at the end", "##", "set 0-1 '##'"},
    {"line comment keeps the carriage return", "// c\r\nx", "line 0-4 '// c\r', name 6-6 'x'"},
    {"line comment to the end", "a//b", "name 0-0 'a', line 1-3 '//b'"},
    {"slash alone is an operator", "a/b", "name 0-0 'a', op 1-1 '/', name 2-2 'b'"},
    {"block comment", "/* x */y", "comment 0-6 '/* x */', name 7-7 'y'"},
    {"description comment", "/*! text */", "doc 0-10 '/*! text */'"},
    {"slash star slash does not close itself", "/*/ x", "comment 0-4 '/*/ x'"},
    {"unclosed comment runs to the end", "x /* y", "name 0-0 'x', comment 2-5 '/* y'"},
    {"number then name", "12ab", "num 0-1 '12', name 2-3 'ab'"},
    {"name with digits", "a1_2", "name 0-3 'a1_2'"},
    {"Cyrillic and Latin in one name", "Имя_x1 Ёлка ёж", "name 0-5 'Имя_x1', name 7-10 'Ёлка', name 12-13 'ёж'"},
    {"string with quotes", "\"a b\"", "str 0-4 '\"a b\"'"},
    {"string may span lines", "\"a\nb\"", "str 0-4 '\"a\nb\"'"},
    {"unclosed string runs to the end", "x \"ab", "name 0-0 'x', str 2-4 '\"ab'"},
    {"lone quote at the end", "x \"", "name 0-0 'x', str 2-2 '\"'"},
    {"braces and colon", "A{x}l:", "name 0-0 'A', open 1-1 '{', name 2-2 'x', close 3-3 '}', name 4-4 'l', colon 5-5 ':'"},
    {"every operator character", "!&()*+-<=>?\\^|",
     "op 0-0 '!', op 1-1 '&', op 2-2 '(', op 3-3 ')', op 4-4 '*', op 5-5 '+', op 6-6 '-', "
     "op 7-7 '<', op 8-8 '=', op 9-9 '>', op 10-10 '?', op 11-11 '\\', op 12-12 '^', op 13-13 '|'"},
    {"characters of no kind", "; . ' № ~", "unknown 0-0 ';', unknown 2-2 '.', unknown 4-4 ''', unknown 6-6 '№', unknown 8-8 '~'"},
    {"text ends at the first NUL", std::string("a\0b", 3), "name 0-0 'a'"},
};

TEST(Lexer, TagsOfEachKind) {
    for (const LexCase& c : kLexCases) {
        // Puts the case's name into any failure message from this iteration.
        SCOPED_TRACE(c.name);
        TagList tags;
        // The lexer reads single-byte code-page text, so each UTF-8 case is converted first.
        cmpl_StringToTags(Utf8ToCp1251(c.text), tags);
        EXPECT_EQ(Dump(tags), c.tags);
    }
}

TEST(Lexer, ControlCharacterIsUnknown) {
    TagList tags;
    // The control character is ASCII and needs no conversion.
    cmpl_StringToTags("a\x01", tags);
    EXPECT_EQ(tags[1].nKind, TAG_UNKNOWN);
    EXPECT_EQ(tags[1].strText, "\x01");
}

TEST(Lexer, EndTagAfterTheLastTagAndRoomAfterIt) {
    TagList tags;
    // Six names make six tags, so the end tag sits at index 6.
    cmpl_StringToTags("a b c d e f", tags);  // 6 tags
    EXPECT_EQ(tags[6].nKind, TAG_END);
    EXPECT_EQ(tags[6].nStart, -1);
    EXPECT_EQ(tags[6].nEnd, -1);
    EXPECT_EQ(tags.size(), 7u);
    // For n = 6 the reserved room is at least 6 + 6/3 + 1 = 9 entries, more than the 7 in use.
    EXPECT_GE(tags.capacity(), 6u + 6u / 3u + 1u);
}

TEST(Lexer, ShortTextCutsALongList) {
    TagList many;
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "a ";
    }
    cmpl_StringToTags(text, many);
    // 100 names plus the end tag.
    ASSERT_EQ(many.size(), 100u + 1u);
    // For n = 100 this is 100 + 33 + 1 = 134.
    EXPECT_GE(many.capacity(), 100u + 33u + 1u);
    cmpl_StringToTags("a b", many);  // 101 entries > 2n + 2: cut to n + 1
    // Only the two new tags and the end tag remain; nothing of the old 100 survives past the end.
    EXPECT_EQ(many.size(), 2u + 0u + 1u);
    EXPECT_EQ(Dump(many), "name 0-0 'a', name 2-2 'b'");
}

TEST(Lexer, RetokenizingReusesStorage) {
    // The comment and the name are long enough to need heap buffers. Unchanged pointers then show
    // that the same buffers were reused, not just inline small-string storage.
    const std::string text =
        "/*! a description comment longer than any short string buffer */\nNAME_OF_SOME_LENGTH { 1 2 3 }\n";
    TagList tags;
    cmpl_StringToTags(text, tags);
    // Records the entry array and every text buffer before lexing the same text again.
    const Tag* entries = tags.data();
    std::vector<const char*> texts;
    for (const Tag& tag : tags) {
        texts.push_back(tag.strText.data());
    }
    cmpl_StringToTags(text, tags);
    // Lexing identical text again keeps the same entry array and the same text buffers, so nothing
    // was reallocated.
    EXPECT_EQ(tags.data(), entries);
    for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i].strText.data(), texts[i]) << "tag " << i;
    }
}

TEST(Lexer, RetokenizingDestroysExpansions) {
    TagList tags;
    cmpl_StringToTags("A B C D E F", tags);
    // Gives an expansion to a live tag; the next line gives one to an entry past the end tag.
    tags[0].pExpansion = tags.Store().NewTags(1);
    tags.emplace_back().pExpansion = tags.Store().NewTags(1);  // an entry after the end tag
    cmpl_StringToTags("A", tags);
    // Walks every entry, not only up to the end tag, so the entry that was past the old end tag is
    // checked as well.
    for (const Tag& tag : tags) {
        EXPECT_EQ(tag.pExpansion, nullptr);
    }
}

}  // namespace
