// The first-run help: a script checked without natives reports every name of
// the game as undeclared, and nothing in that report says why. After the
// report of the first such script, one line on standard error (standard
// output keeps its bytes) says which natives files it needs and where they
// come from.
#pragma once

#include <string>
#include <string_view>

#include "check/Check.h"

// Passes everything on to the writer and notes whether the file had an
// undeclared name.
class TUndeclaredWatch : public TCheckSink {
 public:
  explicit TUndeclaredWatch(TCheckSink& inner) : Inner_(inner) {}
  void ReportFile(const TFileReport& file) override;
  void FinishFile(const TFileReport& file) override { Inner_.FinishFile(file); }
  void FinishRun(const TRunTotals& totals) override { Inner_.FinishRun(totals); }
  // Whether the last file reported had an undeclared name; cleared by Reset.
  bool SawUndeclared() const { return Saw_; }
  void Reset() { Saw_ = false; }

 private:
  TCheckSink& Inner_;
  bool Saw_ = false;
};

// The line's text (after "vorlane: ", without the line break): for a map
// script or an AI script (by its name), for the classic command line or a
// project, in the language given.
std::string NativesHint(std::string_view script, bool project, const TLanguage& language = English());

// Writes the line on standard error as ErrorLines.h shows it (once per
// process: later calls do nothing).
void ShowNativesHint(std::string_view script, bool project, const TLanguage& language = English());
