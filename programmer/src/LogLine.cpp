/*
 * Prefixes a log text with the local time as "HH:MM:SS ", so 9:05:03 gives "09:05:03 ".
 */
#include "programmer/LogLine.h"

#include <cstdio>

namespace kestova {

std::string FormatLogLine(std::string_view text, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%.2d:%.2d:%.2d ", local.tm_hour, local.tm_min,
                  local.tm_sec);
    std::string line(stamp);
    line += text;
    return line;
}

}  // namespace kestova
