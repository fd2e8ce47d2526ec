/*
 * Compares what a map records about itself with one game patch and puts at most one diagnostic at
 * the front of its script's report.
 */
#include "main/MapTooNew.h"

#include <string>

#include "documents/Documents.h"

void CheckMapPatch(TRecordedFile& script, const TGamePatch& patch, const TRuleSettings& rules,
                   const TLanguage& language) {
  if (!script.Map || !script.Map->Info || script.Failure) return;
  TSeverity severity = rules.Severity[ekMapTooNew];
  if (severity == TSeverity::Off) return;
  if (severity == TSeverity::Warning && rules.WarningsAsErrors) severity = TSeverity::Error;
  const TMapInfo& info = *script.Map->Info;
  std::string version;
  TParseError error;
  error.Kind = ekMapTooNew;
  // The format is judged first. The game version counts only when the format has no known first
  // patch or the patch already reads it.
  if (const std::optional<TGamePatch> first = FirstPatchReading(info.Format); first && IsBefore(patch, *first)) {
    version = first->Text;
    error.Param2 = static_cast<std::uint8_t>(info.Format);  // 28 to 33
  } else if (info.HasGameVersion && IsNewerThan(info.GameVersion, patch)) {
    // Joins the four parts with dots: 1, 32, 10, 0 gives 1.32.10.0.
    for (int i = 0; i < 4; ++i) version += (i ? "." : "") + std::to_string(info.GameVersion[i]);
    error.Param1 = 1;
  } else {
    return;
  }
  // These are bare pointers, so both strings must stay unchanged until the message is built.
  error.Text = version.c_str();
  error.Detail = patch.Text.c_str();
  TRecordedDiagnostic diagnostic;
  diagnostic.Kind = ekMapTooNew;
  diagnostic.Severity = severity;
  diagnostic.Message = ErrorMessage(error, language);
  diagnostic.TextLine = 1;
  diagnostic.Range.Start = diagnostic.Range.End = TTextPosition{1, 1};
  diagnostic.Utf16Start = diagnostic.Utf16End = 1;
  script.Diagnostics.insert(script.Diagnostics.begin(), std::move(diagnostic));
  if (severity == TSeverity::Warning) ++script.Warnings;
}
