#pragma once
// A first settings form for a profile that has none: one section per group, one
// bound element per macro of the profile, and the save and programming elements.

#include <string>

#include "compiler/Tables.h"

// The page in code page 1251. Only macros defined in profilePath itself are bound
// (the form rebuilds that file's text); they are grouped by their ##G group in the
// order of groups, macros outside any group first, each labelled with its description
// comment, else its name. A switch (a value of exactly 0 or 1 and a description or name
// that says so: "вкл/выкл", "да/нет", a question, "Включить ...", USE_..., ..._ON) becomes
// a checkbox, a value with a line break a text area, any other value a text input. A
// value the form could not write back as shown (one holding code: a comment, a
// directive, a name, a string inside blanks, or a forbidden character) is shown
// read-only with a note. All groups share one column for their inputs.
std::string GenerateSettingsForm(const std::string& profilePath, const std::string& title,
                                 const MacroTable& macros, const GroupTable& groups);

// Reads and compiles the profile (writing no compiled profile) and writes its form
// as NAME.html beside it. Never overwrites: an existing .html or .mht page is an
// error. Returns true and the page's path, or false and a message (UTF-8).
bool WriteSettingsForm(const std::string& profilePath, std::string& pagePath, std::string& error);
// The same for the profile's text as an editor holds it (code page 1251, LF line ends), for
// a profile whose file is profilePath.
bool WriteSettingsForm(const std::string& profilePath, const std::string& text, std::string& pagePath,
                       std::string& error);
