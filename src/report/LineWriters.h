// The formats made of lines of text: text (the default), gcc and github.
// They share the summary and total lines; they differ in how a diagnostic
// and a failure are written. In a run with targets, a line of only some of
// a file's targets ends with " [on NAME, NAME]" (report/MergedReport.h), and
// each target's total line follows the run's.
#pragma once

#include "report/MergedReport.h"
#include "report/Summary.h"
#include "report/Writers.h"

// The default report: "NAME:LINE: MESSAGE" per diagnostic.
class TTextWriter : public TReportWriter {
 public:
  using TReportWriter::TReportWriter;
  void ReportFile(const TFileReport& file) override;
  void FinishFile(const TFileReport& file) override;
  void FinishRun(const TRunTotals& totals) override;
  void WriteMergedFile(const TMergedFile& file) override;
  void FinishMergedRun(const TRunTotals& totals, const std::vector<TRunTotals>& targets) override;

 protected:
  // The lines of a merged file, each with its targets' suffix.
  virtual void WriteNote(const TMergedFile& file, std::string_view replaces, const std::string& suffix);
  // The note of map checks the map's data left undone (for every target).
  virtual void WriteCheckNote(std::string_view name, std::string_view note);
  virtual void WriteDiagnostic(const TMergedFile& file, const TRecordedDiagnostic& diagnostic, const std::string& suffix);
  virtual void WriteFailure(const TMergedFile& file, const TRecordedFailure& failure, const std::string& suffix);
  virtual TNameForm SummaryForm() const { return TNameForm::Visible; }
};

// "NAME:LINE:COLUMN: error: MESSAGE", the form compilers use, which editors
// and build tools read without configuration.
class TGccWriter : public TTextWriter {
 public:
  using TTextWriter::TTextWriter;
  void ReportFile(const TFileReport& file) override;

 protected:
  void WriteDiagnostic(const TMergedFile& file, const TRecordedDiagnostic& diagnostic, const std::string& suffix) override;
  void WriteFailure(const TMergedFile& file, const TRecordedFailure& failure, const std::string& suffix) override;
};

// GitHub Actions workflow commands ("::error file=...::MESSAGE"), which
// become annotations on the lines they name; summary lines as plain text.
class TGithubWriter : public TTextWriter {
 public:
  using TTextWriter::TTextWriter;
  void ReportFile(const TFileReport& file) override;
  void FinishFile(const TFileReport& file) override;

 protected:
  void WriteNote(const TMergedFile& file, std::string_view replaces, const std::string& suffix) override;
  void WriteCheckNote(std::string_view name, std::string_view note) override;
  void WriteDiagnostic(const TMergedFile& file, const TRecordedDiagnostic& diagnostic, const std::string& suffix) override;
  void WriteFailure(const TMergedFile& file, const TRecordedFailure& failure, const std::string& suffix) override;
  TNameForm SummaryForm() const override { return TNameForm::GithubPlain; }
};
