#pragma once
// The code editor's own texts and the rules that make them, apart from any window.

#include <cstdint>
#include <string>

#include "compiler/Messages.h"

// The root item's label for the profile at path, in UTF-8 as the path itself: "Профиль: " and the
// file name without folder and extension, or "Профиль (без названия)" for a profile never saved.
std::string RootLabel(const std::string& profilePath);

// One line of the message list: the time since nBaseTime as "%.2d.%.3d", "> " and the text.
std::string MessageLine(const CompilerMessage& message, uint32_t nBaseTime);

// The box for a message that belongs to an included file, in UTF-8; the path is shown as it is on disk.
std::string IncludedFileMessage(const std::string& filePath);

// True once more than nDelay milliseconds have passed from nSince to nNow; the tick count may wrap.
constexpr bool HasElapsed(uint32_t nNow, uint32_t nSince, uint32_t nDelay)
{
    return static_cast<uint32_t>(nNow - nSince) > nDelay;
}
