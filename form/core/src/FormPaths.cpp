/*
 * Derives the form page paths from a profile path and compares page addresses. SplitPath cuts at
 * the last '/' and then at the last dot of the name. PagePath reassembles the folder and base with
 * a new extension. IsSameFile normalises both addresses first and compares only base and
 * extension.
 */
#include "form/FormPaths.h"

#include <algorithm>
#include <cctype>

namespace {

// A path split as the form needs it: folder with its trailing separator, base name, extension.
struct PathParts {
    std::string strFolder;
    std::string strBase;
    std::string strExt;  // with its dot; empty when none
};

PathParts SplitPath(std::string_view path) {
    // Only '/' separates folders; a backslash stays in the name, so "C:\a\dev.ev" gets an empty
    // folder and the base "C:\a\dev".
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = path.substr(nameStart);
    // The last dot wins: "a.b.ev" gives base "a.b" and extension ".ev". A name with no dot has an
    // empty extension, and ".ev" an empty base.
    const size_t dot = name.find_last_of('.');
    PathParts parts;
    parts.strFolder = path.substr(0, nameStart);
    parts.strBase = name.substr(0, dot == std::string_view::npos ? name.size() : dot);
    parts.strExt = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
    return parts;
}

std::string PagePath(std::string_view profilePath, std::string_view extension) {
    if (profilePath.empty()) {
        return {};
    }
    const PathParts parts = SplitPath(profilePath);
    return parts.strFolder + parts.strBase + std::string(extension);
}

// An address as IsSameFile compares it: "%20" as a blank, nothing from the first '#'.
std::string Normalised(std::string_view address) {
    // min turns npos into the full length, so an address without '#' is kept whole.
    address = address.substr(0, std::min(address.find('#'), address.size()));
    std::string out;
    for (size_t i = 0; i < address.size(); ++i) {
        // Each "%20" becomes one blank and the index skips its other two bytes. Other escapes stay
        // as written, so "%41" does not match "A".
        if (address.substr(i, 3) == "%20") {
            out += ' ';
            i += 2;
        } else {
            out += address[i];
        }
    }
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::string GetFormMhtPath(std::string_view profilePath) {
    return PagePath(profilePath, ".mht");
}

std::string GetFormHtmlPath(std::string_view profilePath) {
    return PagePath(profilePath, ".html");
}

bool IsSameFile(std::string_view a, std::string_view b) {
    const PathParts first = SplitPath(Normalised(a));
    const PathParts second = SplitPath(Normalised(b));
    // Folders play no part, so "x/dev.mht" and "y/DEV.MHT" name the same file.
    return EqualNoCase(first.strBase, second.strBase) && EqualNoCase(first.strExt, second.strExt);
}
