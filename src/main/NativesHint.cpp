#include "main/NativesHint.h"

#include "documents/Documents.h"
#include "main/ErrorLines.h"
#include "main/ProjectScripts.h"

void TUndeclaredWatch::ReportFile(const TFileReport& file) {
  if (file.Document)
    for (const TParseError* error = file.Document->FirstError; error && !Saw_; error = error->Next)
      Saw_ = error->Kind == ekUndeclaredIdentifier;
  Inner_.ReportFile(file);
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

void ShowNativesHint(std::string_view script, bool project) {
  static bool shown = false;
  if (shown) return;
  shown = true;
  WriteErrorLine(NativesHint(script, project));
}
