#include "form/HtmlText.h"

#include <cstdio>

#include "compiler/Cp1251.h"

namespace htmltext {

// Only the five HTML-special characters are replaced; every other byte is copied, so multibyte
// text passes through. For example, a<b'c becomes a&lt;b&#39;c.
std::string Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

namespace {

// The code point of a code page 1251 byte; 0x98, unassigned, travels as U+0098.
char32_t CodePointOf(unsigned char byte)
{
    if (byte < 0x80) {
        return byte;
    }
    if (byte == 0x98) {
        return 0x98;
    }
    // The table holds only the upper half, hence the index offset by 0x80.
    return cp1251::kHighBytes[byte - 0x80];
}

// The range picks one to four bytes. For example, 0x416 needs two: 0xC0 | 0x10 and 0x80 | 0x16,
// giving 0xD0 0x96.
void AppendUtf8(std::string& out, char32_t c)
{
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

void AppendEscaped(std::string& out, char32_t c)
{
    char buffer[16];
    if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&') {
        out += static_cast<char>(c);
    } else if (c < 0x10000) {
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
        out += buffer;
    } else {
        const char32_t v = c - 0x10000;
        std::snprintf(buffer, sizeof buffer, "\\u%04X\\u%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                      static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        out += buffer;
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string ToJsLiteral(std::string_view cp1251Text)
{
    std::string out = "\"";
    for (const char byte : cp1251Text) {
        AppendEscaped(out, CodePointOf(static_cast<unsigned char>(byte)));
    }
    out += '"';
    return out;
}

std::string Utf8ToJsLiteral(std::string_view utf8)
{
    std::string out = "\"";
    size_t i = 0;
    while (i < utf8.size()) {
        // The loop moves on only because DecodeUtf8 advances i past each sequence.
        AppendEscaped(out, cp1251::DecodeUtf8(utf8.data(), utf8.size(), i));
    }
    out += '"';
    return out;
}

std::string FromEngine(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = cp1251::DecodeUtf8(utf8.data(), utf8.size(), i);
        // 0x98 is mapped back by hand, so the U+0098 that ToEngine sends returns as the same byte.
        // A negative FromCodePoint result, meaning no 1251 byte, becomes '?'.
        const int byte = c == 0x98 ? 0x98 : cp1251::FromCodePoint(c);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

std::string ToEngine(std::string_view cp1251Text)
{
    std::string out;
    out.reserve(cp1251Text.size() * 2);
    for (const char byte : cp1251Text) {
        AppendUtf8(out, CodePointOf(static_cast<unsigned char>(byte)));
    }
    return out;
}

std::string FileUrl(std::string_view path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string PathFromFileUrl(std::string_view url)
{
    constexpr std::string_view kScheme = "file://";
    // A non-file URL, or one whose path is not absolute after an optional localhost host, yields
    // an empty string.
    if (url.substr(0, kScheme.size()) != kScheme) {
        return {};
    }
    std::string_view rest = url.substr(kScheme.size());
    if (rest.substr(0, 9) == "localhost") {
        rest.remove_prefix(9);
    }
    if (rest.empty() || rest.front() != '/') {
        return {};
    }
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#') {
            break;
        }
        // A % is decoded only when two hex digits follow; otherwise it is copied as is.
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            i += 2;
        } else {
            out += rest[i];
        }
    }
    return out;
}

}  // namespace htmltext
