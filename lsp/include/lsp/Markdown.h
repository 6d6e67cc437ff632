#pragma once
// The help facts as Markdown for an editor's hover and completion windows. Every
// text taken from a profile is escaped, so that no markup in it takes effect.

#include <string>
#include <string_view>

#include "compiler/Tables.h"

namespace lsp {

// UTF-8 text with every ASCII punctuation character backslash-escaped.
std::string EscapeMarkdown(std::string_view utf8);

// Code page 1251 text as a fenced code block whose fence no line of it can close.
std::string CodeBlock(std::string_view cp1251);

// Where a file is, as a link named by its file name. documentPath: the profile's own
// path, for the " (текущий файл)" suffix.
std::string FileLink(std::string_view path, std::string_view documentPath);

// The help of a macro: name, description, defining file, body.
std::string MacroMarkdown(const MacroRecord& macro, std::string_view documentPath);
// The help of a reference: name and the file that declares it.
std::string ReferenceMarkdown(const ReferenceRecord& reference, std::string_view documentPath);
// The fixed helps of #F and ##G.
std::string FileDirectiveMarkdown();
std::string GroupDirectiveMarkdown();

}  // namespace lsp
