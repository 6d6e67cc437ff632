/*
 * Maps between two views of one text: the compiler's single-byte code page 1251 text, addressed by
 * byte offset, and the client's lines and characters, counted in UTF-8 bytes or UTF-16 units
 * according to the position encoding. SetClientText builds the compiler text from the client's
 * UTF-8, while SetFileBytes takes code page 1251 bytes from disk as they are. Both setters record
 * each line's start and length. Only for lines where some character is not exactly one unit wide
 * do they also store a running table of units in m_units. ToPosition, ToOffset and LineLength
 * answer from these tables, so one setter must run before them; Utf8Offset and ApplyEdit work on
 * the client's UTF-8 directly.
 */
#include "lsp/TextMap.h"

#include <algorithm>
#include <array>

#include "compiler/Cp1251.h"

namespace lsp {

namespace {

// The code points of the bytes 0x80..0xFF, sorted, with their bytes.
struct HighByte {
    char16_t code;
    unsigned char byte;
};

// Built once, on first use: every byte whose entry is not 0xFFFD, paired with its code point and
// sorted by code point so Cp1251Of can binary search. Slots left unfilled stay {0, 0} and sort to
// the front, where no search for a code point of 0x80 or more can land on them.
const std::array<HighByte, 127>& SortedHighBytes() {
    static const std::array<HighByte, 127> table = [] {
        std::array<HighByte, 127> sorted{};
        size_t n = 0;
        for (size_t i = 0; i < cp1251::kHighBytes.size(); ++i) {
            if (cp1251::kHighBytes[i] != 0xFFFD) {
                sorted[n++] = {cp1251::kHighBytes[i], static_cast<unsigned char>(0x80 + i)};
            }
        }
        std::sort(sorted.begin(), sorted.end(), [](const HighByte& a, const HighByte& b) { return a.code < b.code; });
        return sorted;
    }();
    return table;
}

int32_t Utf8Length(char32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// Units one code point takes in the client's encoding: UTF-8 bytes, or otherwise UTF-16 code
// units. U+1F600 takes 4 or 2, and U+0416 takes 2 or 1.
int32_t UnitsOf(char32_t code, PositionEncoding encoding) {
    return encoding == ENCODING_UTF8 ? Utf8Length(code) : code >= 0x10000 ? 2 : 1;
}

}  // namespace

// Encodes one code point as a code page 1251 byte, or '?' when it has none. ASCII passes through,
// and the contiguous block U+0410..U+044F maps by offset: U+0416 gives 0xC0 + 6 = 0xC6. Everything
// else takes the table search.
char Cp1251Of(char32_t code) {
    if (code < 0x80) {
        return static_cast<char>(code);
    }
    if (code >= 0x410 && code <= 0x44F) {
        return static_cast<char>(0xC0 + (code - 0x410));
    }
    const auto& table = SortedHighBytes();
    const auto it = std::lower_bound(table.begin(), table.end(), code,
                                     [](const HighByte& entry, char32_t c) { return entry.code < c; });
    return it != table.end() && it->code == code ? static_cast<char>(it->byte) : '?';
}

// Closes the line begun at start, its length being the bytes appended since then, one per
// character. Only a line that is not simple copies its units table into m_units and keeps that
// table's index in nUnits. The lookups read a negative nUnits as meaning column equals unit. units
// is left empty, so the caller must push the next line's leading 0.
void TextMap::EndLine(int32_t start, std::vector<int32_t>& units, bool simple) {
    Line line;
    line.nStart = start;
    line.nLength = static_cast<int32_t>(m_strText.size()) - start;
    if (!simple) {
        line.nUnits = static_cast<int32_t>(m_units.size());
        m_units.insert(m_units.end(), units.begin(), units.end());
    }
    m_lines.push_back(line);
    units.clear();
}

// Rebuilds everything from the client's UTF-8. CR LF, a lone CR and LF each end a line and become
// one '\n', and a decoded NUL ends the whole text. Example in UTF-16: the line Ж😀x gives the bytes
// 0xC6 '?' 'x' and units {0, 1, 3, 4}, so the line is not simple.
void TextMap::SetClientText(std::string_view utf8, PositionEncoding encoding) {
    m_strText.clear();
    m_strText.reserve(utf8.size());
    m_lines.clear();
    m_units.clear();
    std::vector<int32_t> units{0};  // units before each character of the line, then the line's total
    int32_t total = 0;
    bool simple = true;
    int32_t start = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t code = lead;
        if (lead < 0x80) {
            ++i;
        } else {
            // DecodeUtf8 moves i past the sequence it read.
            code = cp1251::DecodeUtf8(utf8.data(), utf8.size(), i);
        }
        if (code == 0) {
            break;
        }
        if (code == '\n' || code == '\r') {
            if (code == '\r' && i < utf8.size() && utf8[i] == '\n') {
                ++i;
            }
            EndLine(start, units, simple);
            m_strText += '\n';
            start = static_cast<int32_t>(m_strText.size());
            // EndLine emptied units, so the new line's table starts again at 0 units.
            units.push_back(0);
            total = 0;
            simple = true;
            continue;
        }
        const int32_t width = UnitsOf(code, encoding);
        total += width;
        if (code < 0x20 && code != '\t') {
            // Dropped from the compiler's text, but the client counts it.
            simple = false;
            // Folding the width into the last entry charges it to the next kept character's start.
            // For a\x01b the text is ab and the units are {0, 2, 3}.
            units.back() = total;
            continue;
        }
        // A tab is kept and, being one unit wide, leaves the line simple.
        simple = simple && width == 1;
        m_strText += Cp1251Of(code);
        units.push_back(total);
    }
    EndLine(start, units, simple);
}

// Unlike SetClientText, line ends stay in the text and control characters are counted and kept, so
// offsets are the file's own. The text is cut at the first NUL. A line's length stops before its
// terminator, and the next line starts after it, two bytes on for CR LF.
void TextMap::SetFileBytes(std::string_view bytes, PositionEncoding encoding) {
    bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
    m_strText.assign(bytes);
    m_lines.clear();
    m_units.clear();
    std::vector<int32_t> units{0};
    int32_t total = 0;
    bool simple = true;
    int32_t start = 0;
    // Records the line ending at end, then resets the per-line state for a line starting at next.
    const auto endLine = [&](size_t end, size_t next) {
        Line line;
        line.nStart = start;
        line.nLength = static_cast<int32_t>(end) - start;
        if (!simple) {
            line.nUnits = static_cast<int32_t>(m_units.size());
            m_units.insert(m_units.end(), units.begin(), units.end());
        }
        m_lines.push_back(line);
        units.assign(1, 0);
        total = 0;
        simple = true;
        start = static_cast<int32_t>(next);
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\n') {
            endLine(i, i + 1);
        } else if (b == '\r') {
            const size_t next = i + 1 < bytes.size() && bytes[i + 1] == '\n' ? i + 2 : i + 1;
            endLine(i, next);
            // The loop's ++i then lands on next, past any LF that follows the CR.
            i = next - 1;
        } else {
            // A high byte takes the width of the code point kHighBytes gives it.
            const int32_t width = b < 0x80 ? 1 : UnitsOf(cp1251::kHighBytes[b - 0x80], encoding);
            total += width;
            simple = simple && width == 1;
            units.push_back(total);
        }
    }
    endLine(bytes.size(), bytes.size());
}

