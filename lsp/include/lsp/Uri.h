#pragma once
// file: URIs and the paths they name.

#include <string>
#include <string_view>

namespace lsp {

// The path a file: URI names (percent escapes decoded); empty for any other URI
// or one whose escapes are broken.
std::string PathOfUri(std::string_view uri);

// The file: URI of an absolute path; every byte but unreserved ones and '/' escaped.
std::string UriOfPath(std::string_view path);

}  // namespace lsp
