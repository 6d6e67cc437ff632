#pragma once
// The help fragments of the code editor's help pane (HTML, code page 1251).

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/Tables.h"
#include "compiler/Tags.h"

// "Справка по элементу отсутствует".
std::string_view NoHelpText();
// The fixed helps of #F and ##G.
std::string_view FileDirectiveHelp();
std::string_view GroupDirectiveHelp();

// Help of one macro. Name, body and file path are escaped; the description stays markup.
// The folder link is the file:// URL of the folder that holds the macro's file.
// documentPath: the profile's own path, for the " (текущий файл)" suffix.
std::string MacroHelp(const MacroRecord& macro, std::string_view documentPath);
// Macro help of the first macro of that name, or NoHelpText().
std::string MacroHelpByName(std::string_view name, const MacroTable& macros, std::string_view documentPath);
// Help of a group node (empty name: the macros outside any group).
std::string GroupHelp(std::string_view group, const GroupTable& groups);
// Help of the tag under the caret (the tag with nStart <= caret <= nEnd).
std::string HelpUnderCaret(const TagList& tags, int32_t nCaret, const MacroTable& macros,
                           std::string_view documentPath);
