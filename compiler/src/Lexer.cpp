/*
 * Splits a profile text into tags in one pass, classifying each first byte through a 256-entry
 * table built at compile time. cmpl_StringToTags reuses the caller's TagList: it overwrites tags
 * from the front, appends only past the list's end and writes a TAG_END tag with offsets -1 after
 * the last one. Each tag's text views the store's own copy of the text. Bytes 0xC0 and up, 0xA8
 * and 0xB8 count as name characters, so code page 1251 letters form names.
 */
#include <array>
#include <climits>
#include <cstring>

#include "compiler/Tags.h"

namespace {

// CLASS_UNKNOWN is 0, the value of every byte not set in MakeClasses, such as '.' or ';'; each of
// these becomes a one-byte TAG_UNKNOWN tag.
enum CharClass : uint8_t {
    CLASS_UNKNOWN,
    CLASS_SEPARATOR,
    CLASS_QUOTE,
    CLASS_HASH,
    CLASS_SLASH,
    CLASS_DIGIT,
    CLASS_OPEN,
    CLASS_CLOSE,
    CLASS_COLON,
    CLASS_OPERATOR,
    CLASS_NAME,
};

constexpr bool IsNameStart(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0xC0 ||
           c == 0xA8 || c == 0xB8;
}

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> classes{};
    for (unsigned c = 0; c < 256; ++c) {
        if (IsNameStart(c)) {
            classes[c] = CLASS_NAME;
        } else if (c >= '0' && c <= '9') {
            classes[c] = CLASS_DIGIT;
        }
    }
    for (const unsigned char c : {'\t', '\n', '\r', ' ', ','}) {
        classes[c] = CLASS_SEPARATOR;
    }
    for (const unsigned char c : {'!', '&', '(', ')', '*', '+', '-', '<', '=', '>', '?', '\\', '^', '|'}) {
        classes[c] = CLASS_OPERATOR;
    }
    classes['"'] = CLASS_QUOTE;
    classes['#'] = CLASS_HASH;
    classes['/'] = CLASS_SLASH;
    classes['{'] = CLASS_OPEN;
    classes['}'] = CLASS_CLOSE;
    classes[':'] = CLASS_COLON;
    return classes;
}

// Digits may continue a name but not start one: "a1" is one name, while "1a" is the number "1"
// followed by the name "a".
constexpr std::array<bool, 256> MakeNameContinuation() {
    std::array<bool, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        table[c] = IsNameStart(c) || (c >= '0' && c <= '9');
    }
    return table;
}

constexpr std::array<uint8_t, 256> kClass = MakeClasses();
constexpr std::array<bool, 256> kNameContinuation = MakeNameContinuation();

inline unsigned char At(const char* s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// Offset of the last byte of the block comment that starts at i (its "*/" or the text's end).
size_t BlockCommentEnd(const char* s, size_t size, size_t i) {
    size_t j = i + 2;
    while (j + 1 < size) {
        const void* star = std::memchr(s + j, '*', size - 1 - j);
        if (!star) {
            break;
        }
        j = static_cast<size_t>(static_cast<const char*>(star) - s);
        if (s[j + 1] == '/') {
            return j + 1;
        }
        ++j;
    }
    return size - 1;
}

}  // namespace

