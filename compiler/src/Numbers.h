#pragma once
// Reading a number tag's digits, the two ways the compiler needs.

#include <cstdint>
#include <limits>
#include <string_view>

// The digits as a number modulo 2^32, as number tags are compiled.
inline uint32_t WrappedValue(std::string_view digits) {
    uint32_t value = 0;
    size_t i = 0;
    // Two digits a step: half the dependent multiplications.
    for (; i + 2 <= digits.size(); i += 2) {
        value = value * 100u + static_cast<uint32_t>(digits[i] - '0') * 10u +
                static_cast<uint32_t>(digits[i + 1] - '0');
    }
    if (i < digits.size()) {
        value = value * 10u + static_cast<uint32_t>(digits[i] - '0');
    }
    return value;
}

// The digits at full precision, saturating far above any operand's maximum, so
// that a number beyond 2^32 is out of range instead of wrapping into it.
inline uint64_t FullValue(std::string_view digits) {
    constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max() / 10 - 9;
    uint64_t value = 0;
    for (const char c : digits) {
        value = value * 10u + static_cast<uint64_t>(c - '0');
        if (value > kSaturated) {
            return std::numeric_limits<uint64_t>::max();
        }
    }
    return value;
}
