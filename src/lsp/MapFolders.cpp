/*
 * Relates script paths to map folders by cutting the path at its slashes and testing the pieces,
 * from the right for a script's own folder and from the left for the outermost one.
 */
#include "lsp/MapFolders.h"

#include <string_view>

#include "archive/MapFiles.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

bool IsMapScriptName(const std::string& relative) {
  return SameFolded(relative, "war3map.j") || SameFolded(relative, "scripts/war3map.j");
}

std::string MapFolderOfScript(const std::string& path) {
  // The script's own folder, or the one above "scripts".
  std::size_t slash = path.rfind('/');
  // For "a/b.w3x/scripts/war3map.j" the first cut fails and the second answers "a/b.w3x". A slash
  // at 0 ends the loop, which also keeps slash - 1 from wrapping.
  for (int up = 0; up < 2 && slash != std::string::npos && slash > 0; ++up) {
    const std::string folder = path.substr(0, slash);
    if (IsMapFolderName(folder) && IsMapScriptName(path.substr(slash + 1))) return folder;
    slash = path.rfind('/', slash - 1);
  }
  return {};
}

std::string MapFolderHolding(const std::string& path) {
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (slash > 0 && IsMapFolderName(std::string_view(path).substr(0, slash))) return path.substr(0, slash);
  return {};
}
