#pragma once
// Characters that may not stand between a macro's braces, and the code page 1251
// boundary of form values.

#include <string>
#include <string_view>

// Tested, and shown to the user, in this order.
inline constexpr std::string_view FORBIDDEN_CHARS = "{}\"/";

// True when a form value (UTF-8) holds a forbidden character or a character that
// code page 1251 cannot hold (malformed UTF-8 included).
bool HasForbiddenChars(std::string_view utf8);

// The value in code page 1251 with every forbidden character, and every character
// the code page cannot hold, removed.
std::string CorrectFormValue(std::string_view utf8);

// The warning that offers the correction, in UTF-8, FORBIDDEN_CHARS filled in.
std::string ForbiddenCharsPrompt();
