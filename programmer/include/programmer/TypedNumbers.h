#pragma once
// Numbers typed into the programmer's speed and address boxes.

#include <cstdint>
#include <string_view>

namespace kestova {

// A speed typed into the speed box, read as a decimal number (leading blanks and a sign
// allowed, anything after the digits ignored). False when the text holds no number or
// a number that is not a speed the line can take.
bool ParseLineSpeed(std::string_view text, uint32_t& rate);

// The address box read as an unsigned decimal number (leading blanks and a '+' allowed,
// anything after the digits ignored), kept to 32 bits; 0 when the text is no such number.
uint32_t ParseAddress(std::string_view text);

}  // namespace kestova
