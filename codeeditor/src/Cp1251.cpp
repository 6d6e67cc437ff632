/*
 * Converts between code page 1251 bytes, Unicode code points and UTF-8, and classifies bytes for
 * case folding and word boundaries. ToUnicode maps a byte by range, and ToUtf8 encodes each
 * result. FromUtf8 decodes UTF-8 one sequence at a time and maps each code point back through a
 * reverse table built from ToUnicode on first use. The lower-case table is computed at compile
 * time.
 */
#include "codeeditor/Cp1251.h"

#include <array>
#include <unordered_map>

namespace cp1251 {
namespace {

// 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<char16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Every byte starts as itself, so digits, punctuation and bytes already in lower case pass
// through. The ASCII capitals, the run 0xC0 to 0xDF (moved to 0xE0 to 0xFF) and the listed byte
// pairs are then overwritten.
constexpr std::array<unsigned char, 256> MakeLowerTable()
{
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<unsigned char>(c);
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = static_cast<unsigned char>(c + 0x20);
    }
    for (int c = 0xC0; c <= 0xDF; ++c) {
        table[c] = static_cast<unsigned char>(c + 0x20);
    }
    constexpr std::array<std::pair<int, int>, 15> kPairs = {{
        {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
        {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
        {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
    }};
    for (const auto& [upper, lower] : kPairs) {
        table[upper] = static_cast<unsigned char>(lower);
    }
    return table;
}

constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

const std::unordered_map<char32_t, unsigned char>& ReverseTable()
{
    // Built once, on the first call. Entries equal to 0xFFFD are left out so that code point never
    // maps back, and bytes below 0x80 are handled before any lookup.
    static const std::unordered_map<char32_t, unsigned char> table = [] {
        std::unordered_map<char32_t, unsigned char> reverse;
        for (int c = 0x80; c < 256; ++c) {
            const char32_t u = ToUnicode(static_cast<unsigned char>(c));
            if (u != 0xFFFD) {
                reverse.emplace(u, static_cast<unsigned char>(c));
            }
        }
        return reverse;
    }();
    return table;
}

// Writes one, two or three bytes, enough for every value ToUnicode returns, all of which are below
// 0x10000: U+0410 gives 0xD0 0x90.
void AppendUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Decodes one UTF-8 sequence at i; returns 0xFFFD and skips one byte when malformed.
char32_t DecodeUtf8(std::string_view s, size_t& i)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t u = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        u = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        u = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        u = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The sequence's last byte would be at i + extra, which must lie inside the string.
    if (i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        u = (u << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms: C0 80 decodes to 0, below the two-byte minimum of 0x80, and gives
    // 0xFFFD.
    if (u < kSmallest[extra]) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return u;
}

}  // namespace

char32_t ToUnicode(unsigned char c)
{
    if (c < 0x80) {
        return c;
    }
    // 0xC0 to 0xFF map straight onto U+0410 to U+044F, so only 0x80 to 0xBF need the table.
    if (c >= 0xC0) {
        return 0x0410 + (c - 0xC0);
    }
    return kUpperHalf[c - 0x80];
}

unsigned char ToLower(unsigned char c)
{
    return kLower[c];
}

void MakeLower(std::string& text)
{
    for (char& c : text) {
        c = static_cast<char>(kLower[static_cast<unsigned char>(c)]);
    }
}

bool IsWordChar(unsigned char c)
{
    // Bytes from 0xC0 up and the pair 0xA8 and 0xB8 count as letters, along with ASCII letters,
    // digits and the underscore.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0
        || c == 0xA8 || c == 0xB8 || c == '_';
}

std::string ToUtf8(std::string_view text)
{
    std::string out;
    // Each byte at or above 0x80 needs two or three bytes of UTF-8; the string grows past this
    // reservation when needed.
    out.reserve(text.size() * 2);
    for (const char c : text) {
        AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string FromUtf8(std::string_view utf8, char replacement)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t u = DecodeUtf8(utf8, i);
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        const auto& reverse = ReverseTable();
        const auto found = reverse.find(u);
        // Code points that no byte maps to, including the 0xFFFD that malformed input decodes to,
        // become the replacement byte.
        out += found != reverse.end() ? static_cast<char>(found->second) : replacement;
    }
    return out;
}

}  // namespace cp1251
