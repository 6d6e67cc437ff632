#pragma once
// Line speeds in bits per second and their termios codes.

#include <cstdint>
#include <termios.h>

namespace kestova {

// The speeds offered to the user, fastest first.
constexpr uint32_t LINE_SPEEDS[] = {115200, 57600, 38400, 19200, 9600, 4800,
                                    2400,   1200,  600,   300,   110};

constexpr uint32_t DEFAULT_LINE_SPEED = 115200;

// The termios code of a standard speed; false for a speed the line cannot take.
bool SpeedToTermios(uint32_t rate, speed_t& code);

// The speed of a termios code; 0 for an unknown code.
uint32_t TermiosToSpeed(speed_t code);

}  // namespace kestova
