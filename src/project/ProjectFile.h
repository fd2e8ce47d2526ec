// The project file, vorlane.toml: which scripts a project holds, the natives
// each kind of script is checked after, and the rule settings of the whole
// project and of some of its files. Found in the current folder or the
// nearest folder above it, or named on the command line (--config).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "documents/Language.h"
#include "project/GamePatch.h"
#include "format/FormatStyle.h"

// A list of rule names as the project file gives it, with the line it is on
// (for the messages about a rule name that is not known).
struct TProjectRuleList {
  std::vector<std::string> Names;
  std::uint32_t Line = 0;
};

// The rule settings a project (or a [per-file] entry) gives; a setting the
// file leaves out has no line.
struct TProjectRules {
  std::string Profile;  // empty: not given
  std::uint32_t ProfileLine = 0;
  TProjectRuleList Select, Ignore, Error, Warn;
  std::optional<bool> WarningsAsErrors;
};

struct TPerFileRules {
  std::string Pattern;  // a path pattern, relative to the project folder
  TProjectRules Rules;
};

// A target of the project: a patch of the game the maps must run on, with
// the natives of that patch; every script is checked once per target.
struct TProjectTarget {
  std::string Name;
  std::uint32_t Line = 0;  // of its table
  TGamePatch Patch;
  // Natives of map scripts and, when given (HasAiNatives), of AI scripts,
  // in checking order, resolved against the project's folder.
  std::vector<std::filesystem::path> MapNatives, AiNatives;
  bool HasAiNatives = false;
  std::string Profile;  // empty: the project's
  std::uint32_t ProfileLine = 0;
};

// The most targets a project may have.
inline constexpr std::size_t MaxProjectTargets = 64;

struct TProjectFile {
  std::filesystem::path Path;    // the file as found or named
  std::filesystem::path Folder;  // the folder its paths are relative to
  TProjectRules Rules;
  // Natives files of map scripts and of AI scripts, in the order they are
  // checked, resolved against Folder; none given: the scripts of that kind
  // are checked alone.
  std::vector<std::filesystem::path> MapNatives, AiNatives;
  bool HasNatives = false;  // a [natives] table was given
  // Scripts, AI scripts and maps (a map is checked as its script).
  std::vector<std::string> Include{"**/*.j", "**/*.ai", "**/*.w3m", "**/*.w3x"};
  std::vector<std::string> Exclude;
  std::vector<TPerFileRules> PerFile;
  // The [targets.NAME] tables, in the order of the file; none: the project
  // is checked once, after [natives].
  std::vector<TProjectTarget> Targets;
  const TLanguage* Language = nullptr;  // lang: the language of the report; none when not given
  // `hints = false`: no hints on standard error for the project's runs.
  std::optional<bool> Hints;
  // [format]: how `vorlane format` lays scripts out, and whether it formats
  // the script of a map folder.
  TFormatStyle Format;
  bool FormatIncludeMaps = false;
};

inline constexpr const char* ProjectFileName = "vorlane.toml";

// The project file in `start` or the nearest folder above it; none when no
// folder up to the root holds one.
std::optional<std::filesystem::path> FindProjectFile(const std::filesystem::path& start);

// Reads a project file; answers false with a message naming the file, the
// line and the key at fault ("vorlane.toml:3: unknown key 'natives.mapp'")
// when it cannot be read, is not TOML, or holds a key or a value it may not.
// The message is in the language given.
bool ReadProjectFile(const std::filesystem::path& path, TProjectFile& project, std::string& error,
                     const TLanguage& language = English());
