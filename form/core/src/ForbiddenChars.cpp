#include "form/ForbiddenChars.h"

#include <algorithm>
#include <cstdio>

#include "compiler/Cp1251.h"

namespace {

// Calls keep(byte) for every character of utf8 that may stand in a value and
// drop(code point) for every other one; false when there was one, at once when
// stopAtFirst.
template <typename Keep, typename Drop>
bool ForEachAllowed(std::string_view utf8, bool stopAtFirst, Keep keep, Drop drop) {
    bool allowed = true;
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = cp1251::DecodeUtf8(utf8.data(), utf8.size(), i);
        const int b = cp1251::FromCodePoint(c);
        if (b < 0 || (b < 0x80 && FORBIDDEN_CHARS.find(static_cast<char>(b)) != std::string_view::npos)) {
            allowed = false;
            if (stopAtFirst) {
                return false;
            }
            drop(c);
            continue;
        }
        keep(static_cast<char>(b));
    }
    return allowed;
}

// «c», and for a character outside code page 1251 or a control character also its code:
// invisible ones (a zero-width space, a variation selector, a CR) can be told only by it.
std::string NameOf(char32_t c) {
    std::string name = "«";
    AppendUtf8(name, c);
    name += "»";
    if (c >= 0x80 || c < 0x20) {
        char code[16];
        std::snprintf(code, sizeof code, " (U+%04X)", static_cast<unsigned>(c));
        name += code;
    }
    return name;
}

}  // namespace

bool HasForbiddenChars(std::string_view utf8) {
    return !ForEachAllowed(utf8, true, [](char) {}, [](char32_t) {});
}

std::string CorrectFormValue(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    ForEachAllowed(utf8, false, [&](char b) { out += b; }, [](char32_t) {});
    return out;
}

void AddRemovedChars(std::string_view utf8, std::vector<char32_t>& removed) {
    ForEachAllowed(utf8, false, [](char) {}, [&](char32_t c) {
        if (std::find(removed.begin(), removed.end(), c) == removed.end()) {
            removed.push_back(c);
        }
    });
}

std::string NameChars(const std::vector<char32_t>& chars) {
    std::string names;
    for (size_t i = 0; i < chars.size(); ++i) {
        names += (i == 0 ? "" : ", ") + NameOf(chars[i]);
    }
    return names;
}

std::string ForbiddenCharsPrompt(const std::vector<char32_t>& removed) {
    std::string prompt = "Форма содержит недопустимые символы!\n\nСписок запрещённых символов: " +
                         std::string(FORBIDDEN_CHARS);
    if (!removed.empty()) {
        prompt += "\n\nБудут удалены: " + NameChars(removed);
    }
    return prompt + "\n\nСкорректировать введённые параметры автоматически?";
}
