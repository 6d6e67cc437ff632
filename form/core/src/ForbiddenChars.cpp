#include "form/ForbiddenChars.h"

#include "compiler/Cp1251.h"

namespace {

// Calls keep(byte) for every character of utf8 that may stand in a value, and
// returns false as soon as one may not (when stopAtFirst).
template <typename Keep>
bool ForEachAllowed(std::string_view utf8, bool stopAtFirst, Keep keep) {
    bool allowed = true;
    size_t i = 0;
    while (i < utf8.size()) {
        const int b = cp1251::FromCodePoint(cp1251::DecodeUtf8(utf8.data(), utf8.size(), i));
        if (b < 0 || (b < 0x80 && FORBIDDEN_CHARS.find(static_cast<char>(b)) != std::string_view::npos)) {
            allowed = false;
            if (stopAtFirst) {
                return false;
            }
            continue;
        }
        keep(static_cast<char>(b));
    }
    return allowed;
}

}  // namespace

bool HasForbiddenChars(std::string_view utf8) {
    return !ForEachAllowed(utf8, true, [](char) {});
}

std::string CorrectFormValue(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    ForEachAllowed(utf8, false, [&](char b) { out += b; });
    return out;
}

std::string ForbiddenCharsPrompt() {
    return "Форма содержит недопустимые символы!\n\nСписок запрещённых символов: " +
           std::string(FORBIDDEN_CHARS) + "\n\nСкорректировать введённые параметры автоматически?";
}
