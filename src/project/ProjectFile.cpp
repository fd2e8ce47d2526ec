#include "project/ProjectFile.h"

#include "project/Glob.h"
#include "project/Paths.h"

#include <algorithm>
#include <fstream>

#include "documents/VisibleText.h"
#include <sstream>
#include <string_view>
#include <system_error>

#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace {

namespace fs = std::filesystem;

// A fault in the file: its message as a text and its key (or other value),
// with the line it is on; written in the run's language.
struct TProjectError {
  std::uint32_t Line;
  TText Text;
  std::string Key = {};
  std::string Value = {};  // the slot "keys", "levels", "bytes" or "languages"

  std::string Message(const TLanguage& language) const {
    return FillText(language, Text,
                    {{"key", Key}, {"keys", Value}, {"levels", Value}, {"bytes", Value}, {"language", Key}, {"languages", Value},
                     {"name", Key}, {"value", Value}, {"count", Value}, {"other", Value}, {"most", Value}});
  }
};

std::uint32_t LineOf(const toml::node& node) { return node.source().begin.line; }

[[noreturn]] void Fault(const toml::node& node, TText text, std::string key, std::string value = {}) {
  throw TProjectError{LineOf(node), text, std::move(key), std::move(value)};
}

std::string StringOf(const toml::node& node, const std::string& key) {
  if (const auto* value = node.as_string()) return value->get();
  Fault(node, txKeyMustBeString, key);
}

std::vector<std::string> StringsOf(const toml::node& node, const std::string& key) {
  const auto* array = node.as_array();
  if (!array) Fault(node, txKeyMustBeStrings, key);
  std::vector<std::string> strings;
  for (const toml::node& item : *array) {
    if (!item.is_string()) Fault(item, txKeyMustBeStrings, key);
    strings.push_back(item.as_string()->get());
  }
  return strings;
}

// A list of path patterns, none longer than MaxGlobPatternSize.
std::vector<std::string> PatternsOf(const toml::node& node, const std::string& key) {
  std::vector<std::string> patterns = StringsOf(node, key);
  for (const std::string& pattern : patterns)
    if (pattern.size() > MaxGlobPatternSize)
      Fault(node, txPatternTooLong, key, std::to_string(MaxGlobPatternSize));
  return patterns;
}

// Reads a rule setting; answers false when the key is not one.
bool ReadRuleKey(std::string_view name, const toml::node& node, const std::string& key, TProjectRules& rules) {
  auto list = [&](TProjectRuleList& target) {
    target.Names = StringsOf(node, key);
    target.Line = LineOf(node);
  };
  if (name == "profile") {
    rules.Profile = StringOf(node, key);
    rules.ProfileLine = LineOf(node);
  } else if (name == "select") {
    list(rules.Select);
  } else if (name == "ignore") {
    list(rules.Ignore);
  } else if (name == "error") {
    list(rules.Error);
  } else if (name == "warn") {
    list(rules.Warn);
  } else if (name == "warnings-as-errors") {
    if (!node.is_boolean()) Fault(node, txKeyMustBeBoolean, key);
    rules.WarningsAsErrors = node.as_boolean()->get();
  } else {
    return false;
  }
  return true;
}

constexpr std::string_view RuleKeys = "profile, select, ignore, error, warn, warnings-as-errors";

const toml::table& TableOf(const toml::node& node, const std::string& key) {
  const auto* table = node.as_table();
  if (!table) Fault(node, txKeyMustBeTable, key);
  return *table;
}

void ReadNatives(const toml::table& table, TProjectFile& project) {
  project.HasNatives = true;
  for (const auto& [name, node] : table) {
    const std::string key = "natives." + std::string(name.str());
    std::vector<fs::path>* target = name == "map" ? &project.MapNatives : name == "ai" ? &project.AiNatives : nullptr;
    if (!target) Fault(node, txUnknownNativesKey, key);
    for (const std::string& path : StringsOf(node, key)) target->push_back(project.Folder / PathFromUtf8(path));
  }
}

