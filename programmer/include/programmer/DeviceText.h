#pragma once
// Texts that cross the line: devices speak code page 1251, the screen shows UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestova {

// A device's text (a name, a MSG_TEXT) made fit for the log and the device list: UTF-8,
// with control characters and bytes that are no character replaced by '?', so that a
// device cannot start a line of its own.
std::string DeviceTextToDisplay(std::string_view text);

// UTF-8 text for a device: code page 1251, at most maxCharacters characters, '?' for
// what the code page lacks and for malformed input.
std::string DisplayToDeviceText(std::string_view text, size_t maxCharacters);

}  // namespace kestova
