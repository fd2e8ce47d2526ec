// file: URIs and the paths they name.
#pragma once

#include <string>
#include <string_view>

// The path of a file: URI (percent-decoded); empty for any other URI.
std::string PathFromUri(std::string_view uri);
// The file: URI of an absolute path (percent-encoded where needed).
std::string UriFromPath(std::string_view path);
