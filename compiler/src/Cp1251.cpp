/*
 * Converts text between the single-byte Cyrillic code page and UTF-8, and checks UTF-8 for
 * validity. Bytes below 0x80 pass through unchanged, while higher bytes map through
 * cp1251::kHighBytes to code points that AppendUtf8 encodes. The reverse direction decodes each
 * code point and maps it back to a byte.
 */
#include "compiler/Cp1251.h"

// The byte count grows with the code point's range. For example, 0x416 yields 0xD0 0x96.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            AppendUtf8(out, cp1251::kHighBytes[b - 0x80]);
        }
    }
    return out;
}

std::string Utf8ToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // DecodeUtf8 advances i past what it reads, which ends the loop. A negative result means
        // no byte exists, so '?' is written.
        const int b = cp1251::FromCodePoint(cp1251::DecodeUtf8(text.data(), text.size(), i));
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        // Malformed input also decodes to U+FFFD, so the bytes read decide between the two cases.
        if (cp1251::DecodeUtf8(text.data(), text.size(), i) == 0xFFFD) {
            // U+FFFD itself, written out properly, is valid.
            if (text.substr(start, i - start) != "\xEF\xBF\xBD") {
                return false;
            }
        }
    }
    return true;
}
