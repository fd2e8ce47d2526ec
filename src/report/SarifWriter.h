// The sarif format: a SARIF 2.1.0 log with one run, a rule per kind of
// diagnostic (its id the kind's stable code), a result per diagnostic and a
// tool execution notification per failure. Results are written file by file
// as each file's report is complete.
//
// Columns are counted in UTF-16 code units, SARIF's default; regions also
// carry the byte offset and length of the diagnostic in the file.
#pragma once

#include <string>

#include "documents/DiagnosticCodes.h"
#include "documents/Positions.h"
#include "report/MapDescription.h"
#include "report/Writers.h"

class TSarifWriter : public TReportWriter {
 public:
  // Prepares the log's header and room for the failures, so that neither
  // needs memory once the files are being checked. The run's rules decide
  // which rules the log lists.
  explicit TSarifWriter(TOutput& out, const TRuleSettings& rules = {}, const TLanguage& language = English());
  void ReportFile(const TFileReport& file) override;
  void FinishFile(const TFileReport& file) override;
  void FinishRun(const TRunTotals& totals) override;
  void BeginFragment() override;
  TFragmentInfo EndFragment() override;
  void JoinFragment(std::string_view bytes, const TFragmentInfo& info) override;
  TMapWatcher* MapWatcher() override { return &Maps_; }
  void UseTargets(const std::vector<std::string>& names, const std::vector<TRuleSettings>& rules) override;
  void WriteMergedFile(const TMergedFile& file) override;
  void FinishMergedRun(const TRunTotals& totals, const std::vector<TRunTotals>& targets) override;

 private:
  void ListRules(const std::vector<TRuleSettings>& settings, bool targets);
  void Begin();
  void WriteInvocation();
  // `properties`: the notification's property bag as JSON, or empty for none.
  void AddNotification(const TFileReport& file, std::string_view properties);
  void KeepRoom();
  std::string ResultText(const struct TRecordedDiagnostic& diagnostic, std::string_view properties);
  // The 1-based UTF-16 column of a byte offset on the line that starts at
  // `lineOffset`; diagnostics in text order read each line once.
  std::uint64_t ColumnAt(std::string_view text, std::size_t lineOffset, std::size_t offset);
  std::string ToolText() const;
  bool Begun_ = false;
  int RuleIndex_[DiagnosticKindCount];  // a kind's index in the listed rules, or -1
  int RuleCount_ = 0;
  std::string Location_;  // the artifact location of the file being reported, as JSON
  TUtf16Cursor Cursor_;
  std::size_t CursorLine_ = SIZE_MAX;
  std::uint64_t Results_ = 0;
  std::string Header_;  // the log up to the first result
  // The failures' notifications, as JSON text, written at the end of the
  // log. Room is kept free in it for the next failure (see KeepRoom).
  std::string Notifications_;
  std::uint64_t Failures_ = 0;
  std::uint64_t NotificationCount_ = 0;  // failures and notes on a map's natives
  void AddReplacementNote(const TFileReport& file, std::string_view properties);
  void AddMapNote(const TFileReport& file);
  void AddMapNote(const TFileReport& file, const TMapDescription& map);
  void AddCheckNote(const TFileReport& file);
  TMapDescriptions Maps_;
};

// The artifact URI of a file name as typed: a relative reference (to the
// current folder, the run's "%SRCROOT%") where the name is relative or lies
// under the current folder, else an absolute "file:" URI. Every byte other
// than letters, digits, "-._~" and "/" is percent-encoded.
struct TArtifactUri {
  std::string Uri;
  bool Relative;
};
TArtifactUri ArtifactUri(const std::string& name);
