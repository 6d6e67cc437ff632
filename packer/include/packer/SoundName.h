#pragma once
// Sound names: code page 1251 bytes in the packer, UTF-8 on screen and in file names.

#include <string>
#include <string_view>

// Converts UTF-8 text to code page 1251; characters it lacks, and bytes that
// are not UTF-8, become '?'.
std::string Cp1251FromUtf8(std::string_view utf8);

// Converts code page 1251 bytes to UTF-8; the one unassigned byte (0x98) becomes U+FFFD.
std::string Utf8FromCp1251(std::string_view cp1251);

// The name a WAV file gives its sound: the file's title (UTF-8, no folder)
// converted to code page 1251, cut at its first '.' and kept to 19 bytes.
// Empty for a title that begins with '.'.
std::string SoundNameFromTitle(std::string_view utf8Title);

// True when the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view text);

// The name a file of this title (no folder) gives its sound. File systems
// store names as bytes: a title that is UTF-8 is converted as
// SoundNameFromTitle does; any other title is taken as code page 1251 bytes
// already, as archives from Windows keep them, and cut the same way.
std::string SoundNameFromFileTitle(std::string_view fileTitle);

// The name typed into the name field: converted, kept to 20 bytes, and cut at a zero byte.
std::string SoundNameFromText(std::string_view utf8Text);
