// The hints: lines on standard error that say what to try when a run looks
// wrong, never on standard output, whose bytes stay those of the report.
// Each is shown at most once per run, and --no-hints (or `hints = false` in
// vorlane.toml, for a project) silences them all:
//
// - a script checked without natives before it (every name of the game is
//   then undeclared): which natives it needs; before that script's report;
// - a later file of the classic command line that declares main or config
//   again (a second map): a project checks each map on its own;
// - errors that only the strict profile reports: how many, and that the
//   game profile reports what the game loads; after the report;
// - a file named on the classic command line that lies in a project: how to
//   check it with the project's settings; before the report;
// - a project run without a vorlane.toml: the natives it found and used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "check/Check.h"
#include "documents/Language.h"

struct TFoundNatives;
struct TRulesInForce;

class THints {
 public:
  enum THint { hNatives, hSeveralMaps, hStrict, hProject, hFound, HintCount };

  void Silence() { On_ = false; }
  bool On() const { return On_; }
  // The language the hints are written in (English until told).
  void UseLanguage(const TLanguage& language) { Language_ = &language; }
  // Whether the hint would still be shown (a caller can skip the work of
  // finding out whether it applies).
  bool Wants(THint hint) const { return On_ && !Shown_[hint]; }

  void NativesMissing(std::string_view script, bool project);
  void SeveralMaps(std::string_view script, std::string_view name);
  void StrictOnly(std::uint64_t errors, bool project);
  void FileInProject(std::string_view file, std::string_view projectFile);
  void NativesFound(const TFoundNatives& found);

 private:
  // Whether the hint is to be shown now (and from then on, no more).
  bool Take(int hint);
  const TLanguage* Language_ = &English();
  bool On_ = true;
  bool Shown_[HintCount] = {};
};

// The text of the natives hint (after "vorlane: "): for a map script or an AI
// script (by its name), for the classic command line or a project, in the
// language given.
std::string NativesHint(std::string_view script, bool project, const TLanguage& language = English());

// What a file's report holds that the hints are about, taken as it passes on
// to the writer: an undeclared name, a second main or config, the errors
// that only the strict profile reports (under the rules in force when the
// report is made).
class TReportWatch : public TCheckSink {
 public:
  // A watch that is not `on` looks at nothing (no hint is to be shown).
  TReportWatch(TCheckSink& inner, const TRulesInForce& rules, bool on = true) : Inner_(inner), Rules_(rules), On_(on) {}
  void ReportFile(const TFileReport& file) override;
  void FinishFile(const TFileReport& file) override { Inner_.FinishFile(file); }
  void FinishRun(const TRunTotals& totals) override { Inner_.FinishRun(totals); }

  // Of the last file reported (cleared by Reset).
  bool SawUndeclared() const { return Undeclared_; }
  std::string_view Redeclared() const { return Redeclared_; }  // "main", "config" or empty
  // Of every file reported since the watch began.
  std::uint64_t StrictOnlyErrors() const { return StrictOnly_; }
  void Reset() {
    Undeclared_ = false;
    Redeclared_ = {};
  }

 protected:
  // Called with each report once it is looked at, before the writer gets it.
  virtual void BeforeReport(const TFileReport&) {}

 private:
  TCheckSink& Inner_;
  const TRulesInForce& Rules_;
  bool On_;
  bool Undeclared_ = false;
  std::string_view Redeclared_;
  std::uint64_t StrictOnly_ = 0;
};
