#include "main/Hints.h"

#include <filesystem>
#include <system_error>

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Rules.h"
#include "main/ErrorLines.h"
#include "main/ProjectScripts.h"
#include "project/NativesSearch.h"
#include "project/Paths.h"
#include "types/Scopes.h"

namespace fs = std::filesystem;

namespace {

// A path as the report names files: relative to the current folder where
// it lies under it, with '/'.
std::string Shown(const fs::path& path) {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  fs::path shown = path.lexically_normal();
  if (!error && shown.is_absolute()) {
    const fs::path relative = shown.lexically_relative(current);
    if (!relative.empty() && *relative.begin() != "..") shown = relative;
  }
  return GenericUtf8Of(shown);
}

std::string List(const std::vector<fs::path>& paths) {
  std::string list;
  for (const fs::path& path : paths) list += (list.empty() ? "" : ", ") + Shown(path);
  return list;
}

// Whether only the strict profile reports the diagnostic: a rule of the
// strict profile alone, or a reading of the code the game does not share.
bool StrictOnly(const TParseError& error) {
  return error.Severity == TSeverity::Error &&
         (error.StrictOnly || DiagnosticKindInfo(error.Kind).Profiles == TRuleProfiles::Strict);
}

}  // namespace

bool THints::Take(int hint) {
  if (!On_ || Shown_[hint]) return false;
  Shown_[hint] = true;
  return true;
}

std::string NativesHint(std::string_view script, bool project) {
  const bool ai = KindOfScript(std::string(script)) == TProjectKind::Ai;
  const char* files = ai ? "common.j and common.ai" : "common.j and Blizzard.j";
  std::string line(script);
  line += " was checked without natives, so the game's types and functions are undeclared: ";
  line += ai ? "an AI script" : "a map script";
  line += " needs ";
  line += files;
  if (project) {
    line += ai ? " (ai = [...] under [natives] in vorlane.toml)" : " (map = [...] under [natives] in vorlane.toml)";
  } else {
    line += ai ? " before it (vorlane common.j common.ai " : " before it (vorlane common.j Blizzard.j ";
    line += script;
    line += ")";
  }
  line += "; they come with the game and many public map projects keep copies (README: \"The natives files\")";
  return line;
}

void THints::NativesMissing(std::string_view script, bool project) {
  if (Take(hNatives)) WriteErrorLine(NativesHint(script, project));
}

void THints::SeveralMaps(std::string_view script, std::string_view name) {
  if (!Take(hSeveralMaps)) return;
  WriteErrorLine(std::string(script) + " declares " + std::string(name) +
                 " again: several maps on one command line see each other's globals; vorlane check checks each "
                 "map on its own (vorlane check FILE... or FOLDER, README: \"Projects\")");
}

void THints::StrictOnly(std::uint64_t errors, bool project) {
  if (!errors || !Take(hStrict)) return;
  std::string line = std::to_string(errors) + (errors == 1 ? " of these errors is a rule" : " of these errors are rules") +
                     " the game does not have: ";
  line += project ? "profile = \"game\" in vorlane.toml" : "--profile game";
  line += " reports what the game loads (README: \"Rules, profiles and warnings\")";
  WriteErrorLine(line);
}

void THints::FileInProject(std::string_view file, std::string_view projectFile) {
  if (!Take(hProject)) return;
  WriteErrorLine(std::string(file) + " lies in the project of " + std::string(projectFile) +
                 ", whose settings a command line of files does not use: vorlane check " + std::string(file) +
                 " checks it with them");
}

void THints::NativesFound(const TFoundNatives& found) {
  if (!Take(hFound)) return;
  std::string line = "no vorlane.toml here or above, so the natives are the files found by name: ";
  if (!found.Any()) {
    line += "none (no common.j, Blizzard.j or common.ai below this folder)";
  } else {
    line += found.MapNatives().empty() ? "none" : List(found.MapNatives());
    line += " for map scripts, ";
    line += found.AiNatives().empty() ? "none" : List(found.AiNatives());
    line += " for AI scripts";
  }
  if (found.Stopped) line += " (the search stopped after " + std::to_string(MaxSearchedEntries) + " entries)";
  line += "; vorlane init writes them into a vorlane.toml";
  WriteErrorLine(line);
}

void TReportWatch::ReportFile(const TFileReport& file) {
  if (On_ && file.Document) {
    const bool strict = !Rules_.GameProfile;
    for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
      Undeclared_ = Undeclared_ || error->Kind == ekUndeclaredIdentifier;
      if (strict && StrictOnly(*error)) ++StrictOnly_;
      // A main or config of an earlier file (whose symbols are no longer
      // bound to a scope) declared again.
      const TSymbol* subject = error->Subject;
      if (error->Kind == ekAlreadyDeclared && subject && subject->Kind == ikFunction && !subject->Owner &&
          subject->Name && Redeclared_.empty()) {
        const std::string_view name(subject->Name, subject->NameLength);
        if (name == "main" || name == "config") Redeclared_ = name == "main" ? "main" : "config";
      }
    }
  }
  BeforeReport(file);
  Inner_.ReportFile(file);
}
