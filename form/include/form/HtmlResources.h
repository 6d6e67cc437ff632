#pragma once
// The built-in HTML pages, compiled into the program from form/resources/<number>.html.

#include <string_view>

// The bytes of built-in page nId (code page 1251 as stored); empty when there is no such page.
std::string_view GetHtmlResource(int nId);
