#pragma once
// A text as the client counts it and as the compiler reads it, and the exact
// conversion between a compiler offset and a protocol position.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

// What the client's character offsets count.
enum PositionEncoding {
    ENCODING_UTF16,  // UTF-16 code units, the protocol's default
    ENCODING_UTF8,   // bytes of UTF-8
};

struct Position {
    int32_t nLine = 0;
    int32_t nCharacter = 0;
    bool operator==(const Position&) const = default;
    auto operator<=>(const Position&) const = default;
};

struct Range {
    Position start;
    Position end;
    bool operator==(const Range&) const = default;
    auto operator<=>(const Range&) const = default;
};

// The code page 1251 byte of a code point; '?' when the code page has none.
char Cp1251Of(char32_t code);

// The compiler's text of a file (code page 1251) with a line index whose lines are
// the client's lines (LF, CR LF and a lone CR each end one).
class TextMap {
public:
    // From the client's UTF-8 text, the way the editor takes a text in: it ends at
    // the first NUL, line ends become LF, other control characters but tab drop out.
    void SetClientText(std::string_view utf8, PositionEncoding encoding);
    // From a file's bytes on disk, which the compiler reads unchanged up to the first NUL.
    void SetFileBytes(std::string_view bytes, PositionEncoding encoding);

    const std::string& Text() const { return m_strText; }
    int32_t LineCount() const { return static_cast<int32_t>(m_lines.size()); }

    // The position of a compiler offset; an offset inside a line end gives the end of that line.
    Position ToPosition(int32_t offset) const;
    // The compiler offset of a position; past the end of a line gives the line's end,
    // inside a character (half of a UTF-8 sequence) gives that character.
    int32_t ToOffset(Position position) const;
    Range ToRange(int32_t first, int32_t last) const;  // last inclusive
    // The length of a line in the client's units, its end not counted.
    int32_t LineLength(int32_t line) const;

private:
    struct Line {
        int32_t nStart = 0;    // compiler offset of the first character
        int32_t nLength = 0;   // characters before the line end
        int32_t nUnits = -1;   // into m_units: units before each character and at the end; -1 when one unit each
    };

    void EndLine(int32_t start, std::vector<int32_t>& units, bool simple);

    std::string m_strText;
    std::vector<Line> m_lines;
    std::vector<int32_t> m_units;
};

// The client's text after one edit: range (in encoding) replaced by utf8. False when
// the range does not lie in the text in order.
bool ApplyEdit(std::string& text, const Range& range, std::string_view utf8, PositionEncoding encoding);

}  // namespace lsp
