/*
 * Reads and writes unsigned fields of 1 to 4 bytes, least significant byte first: 0x12345678 is
 * stored as 78 56 34 12.
 */
#pragma once
// Little-endian fields of the file formats.

#include <cstdint>

inline uint32_t GetLe(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

inline void PutLe(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}
