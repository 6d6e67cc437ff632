/*
 * Builds an HTML settings page for a profile from its compiled macros and writes it once beside
 * the profile. WriteSettingsForm takes the editor text, or reads it from disk, and refuses when a
 * form file already exists or the profile does not compile. GenerateSettingsForm then emits the
 * profile's own macros as sections: ungrouped ones first, then each group in table order. Each
 * macro gets a checkbox, a textarea or a text input, chosen through IsPlainValue, IsSwitch and
 * line breaks. Page texts stay in code page 1251, matching the page's declared charset, and
 * WriteNewFile creates the file only when it is absent.
 */
#include "form/SettingsForm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "compiler/Compile.h"
#include "compiler/Cp1251.h"
#include "form/ForbiddenChars.h"
#include "form/FormPaths.h"
#include "form/HtmlText.h"

namespace {

// Texts of the page, in code page 1251 like the page.
constexpr std::string_view kHeading = "Настройка профиля "_cp1251;
constexpr std::string_view kDeviceTitle = "Название в устройстве: "_cp1251;
constexpr std::string_view kUngrouped = "Общие параметры"_cp1251;
constexpr std::string_view kSave = "Сохранить"_cp1251;
constexpr std::string_view kProgramming = "Программировать"_cp1251;
constexpr std::string_view kCodeNote = "Задаётся в коде профиля (Ctrl+M)"_cp1251;

// The value the form binds: the body without its quotes when it is quoted.
std::string_view BoundValue(std::string_view body) {
    // "\"x\"" gives "x", and "\"\"" gives an empty value. A lone quote is shorter than 2 and is
    // kept whole.
    if (body.size() >= 2 && body.front() == '"' && body.back() == '"') {
        return body.substr(1, body.size() - 2);
    }
    return body;
}

// "  ab \n" gives "ab", and a text of blanks only gives an empty string.
std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// Code page 1251 lower case of ASCII and Cyrillic letters.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& ch : lowered) {
        const auto b = static_cast<unsigned char>(ch);
        // In code page 1251, 0xC0 to 0xDF are the upper-case Cyrillic letters, 0x20 below their
        // lower-case forms; 0xA8 and 0xB8 are the one pair outside that run. Other bytes are left
        // unchanged.
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF)) {
            ch = static_cast<char>(b + 0x20);
        } else if (b == 0xA8) {
            ch = static_cast<char>(0xB8);
        }
    }
    return lowered;
}