void ReadFiles(const toml::table& table, TProjectFile& project) {
  for (const auto& [name, node] : table) {
    const std::string key = "files." + std::string(name.str());
    if (name == "include")
      project.Include = PatternsOf(node, key);
    else if (name == "exclude")
      project.Exclude = PatternsOf(node, key);
    else
      Fault(node, txUnknownFilesKey, key);
  }
}

void ReadPerFile(const toml::table& table, TProjectFile& project) {
  for (const auto& [pattern, node] : table) {
    if (pattern.str().size() > MaxGlobPatternSize)
      Fault(node, txPerFilePatternTooLong, {}, std::to_string(MaxGlobPatternSize));
    const std::string key = "per-file.\"" + std::string(pattern.str()) + "\"";
    TPerFileRules entry{std::string(pattern.str()), {}};
    for (const auto& [name, value] : TableOf(node, key)) {
      const std::string inner = key + "." + std::string(name.str());
      if (!ReadRuleKey(name.str(), value, inner, entry.Rules))
        Fault(value, txUnknownPerFileKey, inner, std::string(RuleKeys));
    }
    project.PerFile.push_back(std::move(entry));
  }
}

// A target's name shows in report lines and in --target lists: letters,
// digits, '-', '_' and '.', at most 64 of them.
bool IsTargetName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == '.'))
      return false;
  return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<fs::path> PathsOf(const toml::node& node, const std::string& key, const TProjectFile& project) {
  std::vector<fs::path> paths;
  for (const std::string& path : StringsOf(node, key)) paths.push_back(project.Folder / PathFromUtf8(path));
  return paths;
}

TProjectTarget ReadTarget(std::string_view name, const toml::node& node, const TProjectFile& project) {
  const std::string key = "targets." + std::string(name);
  if (!IsTargetName(name))
    Fault(node, txTargetBadName, VisibleText(name));
  TProjectTarget target;
  target.Name = name;
  target.Line = LineOf(node);
  bool hasPatch = false, hasNatives = false;
  for (const auto& [field, value] : TableOf(node, key)) {
    const std::string inner = key + "." + std::string(field.str());
    if (field == "patch") {
      const std::string text = StringOf(value, inner);
      const std::optional<TGamePatch> patch = ParseGamePatch(text);
      if (!patch) Fault(value, txTargetBadPatch, inner, VisibleText(text));
      target.Patch = *patch;
      hasPatch = true;
    } else if (field == "natives") {
      target.MapNatives = PathsOf(value, inner, project);
      if (target.MapNatives.empty()) Fault(value, txTargetNoNativesFile, inner);
      hasNatives = true;
    } else if (field == "ai-natives") {
      target.AiNatives = PathsOf(value, inner, project);
      target.HasAiNatives = true;
    } else if (field == "profile") {
      target.Profile = StringOf(value, inner);
      target.ProfileLine = LineOf(value);
    } else {
      Fault(value, txUnknownTargetKey, inner);
    }
  }
  if (!hasPatch) Fault(node, txTargetNoPatch, std::string(name));
  if (!hasNatives) Fault(node, txTargetNoNatives, std::string(name));
  return target;
}

// The targets in the order of the file (the reader keeps a table's keys
// sorted): by where each table begins.
void ReadTargets(const toml::table& table, TProjectFile& project) {
  std::vector<std::pair<const toml::node*, std::string_view>> found;
  for (const auto& [name, node] : table) found.emplace_back(&node, name.str());
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    const toml::source_position& x = a.first->source().begin;
    const toml::source_position& y = b.first->source().begin;
    return x.line != y.line ? x.line < y.line : x.column < y.column;
  });
  for (const auto& [node, name] : found) {
    if (project.Targets.size() == MaxProjectTargets)
      Fault(*node, txTooManyTargets, {}, std::to_string(MaxProjectTargets));
    for (const TProjectTarget& other : project.Targets)
      if (SameIgnoringCase(other.Name, name))
        Fault(*node, txTargetsSameName, other.Name, std::string(name));
    project.Targets.push_back(ReadTarget(name, *node, project));
  }
}

