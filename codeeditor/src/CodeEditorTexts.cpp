/*
 * Builds user-visible strings for the code editor: the profile's root label, timed compiler
 * message lines and the notice for errors in included files. Names that are not valid UTF-8 are
 * decoded as code page 1251.
 */
#include "codeeditor/CodeEditorTexts.h"

#include <cstdio>
#include <filesystem>

#include "compiler/Cp1251.h"

std::string RootLabel(const std::string& profilePath)
{
    // The stem drops both the folder and the extension, so only the bare profile name is shown.
    std::string name = std::filesystem::path(profilePath).stem().string();
    if (!IsValidUtf8(name)) {
        name = Cp1251ToUtf8(name);
    }
    if (name.empty()) {
        return "Профиль (без названия)";
    }
    return "Профиль: " + name;
}

std::string MessageLine(const CompilerMessage& message, uint32_t nBaseTime)
{
    // Unsigned subtraction; the milliseconds print as two-digit seconds and three-digit remainder,
    // so 5007 gives "05.007> ".
    const uint32_t nElapsed = message.dwTime - nBaseTime;
    char time[32];
    std::snprintf(time, sizeof time, "%.2u.%.3u> ", nElapsed / 1000, nElapsed % 1000);
    return time + message.strText;
}

std::string IncludedFileMessage(const std::string& filePath)
{
    // File names on this system are UTF-8; bytes that are not are read as code page 1251.
    return "Ошибка находится в подключаемом файле и не может быть отображена.\r\nИмя файла: \"" +
           (IsValidUtf8(filePath) ? filePath : Cp1251ToUtf8(filePath)) + "\"";
}