Position TextMap::ToPosition(int32_t offset) const {
    const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), offset,
                                        [](int32_t o, const Line& line) { return o < line.nStart; });
    const size_t index = after == m_lines.begin() ? 0 : static_cast<size_t>(after - m_lines.begin()) - 1;
    const Line& line = m_lines[index];
    const int32_t column = std::clamp(offset - line.nStart, 0, line.nLength);
    // In a table, entry column holds the units before that character, and entry nLength holds the
    // line's total.
    const int32_t character = line.nUnits < 0 ? column : m_units[static_cast<size_t>(line.nUnits + column)];
    return {static_cast<int32_t>(index), character};
}

// Clamps to the text: lines before the first give offset 0 and lines after the last give the
// text's end. Negative characters count as 0, and characters past a line's end give that end.
int32_t TextMap::ToOffset(Position position) const {
    if (position.nLine < 0) {
        return 0;
    }
    if (position.nLine >= LineCount()) {
        return static_cast<int32_t>(m_strText.size());
    }
    const Line& line = m_lines[static_cast<size_t>(position.nLine)];
    const int32_t character = std::max(position.nCharacter, 0);
    if (line.nUnits < 0) {
        return line.nStart + std::min(character, line.nLength);
    }
    const auto first = m_units.begin() + line.nUnits;
    const auto last = first + line.nLength + 1;
    // The character that holds the unit: the last one starting at or before it.
    const auto it = std::upper_bound(first, last, character);
    // With units {0, 1, 3, 4}, character 2, inside the two-unit character, finds 3 at index 2 and
    // gives column 1. Character 9 finds last and gives column 3, the line end.
    return line.nStart + static_cast<int32_t>(it - first) - 1;
}

