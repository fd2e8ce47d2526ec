#include "lsp/Uri.h"

#include <cctype>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool KeptAsIs(unsigned char c) {
  return std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string PathFromUri(std::string_view uri) {
  constexpr std::string_view Scheme = "file://";
  if (uri.size() < Scheme.size()) return {};
  for (std::size_t i = 0; i < Scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != Scheme[i]) return {};
  uri.remove_prefix(Scheme.size());
  // An authority other than localhost is not a local file.
  std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return {};
  std::string_view authority = uri.substr(0, slash);
  if (!authority.empty() && authority != "localhost") return {};
  uri.remove_prefix(slash);
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // A '%' without two hex digits after it stays as it is. Only a raw '?' or '#' ends the path; a
    // decoded %3F is part of the name.
    if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
    } else if (uri[i] == '?' || uri[i] == '#') {
      break;
    } else {
      path += uri[i];
    }
  }
  // "/C:/dir" names the drive path "C:/dir".
  if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
    path.erase(0, 1);
  return path;
}

std::string UriFromPath(std::string_view path) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string uri = "file://";
  if (path.empty() || path[0] != '/') uri += '/';
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\') byte = '/';
    if (KeptAsIs(byte) || (byte == ':' && uri.size() == 9)) {
      uri += static_cast<char>(byte);
    } else {
      uri += '%';
      uri += Digits[byte >> 4];
      uri += Digits[byte & 15];
    }
  }
  return uri;
}
