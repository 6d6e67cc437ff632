/*
 * Builds the Markdown that hover shows: escaped plain text, fenced code blocks, file links, help
 * for a macro or a reference, and fixed help for the #F and ##G directives. Names, descriptions
 * and bodies arrive as code page 1251 and are turned into UTF-8 before escaping.
 */
#include "lsp/Markdown.h"

#include <algorithm>

#include "compiler/Cp1251.h"
#include "compiler/ProfileFiles.h"
#include "lsp/Uri.h"

namespace lsp {

namespace {

// A path as UTF-8 for display: paths are UTF-8, or code page 1251 bytes when not.
std::string PathAsUtf8(std::string_view path) {
    return IsValidUtf8(path) ? std::string(path) : Cp1251ToUtf8(path);
}

}  // namespace

std::string EscapeMarkdown(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // Each ASCII punctuation mark in the four ranges gets a backslash; letters, digits, spaces
        // and bytes above 127 pass unchanged, so "a_b" becomes "a\_b" and UTF-8 text stays intact.
        if ((b >= '!' && b <= '/') || (b >= ':' && b <= '@') || (b >= '[' && b <= '`') || (b >= '{' && b <= '~')) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string CodeBlock(std::string_view cp1251) {
    size_t longest = 0;
    size_t run = 0;
    for (const char c : cp1251) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // The fence is one backtick longer than the longest run of backticks in the text, and at least
    // three long. A body containing "````" gets a fence of five, so the body can never close the
    // block.
    const std::string fence(std::max<size_t>(3, longest + 1), '`');
    std::string block = fence + "\n" + Cp1251ToUtf8(cp1251);
    // The closing fence needs its own line; block is never empty here, since it starts with the
    // fence.
    if (block.back() != '\n') {
        block += '\n';
    }
    return block + fence;
}

// The link text is only the escaped file name, while the target is the URI of the full path.
std::string FileLink(std::string_view path, std::string_view documentPath) {
    std::string link = "[" + EscapeMarkdown(PathAsUtf8(cmpl_FileNameOf(std::string(path)))) + "](" +
                       UriOfPath(path) + ")";
    if (path == documentPath) {
        link += " (текущий файл)";
    }
    return link;
}

std::string MacroMarkdown(const MacroRecord& macro, std::string_view documentPath) {
    std::string help = "Макрос **" + EscapeMarkdown(Cp1251ToUtf8(macro.strName)) + "**\n\n";
    if (!macro.strDescription.empty()) {
        help += EscapeMarkdown(Cp1251ToUtf8(macro.strDescription));
        help += "\n\n";
    }
    help += "Определён в файле: ";
    help += macro.strFile.empty() ? std::string("(без названия)") : FileLink(macro.strFile, documentPath);
    help += "\n\nОпределение макроса:\n";
    // The body is shown inside braces.
    help += CodeBlock("{" + macro.strBody + "}");
    return help;
}

std::string ReferenceMarkdown(const ReferenceRecord& reference, std::string_view documentPath) {
    std::string help = "Ссылка **" + EscapeMarkdown(Cp1251ToUtf8(reference.strName)) + "**\n\n";
    help += "Объявлена в файле: ";
    help += reference.strFile.empty() ? std::string("(без названия)") : FileLink(reference.strFile, documentPath);
    return help;
}

std::string FileDirectiveMarkdown() {
    return "Директива **\\#F**\n\nОписание: стандартная директива подключения файла.\n\n"
           "Синтаксис: \\#F *\"имя файла\"*";
}

std::string GroupDirectiveMarkdown() {
    return "Директива **\\#\\#G**\n\nОписание: стандартная директива для объединения макросов в группы.\n\n"
           "Синтаксис: \\#\\#G *\"имя группы\"*";
}

}  // namespace lsp
