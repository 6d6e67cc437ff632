/*
 * Adds compiler messages stamped with a millisecond tick, finds the first error and recognizes
 * stage markers. An error is a message whose text begins with the code page 1251 word "Ошибка".
 */
#include "compiler/Messages.h"

#include <time.h>

#include "Texts.h"

void MessageList::Add(std::string text, int32_t start, int32_t end, std::string file) {
    push_back({std::move(text), start, end, std::move(file), cmpl_TickCount()});
}

const CompilerMessage* MessageList::FirstError() const {
    for (const CompilerMessage& message : *this) {
        if (message.strText.starts_with("Ошибка"_cp1251)) {
            return &message;
        }
    }
    return nullptr;
}

uint32_t cmpl_TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds from the monotonic clock, truncated to 32 bits, so the value wraps after about
    // 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

bool cmpl_IsStageMarker(const CompilerMessage& message) {
    // A stage marker has no span, no file and one of the two stage texts; any other message is not
    // one.
    return message.nStart < 0 && message.strFile.empty() &&
           (message.strText == texts::kStageStringToTags || message.strText == texts::kStageCompile);
}
