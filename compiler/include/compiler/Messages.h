#pragma once
// Compiler messages and the settings that a profile's ## directives change.

#include <cstdint>
#include <string>
#include <vector>

// One line of the message list. Offsets are -1/-1 when not tied to text.
struct CompilerMessage {
    std::string strText;  // code page 1251; errors begin "Ошибка", warnings "Предупреждение"
    int32_t nStart = -1;
    int32_t nEnd = -1;
    std::string strFile;  // full path of the file the offsets index; empty for markers
    uint32_t dwTime = 0;  // monotonic milliseconds
};

// Ordered messages of a compile; the compiler only appends.
class MessageList : public std::vector<CompilerMessage> {
public:
    void Add(std::string text, int32_t start = -1, int32_t end = -1, std::string file = {});
    // The first error (a text beginning "Ошибка"); null when there is none.
    const CompilerMessage* FirstError() const;
};

// Title and widths set by the ## directives of any file of one compile.
struct CompileSettings {
    std::string strTitle = "unknown";
    int32_t nLength = 1024;
    uint8_t nValueN = 2;
    uint8_t nAddrWidth = 2;
    int32_t nPairWidth = 1;
    int32_t nPairBase = 15;
    int32_t nEventCount = 0;
    int32_t nEventTableSize = 0;  // bytes the last ##V reserved; no event slot may reach past it
};

// Monotonic millisecond tick count used for dwTime.
uint32_t cmpl_TickCount();

// True for the markers "cmpl_StringToTags" and "cmpl_Compile" that time the stages.
bool cmpl_IsStageMarker(const CompilerMessage& message);
