#pragma once
// Code page 1251, the single-byte text of profiles and messages, and its
// conversion to and from UTF-8 for what the screen and the terminal show.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp1251 {

// Unicode code points of the bytes 0x80..0xFF; 0xFFFD for the one unassigned byte (0x98).
inline constexpr std::array<char16_t, 128> kHighBytes = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The code page 1251 byte of a code point, or -1 when the code page has none.
constexpr int FromCodePoint(char32_t c) {
    if (c < 0x80) {
        return static_cast<int>(c);
    }
    for (size_t i = 0; i < kHighBytes.size(); ++i) {
        if (kHighBytes[i] == c && c != 0xFFFD) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// Decodes one UTF-8 sequence at text[i]; advances i. Returns 0xFFFD for a malformed one.
constexpr char32_t DecodeUtf8(const char* text, size_t size, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= size || (byte(i + k) & 0xC0) != 0x80) {
            i += k;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0xFFFD;
    }
    return c;
}

// A text given in the source as UTF-8 and held as code page 1251, converted while
// compiling; a character the code page lacks stops the build.
template <size_t N>
struct Literal {
    char data[N] = {};
    size_t size = 0;

    consteval Literal(const char (&utf8)[N]) {
        size_t i = 0;
        while (i < N - 1) {
            const int b = FromCodePoint(DecodeUtf8(utf8, N - 1, i));
            if (b < 0) {
                throw "character not in code page 1251";
            }
            data[size++] = static_cast<char>(b);
        }
    }
    constexpr std::string_view View() const { return {data, size}; }
};

}  // namespace cp1251

// "Ошибка"_cp1251: the code page 1251 bytes of a UTF-8 source literal.
template <cp1251::Literal L>
constexpr std::string_view operator""_cp1251() {
    return L.View();
}

// Converts code page 1251 bytes to UTF-8.
std::string Cp1251ToUtf8(std::string_view text);

// Converts UTF-8 to code page 1251; characters the code page lacks, and malformed
// sequences, become '?'.
std::string Utf8ToCp1251(std::string_view text);

// Appends the UTF-8 sequence of one code point.
void AppendUtf8(std::string& out, char32_t c);

// True when text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
