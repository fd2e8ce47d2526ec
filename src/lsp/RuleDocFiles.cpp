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

fs::path CacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && *cache) return fs::path(cache) / "vorlane";
#ifdef _WIN32
  const char* local = std::getenv("LOCALAPPDATA");
  if (local && *local) return fs::path(local) / "vorlane";
#else
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".cache" / "vorlane";
#endif
  return {};
}

// Writes the file unless it is there with the same text already.
bool WriteIfDifferent(const fs::path& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in && old == text) return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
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
  fs::path folder = CacheFolder();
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
