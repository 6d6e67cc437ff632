#pragma once
// Characters that may not stand between a macro's braces, and the code page 1251
// boundary of form values.

#include <string>
#include <string_view>
#include <vector>

// Tested, and shown to the user, in this order.
inline constexpr std::string_view FORBIDDEN_CHARS = "{}\"/";

// True when a form value (UTF-8) holds a forbidden character or a character that
// code page 1251 cannot hold (malformed UTF-8 included).
bool HasForbiddenChars(std::string_view utf8);

// The value in code page 1251 with every forbidden character, and every character
// the code page cannot hold, removed.
std::string CorrectFormValue(std::string_view utf8);

// The characters CorrectFormValue removes from a value (UTF-8), each once, in the order met
// (a malformed sequence counts as U+FFFD); added to removed unless already there.
void AddRemovedChars(std::string_view utf8, std::vector<char32_t>& removed);

// The characters as the warning names them (UTF-8): «c», separated by ", ", a character
// outside code page 1251 or a control character with its code.
std::string NameChars(const std::vector<char32_t>& chars);

// The warning that offers the correction, in UTF-8, FORBIDDEN_CHARS filled in; with the
// characters that will be removed named, a character outside code page 1251 with its code.
std::string ForbiddenCharsPrompt(const std::vector<char32_t>& removed = {});
