#pragma once
// Case folding and word characters of code page 1251, for search and word-wise movement.

#include <string>

namespace cp1251 {

// Lower case by the rules of the code page, Cyrillic capitals included.
unsigned char ToLower(unsigned char c);
void MakeLower(std::string& text);

// Letters of either alphabet (Cyrillic as А..я, Ё and ё), digits and underscore.
bool IsWordChar(unsigned char c);

}  // namespace cp1251