constexpr std::string_view FormatKeys =
    "indent-width, tabs, align-trailing-comments, align-columns, collapse-blank-lines, include-maps";

bool BooleanOf(const toml::node& node, const std::string& key) {
  if (!node.is_boolean()) Fault(node, txKeyMustBeBoolean, key);
  return node.as_boolean()->get();
}

void ReadFormat(const toml::table& table, TProjectFile& project) {
  for (const auto& [name, node] : table) {
    const std::string key = "format." + std::string(name.str());
    TFormatStyle& style = project.Format;
    if (name == "indent-width") {
      const auto* value = node.as_integer();
      if (!value || value->get() < MinIndentWidth || value->get() > MaxIndentWidth)
        Fault(node, txKeyMustBeIndentWidth, key, std::to_string(MaxIndentWidth));
      style.IndentWidth = static_cast<std::uint32_t>(value->get());
    } else if (name == "tabs") {
      style.Tabs = BooleanOf(node, key);
    } else if (name == "align-trailing-comments") {
      style.AlignTrailingComments = BooleanOf(node, key);
    } else if (name == "align-columns") {
      style.AlignColumns = BooleanOf(node, key);
    } else if (name == "collapse-blank-lines") {
      style.CollapseBlankLines = BooleanOf(node, key);
    } else if (name == "include-maps") {
      project.FormatIncludeMaps = BooleanOf(node, key);
    } else {
      Fault(node, txUnknownFormatKey, key, std::string(FormatKeys));
    }
  }
}

void ReadTopLevel(const toml::table& root, TProjectFile& project) {
  for (const auto& [name, node] : root) {
    const std::string key(name.str());
    if (ReadRuleKey(key, node, key, project.Rules)) continue;
    if (key == "hints") {
      if (!node.is_boolean()) Fault(node, txKeyMustBeBoolean, key);
      project.Hints = node.as_boolean()->get();
    } else if (key == "lang") {
      const std::string tag = StringOf(node, key);
      project.Language = LanguageByTag(tag);
      if (!project.Language) Fault(node, txUnknownLanguage, VisibleText(tag), std::string(LanguageTags()));
    } else if (key == "natives")
      ReadNatives(TableOf(node, key), project);
    else if (key == "files")
      ReadFiles(TableOf(node, key), project);
    else if (key == "per-file")
      ReadPerFile(TableOf(node, key), project);
    else if (key == "targets")
      ReadTargets(TableOf(node, key), project);
    else if (key == "format")
      ReadFormat(TableOf(node, key), project);
    else
      Fault(node, txUnknownKey, key, "lang, hints, " + std::string(RuleKeys));
  }
}

// A project file is a few lines; one larger than this is not one (and
// --config /dev/zero must not fill the memory).
constexpr std::size_t MaxProjectFileSize = std::size_t{1} << 20;

enum class TReadResult { Read, Unreadable, TooLarge };

// The file's bytes, up to MaxProjectFileSize.
TReadResult ReadBytes(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return TReadResult::Unreadable;
  char chunk[1 << 14];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > MaxProjectFileSize) return TReadResult::TooLarge;
  }
  return in.bad() ? TReadResult::Unreadable : TReadResult::Read;
}

// How deeply keys, tables and lists may nest. The TOML reader limits the
// nesting of lists and inline tables, but not that of dotted keys
// ("a.b.c = 1", "[a.b.c]"), each part of which is a table inside the one
// before: it walks them recursively, and some tens of thousands of parts
// overflow the stack. A project file needs four levels.
constexpr std::uint32_t MaxProjectNesting = 256;

bool StartsKey(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '"' || c == '\'';
}