// The line's length in client units; 0 for a line that does not exist.
int32_t TextMap::LineLength(int32_t index) const {
    if (index < 0 || index >= LineCount()) {
        return 0;
    }
    const Line& line = m_lines[static_cast<size_t>(index)];
    return line.nUnits < 0 ? line.nLength : m_units[static_cast<size_t>(line.nUnits + line.nLength)];
}

// last is inclusive, so the range ends at the position of the byte after it: offsets 2..4 end at
// ToPosition(5).
Range TextMap::ToRange(int32_t first, int32_t last) const {
    return {ToPosition(first), ToPosition(last + 1)};
}

namespace {

// The byte offset in a UTF-8 text of a position, or npos past the last line.
size_t Utf8Offset(std::string_view text, Position position, PositionEncoding encoding) {
    size_t i = 0;
    // Skips whole lines, counting CR LF as one line end; a missing line gives npos.
    for (int32_t line = 0; line < position.nLine; ++line) {
        const size_t newline = text.find_first_of("\r\n", i);
        if (newline == std::string_view::npos) {
            return std::string_view::npos;
        }
        i = newline + (text[newline] == '\r' && newline + 1 < text.size() && text[newline + 1] == '\n' ? 2 : 1);
    }
    // Adds each character's units on the wanted line. A character that would pass nCharacter is
    // not taken, so a position inside a surrogate pair lands before that character. A position
    // past the line's end stops at the line end.
    int32_t units = 0;
    while (i < text.size() && text[i] != '\n' && text[i] != '\r' && units < position.nCharacter) {
        const size_t before = i;
        const char32_t code = cp1251::DecodeUtf8(text.data(), text.size(), i);
        units += UnitsOf(code, encoding);
        if (units > position.nCharacter) {
            i = before;
            break;
        }
    }
    return i;
}

}  // namespace

// Replaces the UTF-8 bytes between the two client positions with utf8. Negative or reversed ranges
// and positions on lines that do not exist return false and leave text unchanged.
bool ApplyEdit(std::string& text, const Range& range, std::string_view utf8, PositionEncoding encoding) {
    if (range.start.nLine < 0 || range.start.nCharacter < 0 || range.end < range.start) {
        return false;
    }
    const size_t from = Utf8Offset(text, range.start, encoding);
    const size_t to = Utf8Offset(text, range.end, encoding);
    if (from == std::string::npos || to == std::string::npos || to < from) {
        return false;
    }
    text.replace(from, to - from, utf8);
    return true;
}

}  // namespace lsp
