/*
 * Decides which advice goes to standard error and fills in its words. Each hint method of THints
 * claims its slot through Take before it builds any text, so a silenced or repeated hint does no
 * further work. TReportWatch stands between the checker and the writer: it walks the diagnostics
 * of a report, keeps what it saw, and passes the report on. The two classes do not call each
 * other; a caller reads the watch's answers and passes them to the hint methods.
 */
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
  // When the current folder cannot be read, the path is shown normalized but otherwise as given.
  std::error_code error;
  const fs::path current = fs::current_path(error);
  fs::path shown = path.lexically_normal();
  if (!error && shown.is_absolute()) {
    const fs::path relative = shown.lexically_relative(current);
    // From /work/maps, the path /work/maps/a/x.j becomes a/x.j, while /work/other/x.j would become
    // ../other/x.j and so keeps its full form. An empty result means that no relative path exists,
    // as between two drives.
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

// A call refused because hints are silenced leaves the slot unclaimed. The argument indexes
// Shown_, so it must be below HintCount.
bool THints::Take(int hint) {
  if (!On_ || Shown_[hint]) return false;
  Shown_[hint] = true;
  return true;
}

std::string NativesHint(std::string_view script, bool project, const TLanguage& language) {
  const bool ai = KindOfScript(std::string(script)) == TProjectKind::Ai;
  const TText text = project ? (ai ? txNativesHintAiProject : txNativesHintMapProject)
                             : (ai ? txNativesHintAi : txNativesHintMap);
  return FillText(language, text, {{"script", script}});
}

void THints::NativesMissing(std::string_view script, bool project) {
  if (Take(hNatives)) WriteErrorLine(NativesHint(script, project, *Language_));
}

void THints::SeveralMaps(std::string_view script, std::string_view name) {
  if (Take(hSeveralMaps)) WriteErrorLine(FillText(*Language_, txSeveralMapsHint, {{"script", script}, {"name", name}}));
}

void THints::StrictOnly(std::uint64_t errors, bool project) {
  // The count is tested before Take: a call with no errors must not use up the hint.
  if (!errors || !Take(hStrict)) return;
  const std::string count = std::to_string(errors);
  const std::string_view setting = project ? "profile = \"game\" in vorlane.toml" : "--profile game";
  WriteErrorLine(FillText(*Language_, errors == 1 ? txStrictOnlyHintOne : txStrictOnlyHintMany,
                          {{"count", count}, {"setting", setting}}));
}

void THints::FileInProject(std::string_view file, std::string_view projectFile) {
  if (Take(hProject)) WriteErrorLine(FillText(*Language_, txFileInProjectHint, {{"file", file}, {"project", projectFile}}));
}

void THints::NativesFound(const TFoundNatives& found) {
  if (!Take(hFound)) return;
  // Stands in for whichever list is empty when only one kind of natives was found.
  const std::string none(Language_->Text(txNoNatives));
  const std::string map = found.MapNatives().empty() ? none : List(found.MapNatives());
  const std::string ai = found.AiNatives().empty() ? none : List(found.AiNatives());
  const std::string lists = found.Any() ? FillText(*Language_, txNativesFoundLists, {{"map", map}, {"ai", ai}})
                                        : std::string(Language_->Text(txNativesFoundNone));
  const std::string count = std::to_string(MaxSearchedEntries);
  const std::string stopped = found.Stopped ? FillText(*Language_, txSearchStopped, {{"count", count}}) : std::string();
  // The text is built from the inside out: the lists and the note about a stopped search are
  // finished sentences by now. The note is empty when the search ran to its end.
  WriteErrorLine(FillText(*Language_, txNativesFoundHint, {{"found", lists}, {"stopped", stopped}}));
}

// A report without a document is not looked at, but it still reaches BeforeReport and the writer.
void TReportWatch::ReportFile(const TFileReport& file) {
  if (On_ && file.Document) {
    // Read anew for each report, because Rules_ refers to rules that may change between files.
    const bool strict = !Rules_.GameProfile;
    for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
      Undeclared_ = Undeclared_ || error->Kind == ekUndeclaredIdentifier;
      if (strict && StrictOnly(*error)) ++StrictOnly_;
      // A main or config of an earlier file (whose symbols are no longer
      // bound to a scope) declared again.
      const TSymbol* subject = error->Subject;
      if (error->Kind == ekAlreadyDeclared && subject && subject->Kind == ikFunction && !subject->Owner &&
          subject->Name && Redeclared_.empty()) {
        // The symbol's name comes with a length, so the view is made from both.
        const std::string_view name(subject->Name, subject->NameLength);
        // Redeclared_ is only a view, so it is pointed at a literal, which outlives the document
        // that holds the name. The first match stays until Reset.
        if (name == "main" || name == "config") Redeclared_ = name == "main" ? "main" : "config";
      }
    }
  }
  // The findings are complete here, so an override can already ask SawUndeclared and Redeclared,
  // and what it writes comes before the report.
  BeforeReport(file);
  Inner_.ReportFile(file);
}
