/*
 * Folds code page 1251 bytes to lower case through a table computed at compile time and tells
 * which bytes belong to words. Each byte outside the ASCII capitals, the run 0xC0 to 0xDF and the
 * listed pairs maps to itself.
 */
#include "codeeditor/Cp1251Case.h"

#include <array>
#include <utility>

namespace cp1251 {
namespace {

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
    // The capitals outside the two alphabetic runs: Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ.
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

}  // namespace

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
    // Every byte from 0xC0 up counts, together with 0xA8 and 0xB8, which the table pairs as
    // capital and small.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == 0xA8
        || c == 0xB8 || c == '_';
}

}  // namespace cp1251
