/*
 * Converts between file URIs and local paths, percent-decoding a file URI into an absolute path
 * and percent-encoding a path back into a URI.
 */
#include "lsp/Uri.h"

namespace lsp {

namespace {

int HexValue(char c) {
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

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string PathOfUri(std::string_view uri) {
    if (!StartsWithNoCase(uri, "file://")) {
        return {};
    }
    uri.remove_prefix(7);
    // An authority of localhost names this machine too.
    if (StartsWithNoCase(uri, "localhost/")) {
        // Nine characters drop localhost but keep its slash as the path's start.
        uri.remove_prefix(9);
    }
    if (uri.empty() || uri.front() != '/') {
        return {};
    }
    uri = uri.substr(0, uri.find_first_of("?#"));
    std::string path;
    path.reserve(uri.size());
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        if (i + 2 >= uri.size() || HexValue(uri[i + 1]) < 0 || HexValue(uri[i + 2]) < 0) {
            return {};
        }
        const char byte = static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
        if (byte == '\0') {
            return {};
        }
        path += byte;
        i += 2;
    }
    return path;
}

// Every byte except unreserved characters and '/' becomes %XX with capital hex, so UTF-8 names are
// escaped byte by byte; a space gives %20.
std::string UriOfPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           b == '-' || b == '.' || b == '_' || b == '~' || b == '/';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[b >> 4];
            uri += kHex[b & 15];
        }
    }
    return uri;
}

}  // namespace lsp