void cmpl_StringToTags(std::string_view text, TagList& tags) {
    TagStore& tagStore = tags.Store();
    // Expansions left from an earlier pass are dropped and each old tag's pointer is cleared
    // before the tags are reused.
    tagStore.ClearExpansions();
    for (Tag& tag : tags) {
        tag.pExpansion = nullptr;
    }
    if (const void* nul = std::memchr(text.data(), 0, text.size())) {
        text = text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
    }
    // Offsets are stored as int32_t, so longer text is cut to INT32_MAX bytes.
    if (text.size() > INT32_MAX) {
        text = text.substr(0, INT32_MAX);
    }
    // The tags view the list's own copy, so the caller's text may change at once.
    text = tagStore.SetText(text);
    if (tags.empty()) {
        // Room for the tags of any text whose tags are separated, taken without
        // touching it, so that the list is not copied as it grows.
        tags.reserve(text.size() / 2 + 2);
    }
    const char* s = text.data();
    const size_t size = text.size();
    size_t n = 0;

    const auto store = [&](int32_t kind, size_t start, size_t end) {
        const Tag tag{kind, static_cast<int32_t>(start), static_cast<int32_t>(end),
                      std::string_view(s + start, end - start + 1), nullptr};
        // Overwriting existing slots first means a list reused for a text of similar size does not
        // reallocate.
        if (n == tags.size()) {
            tags.push_back(tag);
        } else {
            tags[n] = tag;
        }
        ++n;
    };

    size_t i = 0;
    while (i < size) {
        int32_t kind = TAG_UNKNOWN;
        size_t end = i;
        switch (kClass[At(s, i)]) {
        case CLASS_SEPARATOR:
            ++i;
            continue;
        case CLASS_QUOTE: {
            // An unclosed quote runs to the end of the text; a closed string tag includes both
            // quote bytes.
            const void* quote = i + 1 < size ? std::memchr(s + i + 1, '"', size - i - 1) : nullptr;
            end = quote ? static_cast<size_t>(static_cast<const char*>(quote) - s) : size - 1;
            kind = TAG_STRING;
            break;
        }
        case CLASS_HASH:
            // "##" followed by a separator or the end is a two-byte setting tag. Otherwise the
            // third byte joins it whatever its class, so "##G" is one tag. A single '#' takes one
            // more byte in the same way, as in "#F".
            if (i + 1 < size && s[i + 1] == '#') {
                kind = TAG_SETTING;
                end = (i + 2 >= size || kClass[At(s, i + 2)] == CLASS_SEPARATOR) ? i + 1 : i + 2;
            } else {
                kind = TAG_DIRECTIVE;
                end = (i + 1 >= size || kClass[At(s, i + 1)] == CLASS_SEPARATOR) ? i : i + 1;
            }
            break;
        case CLASS_SLASH:
            if (i + 1 < size && s[i + 1] == '/') {
                kind = TAG_LINE_COMMENT;
                const void* lf = i + 2 < size ? std::memchr(s + i + 2, '\n', size - i - 2) : nullptr;
                // The tag ends before the LF, which is then skipped as a separator; a "//" at the
                // very end ends at size-1.
                end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - s) - 1 : size - 1;
            } else if (i + 1 < size && s[i + 1] == '*') {
                kind = (i + 2 < size && s[i + 2] == '!') ? TAG_DOC_COMMENT : TAG_COMMENT;
                end = BlockCommentEnd(s, size, i);
            } else {
                kind = TAG_OPERATOR;
            }
            break;
        case CLASS_DIGIT:
            kind = TAG_NUMBER;
            while (end + 1 < size && kClass[At(s, end + 1)] == CLASS_DIGIT) {
                ++end;
            }
            break;
        case CLASS_OPEN:
            kind = TAG_OPEN;
            break;
        case CLASS_CLOSE:
            kind = TAG_CLOSE;
            break;
        case CLASS_COLON:
            kind = TAG_COLON;
            break;
        case CLASS_OPERATOR:
            kind = TAG_OPERATOR;
            break;
        case CLASS_NAME:
            kind = TAG_NAME;
            while (end + 1 < size && kNameContinuation[At(s, end + 1)]) {
                ++end;
            }
            break;
        default:
            break;
        }
        store(kind, i, end);
        i = end + 1;
    }

    // The end tag takes a spare slot when one exists and is appended only when there is none.
    if (n == tags.size()) {
        tags.emplace_back();
    }
    Tag& endTag = tags[n];
    endTag.nKind = TAG_END;
    endTag.nStart = -1;
    endTag.nEnd = -1;
    endTag.strText = {};

    // Keep the storage: a slowly growing text should not reallocate on every pass.
    // The room is reserved, not filled with spare end tags: filling it would touch
    // memory that a big profile's first compile never needs.
    if (tags.size() > 2 * n + 2) {
        // Shrinks only when more than 2n+2 entries exist: with n = 10, a list of 30 becomes 11
        // entries, while one of 22 keeps its slots past the end tag.
        tags.resize(n + 1);
    }
    // Example: n = 30 with 31 entries and capacity under 41 reserves 51, leaving room to grow
    // without reallocation.
    if (tags.size() == n + 1 && tags.capacity() < n + n / 3 + 1) {
        tags.reserve(n + 2 * (n / 3) + 1);
    }
}
