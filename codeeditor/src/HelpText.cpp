/*
 * Builds the HTML help for the code editor as code page 1251 byte strings. It has fixed texts for
 * a missing item and for the #F and ##G directives, a page for a macro (name, description,
 * defining file and body) and a page for a macro group. HelpUnderCaret picks one of these from the
 * tag under the caret. MacroHelpByName and GroupHelp first look the item up in the compiler's
 * tables. Names, paths and bodies pass through htmltext::Escape before they join the fixed markup.
 */
#include "codeeditor/HelpText.h"

#include "compiler/Cp1251.h"
#include "form/HtmlText.h"

namespace {

// The help texts, as code page 1251 bytes.
constexpr std::string_view kMacroHead = "Макрос <b>"_cp1251;
constexpr std::string_view kDefinedIn = "Определён в файле:<br><a href=\""_cp1251;
constexpr std::string_view kCurrentFile = " (текущий файл)"_cp1251;
constexpr std::string_view kDefinition = "<br><br>Определение макроса: <pre>{"_cp1251;
constexpr std::string_view kNoGroup = "Макросы не принадлежащие ни одной из групп"_cp1251;
constexpr std::string_view kGroupHead = "Группа макросов <b>"_cp1251;

// A file system path (UTF-8, or code page 1251 bytes when it is not UTF-8) as page text.
std::string PathAsText(std::string_view path)
{
    return IsValidUtf8(path) ? Utf8ToCp1251(path) : std::string(path);
}

}  // namespace

// Returned by MacroHelpByName for an unknown name and by HelpUnderCaret when no suitable tag lies
// under the caret.
std::string_view NoHelpText()
{
    return "Справка по элементу отсутствует"_cp1251;
}

std::string_view FileDirectiveHelp()
{
    return "Директива <b>#F</b><br><br>Описание: стандартная директива подключения файла.<br><br>"
           "Синтаксис: #F <i>\"имя файла\"</i><br>"_cp1251;
}

std::string_view GroupDirectiveHelp()
{
    return "Директива <b>##G</b><br><br>Описание: стандартная директива для объединения макросов в группы.<br><br>"
           "Синтаксис: ##G <i>\"имя группы\"</i><br>"_cp1251;
}

std::string MacroHelp(const MacroRecord& macro, std::string_view documentPath)
{
    // Splits the path at its last '/': "/home/p/inc.ev" gives folder "/home/p/" and name "inc.ev".
    // A bare "inc.ev" has no slash, so the folder is empty and the whole string is the name.
    const std::string_view file = macro.strFile;
    const size_t slash = file.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : file.substr(0, slash + 1);
    const std::string_view fileName = file.substr(slash == std::string_view::npos ? 0 : slash + 1);
    // The folder that holds the file, as a link the desktop opens in its file manager.
    const std::string folderUrl = !folder.empty() && folder.front() == '/' ? htmltext::FileUrl(folder) : "";

    // Only an absolute folder becomes a file URL. For a relative or bare path the href stays
    // empty, while the title and link text still show the path.
    std::string help(kMacroHead);
    help += htmltext::Escape(macro.strName);
    help += "</b><br><br>";
    if (!macro.strDescription.empty()) {
        help += macro.strDescription;
        help += "<br><br>";
    }
    help += kDefinedIn;
    help += folderUrl;
    help += "\" target=_blank title=\"";
    // The title carries the whole path and the link text only the file name, both turned into page
    // bytes and escaped.
    help += htmltext::Escape(PathAsText(file));
    help += "\">";
    help += htmltext::Escape(PathAsText(fileName));
    help += "</a>";
    // Compares bytes exactly, so the note appears only when the macro's file string matches the
    // document path as written.
    if (file == documentPath) {
        help += kCurrentFile;
    }
    help += kDefinition;
    // The body is escaped and wrapped in braces inside <pre>, which keeps its line breaks and
    // spacing.
    help += htmltext::Escape(macro.strBody);
    help += "}</pre>";
    return help;
}

std::string MacroHelpByName(std::string_view name, const MacroTable& macros, std::string_view documentPath)
{
    const MacroRecord* macro = macros.FindMacro(name);
    // An unknown name gets the plain no-help text rather than an empty page.
    return macro ? MacroHelp(*macro, documentPath) : std::string(NoHelpText());
}

std::string GroupHelp(std::string_view group, const GroupTable& groups)
{
    // An empty group name stands for macros written outside any ##G; they get a fixed heading and
    // no lookup is made.
    if (group.empty()) {
        return std::string(kNoGroup);
    }
    const GroupRecord* record = groups.FindGroup(group);
    std::string help(kGroupHead);
    help += htmltext::Escape(group);
    help += "</b><br><br>";
    // A group with no record in the table still gets its escaped heading, just with no description
    // after it.
    if (record) {
        help += record->strDescription;
    }
    return help;
}

std::string HelpUnderCaret(const TagList& tags, int32_t nCaret, const MacroTable& macros,
                           std::string_view documentPath)
{
    // Tags are scanned in order up to the TAG_END marker, and the first tag whose span holds the
    // caret decides the answer.
    for (const Tag& tag : tags) {
        if (tag.nKind == TAG_END) {
            break;
        }
        // Both ends count: a tag from 4 to 6 covers carets 4, 5 and 6.
        if (tag.nStart > nCaret || nCaret > tag.nEnd) {
            continue;
        }
        if (tag.nKind == TAG_NAME) {
            return MacroHelpByName(tag.strText, macros, documentPath);
        }
        // A two-character directive ending in 'F' is the file directive; a three-character setting
        // ending in 'G' is the group directive.
        if (tag.nKind == TAG_DIRECTIVE && tag.strText.size() == 2 && tag.strText[1] == 'F') {
            return std::string(FileDirectiveHelp());
        }
        if (tag.nKind == TAG_SETTING && tag.strText.size() == 3 && tag.strText[2] == 'G') {
            return std::string(GroupDirectiveHelp());
        }
        // Any other tag under the caret ends the search with the no-help text, and later tags are
        // not tried.
        break;
    }
    return std::string(NoHelpText());
}
