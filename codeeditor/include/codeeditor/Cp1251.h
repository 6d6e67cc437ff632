#pragma once
// Code page 1251 helpers: case folding, word characters and conversion to and from UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace cp1251 {

// The Unicode code point of a byte; 0xFFFD for the one unassigned byte (0x98).
char32_t ToUnicode(unsigned char c);

// Lower case by the rules of the code page, Cyrillic capitals included.
unsigned char ToLower(unsigned char c);
void MakeLower(std::string& text);

// Letters of either alphabet, digits and underscore.
bool IsWordChar(unsigned char c);

std::string ToUtf8(std::string_view text);

// Characters the code page cannot hold, and malformed UTF-8, become replacement.
std::string FromUtf8(std::string_view utf8, char replacement = '?');

}  // namespace cp1251