// Whether a macro is a switch: its description carries a marker (вкл/выкл, да/нет, on/off,
// yes/no, either way round, blanks allowed), asks a question, or starts with a verb of
// switching (Включить..., Разрешить...), or its name says so (USE_..., ..._ON, ..._ENABLED).
// A value of 0 or 1 alone says nothing: it may as well be a count or a number.
bool IsSwitch(const MacroRecord& macro) {
    const std::string description = Trimmed(macro.strDescription);
    std::string compact = Lowered(description);
    // Blanks are removed so that "Вкл / выкл" still contains the marker "вкл/выкл".
    std::erase_if(compact, [](char ch) { return ch == ' ' || ch == '\t'; });
    for (const std::string_view marker : {"вкл/выкл"_cp1251, "выкл/вкл"_cp1251, "да/нет"_cp1251, "нет/да"_cp1251,
                                          std::string_view("on/off"), std::string_view("off/on"),
                                          std::string_view("yes/no"), std::string_view("no/yes")}) {
        if (compact.find(marker) != std::string::npos) {
            return true;
        }
    }
    if (!description.empty() && description.back() == '?') {
        return true;
    }
    const std::string lowered = Lowered(description);
    // The first word ends at the first blank or punctuation mark; a description without one is its
    // own first word.
    const std::string firstWord = lowered.substr(0, lowered.find_first_of(" \t\r\n,.:;-("));
    for (const std::string_view verb : {"включить"_cp1251, "выключить"_cp1251, "отключить"_cp1251,
                                        "разрешить"_cp1251, "запретить"_cp1251, "использовать"_cp1251,
                                        "включать"_cp1251, "выключать"_cp1251, "отключать"_cp1251,
                                        "разрешать"_cp1251, "запрещать"_cp1251}) {
        if (firstWord == verb) {
            return true;
        }
    }
    // Names are checked after lowering, so USE_X and Speed_On both match.
    const std::string name = Lowered(macro.strName);
    for (const std::string_view prefix : {"use_", "enable_", "disable_", "is_", "has_"}) {
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    for (const std::string_view suffix : {"_on", "_off", "_enable", "_enabled", "_disable", "_disabled", "_flag"}) {
        if (name.ends_with(suffix)) {
            return true;
        }
    }
    return false;
}

// Whether the form can write a value back as the user sees it: a quoted text without a
// forbidden character, or numbers and operators alone. Anything else holds code (a comment, a
// directive, a string inside blanks, a macro or other name) that an edit would lose or break.
bool IsPlainValue(std::string_view body) {
    const std::string_view value = BoundValue(body);
    if (value.find_first_of(FORBIDDEN_CHARS) != std::string_view::npos) {
        return false;
    }
    // The sizes differ only when BoundValue stripped quotes, and a quoted text that passed the
    // check above is plain.
    if (value.size() != body.size()) {
        return true;
    }
    TagList tags;
    cmpl_StringToTags(value, tags);
    for (const Tag& tag : tags) {
        if (tag.nKind == TAG_END) {
            break;
        }
        // Only number, operator and unknown tags may appear, so a value such as "-5" stays
        // editable.
        if (tag.nKind != TAG_NUMBER && tag.nKind != TAG_OPERATOR && tag.nKind != TAG_UNKNOWN) {
            return false;
        }
    }
    return true;
}

void AppendElement(std::string& page, const MacroRecord& macro) {
    // The escaped name serves as both id and title, which the binding matches to the macro; a
    // missing description falls back to the name as the label.
    const std::string id = htmltext::Escape(macro.strName);
    const std::string description = Trimmed(macro.strDescription);
    const std::string label = description.empty() ? id : htmltext::Escape(description);
    const std::string_view value = BoundValue(macro.strBody);
    const bool plain = IsPlainValue(macro.strBody);
    // Code is shown as it stands and cannot be typed over: the binding then keeps it byte for byte.
    const std::string readOnly = plain ? "" : " readonly";
    page += "<tr><td class=\"label\"><label for=\"" + id + "\">" + label + "</label></td><td>";
    // A checkbox needs all three: an editable value, a value of exactly "0" or "1", and a
    // description or name that reads as a switch.
    if (plain && (value == "0" || value == "1") && IsSwitch(macro)) {
        page += "<input type=\"checkbox\" id=\"" + id + "\" title=\"" + id + "\">";
    } else if (value.find('\n') != std::string_view::npos) {
        page += "<textarea id=\"" + id + "\" title=\"" + id + "\" rows=\"4\" cols=\"40\"" + readOnly +
                "></textarea>";
    } else {
        // The width follows the value: "12" gives 2+4=6, raised to 8, and a 50-character value is
        // capped at 40.
        const size_t size = std::clamp<size_t>(Trimmed(value).size() + 4, 8, 40);
        page += "<input type=\"text\" id=\"" + id + "\" title=\"" + id + "\" size=\"" +
                std::to_string(size) + "\"" + readOnly + ">";
    }
    if (!plain) {
        page += "<div class=\"note\">" + std::string(kCodeNote) + "</div>";
    }
    page += "</td></tr>\r\n";
}

void AppendSection(std::string& page, std::string_view name, std::string_view description,
                   const std::vector<const MacroRecord*>& macros) {
    // Each group becomes one fieldset. Its description appears only when non-blank, and then one
    // table row per macro in the order given.
    page += "<fieldset>\r\n<legend>" + htmltext::Escape(name) + "</legend>\r\n";
    if (const std::string text = Trimmed(description); !text.empty()) {
        page += "<p class=\"group\">" + htmltext::Escape(text) + "</p>\r\n";
    }
    // Every group's table has the same fixed columns, so that all inputs start at one x.
    page += "<table class=\"fields\">\r\n<colgroup><col class=\"label\"><col></colgroup>\r\n";
    for (const MacroRecord* macro : macros) {
        AppendElement(page, *macro);
    }
    page += "</table>\r\n</fieldset>\r\n";
}

// %TITLE% is replaced by GenerateSettingsForm. The declared charset matches the code page 1251
// texts added to the page.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\r\n"
    "<html lang=\"ru\">\r\n"
    "<head>\r\n"
    "<meta charset=\"windows-1251\">\r\n"
    "<title>%TITLE%</title>\r\n"
    "<style>\r\n"
    "body { font-family: sans-serif; font-size: 10pt; margin: 16px; background: #f2f2f2; }\r\n"
    ".sheet { max-width: 760px; margin: 0 auto; padding: 8px 20px 16px; background: #fff;"
    " border: 1px solid #c8c8c8; }\r\n"
    "h1 { font-size: 14pt; margin: 8px 0; }\r\n"
    "p.profile { margin: 0 0 12px; color: #666; }\r\n"
    "fieldset { margin: 12px 0; border: 1px solid #bbb; }\r\n"
    "legend { font-weight: bold; padding: 0 4px; }\r\n"
    "p.group { margin: 0 0 8px; color: #555; }\r\n"
    "table.fields { width: 100%; table-layout: fixed; border-collapse: collapse; }\r\n"
    "col.label { width: 45%; }\r\n"
    "td { padding: 3px 0; vertical-align: top; }\r\n"
    "td.label { padding-right: 16px; overflow-wrap: anywhere; }\r\n"
    "input[type=text], textarea { max-width: 100%; box-sizing: border-box; }\r\n"
    "input[readonly], textarea[readonly] { background: #eee; color: #444; border: 1px solid #ccc; }\r\n"
    ".note { font-size: 8pt; color: #777; margin-top: 2px; }\r\n"
    ".buttons { margin-top: 16px; text-align: right; }\r\n"
    "button { padding: 4px 16px; margin-left: 8px; }\r\n"
    "</style>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "<div class=\"sheet\">\r\n";

}  // namespace

