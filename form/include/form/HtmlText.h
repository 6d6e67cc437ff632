#pragma once
// Text between the program (code page 1251 bytes) and the web engine (Unicode), converted
// character by character, independent of any locale.

#include <string>
#include <string_view>

namespace htmltext {

// Text shown as text in HTML, in its own code page: & < > " ' become entities.
std::string Escape(std::string_view text);
// A JavaScript string literal, double-quoted, ASCII only (\uXXXX for everything else).
std::string ToJsLiteral(std::string_view cp1251);
// A JavaScript string literal for UTF-8 text, ASCII only.
std::string Utf8ToJsLiteral(std::string_view utf8);
// UTF-8 from the engine to code page 1251; characters the code page lacks become '?'.
// The unassigned byte 0x98 travels as U+0098, so every byte but 0 survives a round trip.
std::string FromEngine(std::string_view utf8);
// Code page 1251 to UTF-8 with the same mapping.
std::string ToEngine(std::string_view cp1251);
// "file://" URL of a local path, every byte but unreserved ones and '/' percent-encoded.
std::string FileUrl(std::string_view path);
// The local path of a "file://" URL (percent-decoded); empty when not a file URL.
std::string PathFromFileUrl(std::string_view url);

}  // namespace htmltext
