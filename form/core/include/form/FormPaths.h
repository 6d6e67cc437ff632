#pragma once
// Where a profile's settings form page lies, and whether two page addresses name one page.

#include <string>
#include <string_view>

// The profile's folder and base name with ".mht" (dev.ev -> dev.mht); empty for an empty path.
std::string GetFormMhtPath(std::string_view profilePath);

// The same with ".html".
std::string GetFormHtmlPath(std::string_view profilePath);

// True when two addresses name the same page: "%20" read as a blank, anything from
// the first '#' dropped, then base names and extensions compared case-insensitively
// (folders, drives and schemes play no part).
bool IsSameFile(std::string_view a, std::string_view b);