std::string GenerateSettingsForm(const std::string& profilePath, const std::string& title,
                                 const MacroTable& macros, const GroupTable& groups) {
    const std::string fileName = cmpl_FileNameOf(profilePath);
    std::string heading = std::string(kHeading) + fileName;

    std::string page(kHead);
    // 7 is the length of "%TITLE%", the only placeholder in kHead.
    page.replace(page.find("%TITLE%"), 7, htmltext::Escape(heading));
    page += "<h1>" + htmltext::Escape(heading) + "</h1>\r\n";
    if (!title.empty()) {
        page += "<p class=\"profile\">" + std::string(kDeviceTitle) + htmltext::Escape(title) +
                "</p>\r\n";
    }

    // Only macros defined in the profile file itself are listed; macros from included files get no
    // element.
    const auto ofGroup = [&](std::string_view group) {
        std::vector<const MacroRecord*> found;
        for (const MacroRecord& macro : macros) {
            if (macro.strFile == profilePath && macro.strGroup == group) {
                found.push_back(&macro);
            }
        }
        return found;
    };
    // Ungrouped macros come first, under a fixed heading.
    if (const auto ungrouped = ofGroup(""); !ungrouped.empty()) {
        AppendSection(page, kUngrouped, {}, ungrouped);
    }
    for (const GroupRecord& group : groups) {
        // A group with an empty name is skipped, because its macros are already listed under the
        // ungrouped heading; groups with no macros of this profile are skipped too.
        if (const auto found = ofGroup(group.strName); !found.empty() && !group.strName.empty()) {
            AppendSection(page, group.strName, group.strDescription, found);
        }
    }

    // Both buttons are plain buttons identified by fixed ids.
    page += "<div class=\"buttons\">\r\n"
            "<button type=\"button\" id=\"ct_save\">" + std::string(kSave) + "</button>\r\n"
            "<button type=\"button\" id=\"ct_programming\">" + std::string(kProgramming) +
            "</button>\r\n"
            "</div>\r\n"
            "</div>\r\n"
            "</body>\r\n"
            "</html>\r\n";
    return page;
}

namespace {

// lstat does not follow links, so a dangling link at the path also counts as existing.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Creates path with bytes; never replaces an existing file, and removes a file it
// could not write completely.
bool WriteNewFile(const std::string& path, std::string_view bytes, int& error) {
    // O_EXCL makes creation fail with EEXIST when the file exists, so the check and the create are
    // one step; 0666 is then reduced by the umask.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        // An interrupted write is retried.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write returning 0 is reported as EIO so the loop cannot spin.
            error = n < 0 ? errno : EIO;
            close(fd);
            unlink(path.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // close can report a write that failed late, so the file is removed then too.
    if (close(fd) != 0) {
        error = errno;
        unlink(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteSettingsForm(const std::string& profilePath, std::string& pagePath, std::string& error) {
    // pagePath is set even when the call fails.
    pagePath = GetFormHtmlPath(profilePath);
    if (profilePath.empty()) {
        error = "Сохраните профиль.";
        return false;
    }
    std::string bytes;
    if (const int readError = cmpl_ReadFile(profilePath, bytes); readError != 0) {
        error = "Не удалось прочитать " + Cp1251ToUtf8(profilePath) + ": " + std::strerror(readError);
        return false;
    }
    // Delegates with the file converted to editor text, the same form that is compiled when the
    // text comes from the editor.
    return WriteSettingsForm(profilePath, cmpl_EditorText(bytes), pagePath, error);
}

bool WriteSettingsForm(const std::string& profilePath, const std::string& text, std::string& pagePath,
                       std::string& error) {
    const std::string mht = GetFormMhtPath(profilePath);
    const std::string html = GetFormHtmlPath(profilePath);
    pagePath = html;
    if (profilePath.empty()) {
        error = "Сохраните профиль.";
        return false;
    }
    // Refuses when either form file already exists, so an existing form is never overwritten.
    for (const std::string& existing : {mht, html}) {
        if (Exists(existing)) {
            error = "Форма настройки уже есть: " + Cp1251ToUtf8(existing);
            return false;
        }
    }

    // On a failed compile, the first error message is added on its own line.
    const CompileResult compiled = cmpl_CompileText(text, profilePath);
    if (!compiled.bOk) {
        error = "Профиль содержит ошибки.";
        if (const CompilerMessage* first = compiled.messages.FirstError()) {
            error += "\n" + Cp1251ToUtf8(first->strText);
        }
        return false;
    }

    const std::string page =
        GenerateSettingsForm(profilePath, compiled.settings.strTitle, compiled.macros, compiled.groups);
    if (int writeError = 0; !WriteNewFile(html, page, writeError)) {
        error = "Не удалось создать " + Cp1251ToUtf8(html) + ": " + std::strerror(writeError);
        return false;
    }
    return true;
}
