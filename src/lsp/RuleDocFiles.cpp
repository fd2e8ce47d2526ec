#include "lsp/RuleDocFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "documents/Language.h"
#include "documents/RuleDocs.h"
#include "lsp/Uri.h"

namespace fs = std::filesystem;

namespace {

// A folder a variable names, when it is an absolute path: a relative one is
// ignored, as the XDG rules say (it would lead into whatever folder the
// server was started in).
fs::path AbsoluteFrom(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return {};
  fs::path path(value);
  return path.is_absolute() ? path : fs::path();
}

}  // namespace

fs::path RuleDocumentCacheFolder() {
  if (fs::path cache = AbsoluteFrom("XDG_CACHE_HOME"); !cache.empty()) return cache / "vorlane";
#ifdef _WIN32
  if (fs::path local = AbsoluteFrom("LOCALAPPDATA"); !local.empty()) return local / "vorlane";
#else
  if (fs::path home = AbsoluteFrom("HOME"); !home.empty()) return home / ".cache" / "vorlane";
#endif
  return {};
}

namespace {

// Writes the file unless it is there with the same text already, and
// leaves it read-only: an editor that opens the link shows the text as a
// page to read, not a file to change.
bool WriteIfDifferent(const fs::path& path, const std::string& text) {
  constexpr fs::perms ReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  std::error_code error;
  bool same = false;
  {
    std::ifstream in(path, std::ios::binary);
    std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    same = in && old == text;
  }
  if (!same) {
    fs::remove(path, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  // A file an earlier version wrote may still be writable.
  fs::permissions(path, ReadOnly, error);
  return true;
}

}  // namespace

std::string RuleDocumentUri(std::string_view rule, const TLanguage& language) {
  // "RULE" or "RULE.TAG" -> URI ("" when it could not be written)
  static std::map<std::string, std::string, std::less<>> known;
  const std::string name = language.IsEnglish() ? std::string(rule) : std::string(rule) + "." + std::string(language.Tag());
  auto found = known.find(name);
  if (found != known.end()) return found->second;
  std::string uri;
  std::string text = ExplainText(rule, language);
  fs::path folder = RuleDocumentCacheFolder();
  if (!text.empty() && !folder.empty()) {
    std::error_code error;
    folder /= "rules-" VORLANE_VERSION;
    fs::create_directories(folder, error);
    fs::path file = folder / (name + ".txt");
    if (!error && WriteIfDifferent(file, text)) uri = UriFromPath(file.string());
  }
  known.emplace(name, uri);
  return uri;
}
