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
