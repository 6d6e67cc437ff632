#pragma once
// The time-stamped form of a log line.

#include <ctime>
#include <string>
#include <string_view>

namespace kestova {

// "HH:MM:SS text" in local time.
std::string FormatLogLine(std::string_view text, std::time_t when = std::time(nullptr));

}  // namespace kestova