// What the TOML reader must not be given, found by a lexical look: keys,
// tables and lists nested deeper than MaxProjectNesting, and a table header
// whose name does not start like a key ("[[#]]": the reader takes that for
// granted there, asserting it in a debug build and assuming it, to any
// effect, in an optimised one built with clang). Strings and comments are
// passed over; every "{" or "[" opens a level, closed by the next "}" or
// "]"; every "." outside a string adds a level to the key it is in (a key
// ends at "=", "," or a line break outside brackets). Dots in numbers count
// too, which only makes the estimate larger: a file with a number that deep
// in its lists is no project file.
std::optional<TProjectError> LexicalFault(std::string_view text) {
  std::vector<std::uint32_t> opened;  // what each open bracket added
  std::uint32_t depth = 0, chain = 0, line = 1;
  bool lineStart = true;  // nothing but blanks so far on this line
  const auto tooDeep = [&] {
    return TProjectError{line, txProjectNestedTooDeep, {}, std::to_string(MaxProjectNesting)};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool wasLineStart = lineStart;
    lineStart = c == '\n' || ((c == ' ' || c == '\t') && lineStart);
    if (c == '\n') {
      ++line;
      if (opened.empty()) chain = 0;
    } else if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      // A string: basic ones have escapes; three quotes open a multi-line one.
      const bool multi = text.substr(i, 3) == std::string(3, c);
      const std::string_view end = multi ? std::string_view(c == '"' ? "\"\"\"" : "\'\'\'") : text.substr(i, 1);
      for (i += multi ? 3 : 1; i < text.size(); ++i) {
        if (c == '"' && text[i] == '\\') {
          ++i;
          if (i < text.size() && text[i] == '\n') ++line;
        } else if (text.substr(i, end.size()) == end) {
          i += end.size() - 1;
          break;
        } else if (text[i] == '\n') {
          ++line;
          if (!multi) break;
        }
      }
    } else if (c == '{' || c == '[') {
      if (c == '[' && wasLineStart && opened.empty()) {
        std::size_t name = i + 1;
        if (name < text.size() && text[name] == '[') ++name;
        while (name < text.size() && (text[name] == ' ' || text[name] == '\t')) ++name;
        if (name < text.size() && text[name] != ']' && !StartsKey(text[name]))
          return TProjectError{line, txTableHeaderName};
      }
      opened.push_back(chain + 1);
      depth += chain + 1;
      chain = 0;
      if (depth > MaxProjectNesting) return tooDeep();
    } else if (c == '}' || c == ']') {
      if (!opened.empty()) {
        depth -= opened.back();
        opened.pop_back();
      }
      chain = 0;
    } else if (c == '=' || c == ',') {
      chain = 0;
    } else if (c == '.') {
      if (depth + ++chain > MaxProjectNesting) return tooDeep();
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> FindProjectFile(const fs::path& start) {
  std::error_code error;
  fs::path folder = fs::absolute(start, error);
  if (error) return std::nullopt;
  for (;;) {
    fs::path candidate = folder / ProjectFileName;
    if (fs::is_regular_file(candidate, error)) return candidate;
    if (!folder.has_relative_path()) return std::nullopt;
    folder = folder.parent_path();
  }
}

bool ReadProjectFile(const fs::path& path, TProjectFile& project, std::string& error, const TLanguage& language) {
  project = TProjectFile{};
  project.Path = path;
  project.Folder = path.parent_path();
  const std::string name = Utf8Of(path);
  std::string bytes;
  switch (ReadBytes(path, bytes)) {
    case TReadResult::Read:
      break;
    case TReadResult::Unreadable:
      error = FillText(language, txProjectUnreadable, {{"file", name}});
      return false;
    case TReadResult::TooLarge:
      error = FillText(language, txProjectTooLarge, {{"file", name}});
      return false;
  }
  if (const std::optional<TProjectError> fault = LexicalFault(bytes)) {
    error = name + ":" + std::to_string(fault->Line) + ": " + fault->Message(language);
    return false;
  }
  try {
    toml::table root = toml::parse(bytes, std::string_view(name));
    ReadTopLevel(root, project);
  } catch (const toml::parse_error& fault) {
    const auto& where = fault.source().begin;
    error = name + ":" + std::to_string(where.line) + ": " + std::string(fault.description());
    return false;
  } catch (const TProjectError& fault) {
    error = name + ":" + std::to_string(fault.Line) + ": " + fault.Message(language);
    return false;
  }
  return true;
}
