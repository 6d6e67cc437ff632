/*
 * Converts text between UTF-8 and a single-byte encoding, and cuts sound names from titles and
 * text. Bytes below 0x80 map to themselves, 0x80..0xBF go through HIGH_HALF, and 0xC0..0xFF map to
 * one linear run of code points. Cp1251FromUtf8 decodes one UTF-8 sequence at a time with
 * DecodeUtf8 and maps it with ByteOf, writing '?' for a bad sequence or a code point with no byte.
 * Utf8FromCp1251 goes the other way through CodePointOf and AppendUtf8. The name helpers convert
 * first and only then cut, so the length limit counts single-byte characters.
 */
#include "packer/SoundName.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "packer/SoundEntry.h"

namespace {

// Unicode code points of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr std::array<char32_t, 64> HIGH_HALF = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Above 0x10FFFF, so no code point DecodeUtf8 accepts can equal it.
constexpr char32_t INVALID = 0xFFFFFFFF;

char32_t CodePointOf(uint8_t byte)
{
    if (byte < 0x80)
        return byte;
    if (byte < 0xC0)
        return HIGH_HALF[byte - 0x80];
    return 0x0410 + (byte - 0xC0);
}

// Example: U+0414 lies in the linear run and gives 0xC0 + 4 = 0xC4.
char ByteOf(char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<char>(codePoint);
    if (codePoint >= 0x0410 && codePoint <= 0x044F)
        return static_cast<char>(0xC0 + (codePoint - 0x0410));
    for (size_t i = 0; i < HIGH_HALF.size(); ++i)
        if (HIGH_HALF[i] == codePoint && codePoint != 0xFFFD)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Decodes one UTF-8 sequence at pos and advances pos; INVALID for a bad
// sequence, of which one byte is consumed.
char32_t DecodeUtf8(std::string_view text, size_t& pos)
{
    const auto lead = static_cast<uint8_t>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int follow = 0;
    char32_t codePoint = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        follow = 1, codePoint = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        follow = 2, codePoint = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        follow = 3, codePoint = lead & 0x07, least = 0x10000;
    } else {
        return INVALID;
    }
    // pos is at most the size after the lead byte is read, so this subtraction cannot wrap.
    if (text.size() - pos < static_cast<size_t>(follow))
        return INVALID;
    for (int i = 0; i < follow; ++i) {
        const auto next = static_cast<uint8_t>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return INVALID;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below least 0x80), surrogates, and values past
    // 0x10FFFF.
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return INVALID;
    // pos moves past the follow bytes only here, so a bad sequence costs just its lead byte and
    // decoding picks up again at the next byte.
    pos += follow;
    return codePoint;
}

// Every code point CodePointOf returns is below 0x10000, so three bytes are always enough here.
void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

std::string Cp1251FromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const char32_t codePoint = DecodeUtf8(utf8, pos);
        out += codePoint == INVALID ? '?' : ByteOf(codePoint);
    }
    return out;
}

std::string Utf8FromCp1251(std::string_view cp1251)
{
    std::string out;
    // A byte can take up to three UTF-8 bytes, so this is only a first guess at the size.
    out.reserve(cp1251.size() * 2);
    for (char byte : cp1251)
        AppendUtf8(out, CodePointOf(static_cast<uint8_t>(byte)));
    return out;
}

std::string SoundNameFromTitle(std::string_view utf8Title)
{
    std::string name = Cp1251FromUtf8(utf8Title);
    // find gives npos when there is no '.', so the size or the field limit wins. "Bell.wav" gives
    // "Bell", and ".wav" gives "", which callers reject as no name.
    name.resize(std::min({name.find('.'), name.size(), SOUND_NAME_FIELD - 1}));
    return name;
}

bool IsUtf8(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();)
        if (DecodeUtf8(text, pos) == INVALID)
            return false;
    return true;
}

std::string SoundNameFromFileTitle(std::string_view fileTitle)
{
    if (IsUtf8(fileTitle))
        return SoundNameFromTitle(fileTitle);
    // A title that is not valid UTF-8 is taken byte for byte as the single-byte encoding.
    std::string name(fileTitle);
    name.resize(std::min({name.find('.'), name.size(), SOUND_NAME_FIELD - 1}));
    return name;
}

std::string SoundNameFromText(std::string_view utf8Text)
{
    std::string name = Cp1251FromUtf8(utf8Text);
    // Text is cut at its first NUL and may fill the whole field, one byte more than a title.
    name.resize(std::min({name.find('\0'), name.size(), SOUND_NAME_FIELD}));
    return name;
}
