/*
 * Parses decimal numbers typed by a user after optional leading blanks and one sign: a line speed
 * that must be unsigned, fit in 32 bits and be a rate SpeedToTermios accepts, and an address read
 * up to its first non-digit.
 */
#include "programmer/TypedNumbers.h"

#include <limits>

#include "programmer/LineSpeed.h"

namespace kestova {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips leading blanks and one sign; negative tells whether it was '-'.
size_t NumberStart(std::string_view text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

}  // namespace

bool ParseLineSpeed(std::string_view text, uint32_t& rate)
{
    bool negative;
    size_t i = NumberStart(text, negative);
    if (i >= text.size() || !IsDigit(text[i]) || negative)
        return false;
    uint64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        // The check after each digit keeps the value within 64 bits and stops at the first step
        // over 4294967295, so "4294967296" fails.
        if (value > std::numeric_limits<uint32_t>::max())
            return false;
    }
    speed_t code;
    if (!SpeedToTermios(static_cast<uint32_t>(value), code))
        return false;
    rate = static_cast<uint32_t>(value);
    return true;
}

// Returns 0 for a minus sign and for text with no digits, and ignores whatever follows the digits,
// so "12ab" gives 12.
uint32_t ParseAddress(std::string_view text)
{
    bool negative;
    size_t i = NumberStart(text, negative);
    if (negative)
        return 0;
    uint32_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    return value;
}

}  // namespace kestova
