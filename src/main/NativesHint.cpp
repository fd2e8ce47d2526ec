/*
 * Notes undeclared names as reports pass to the writer, and words the line that explains them.
 */
#include "main/NativesHint.h"

#include "documents/Documents.h"
#include "main/ErrorLines.h"
#include "main/ProjectScripts.h"

void TUndeclaredWatch::ReportFile(const TFileReport& file) {
  // Once a name was seen the loop no longer runs, so the answer stays true across files until
  // Reset.
  if (file.Document)
    for (const TParseError* error = file.Document->FirstError; error && !Saw_; error = error->Next)
      Saw_ = error->Kind == ekUndeclaredIdentifier;
  Inner_.ReportFile(file);
}

std::string NativesHint(std::string_view script, bool project, const TLanguage& language) {
  const bool ai = KindOfScript(std::string(script)) == TProjectKind::Ai;
  const TText text = project ? (ai ? txNativesHintAiProject : txNativesHintMapProject)
                             : (ai ? txNativesHintAi : txNativesHintMap);
  return FillText(language, text, {{"script", script}});
}

void ShowNativesHint(std::string_view script, bool project, const TLanguage& language) {
  // Shared by all calls, whatever their script or language.
  static bool shown = false;
  if (shown) return;
  shown = true;
  WriteErrorLine(NativesHint(script, project, language));
}
