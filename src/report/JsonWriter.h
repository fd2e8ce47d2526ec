// The json format: one JSON document for the whole run, written file by file
// as each file's report is complete (schema in doc/manual.md, "Output formats").
// Diagnostics are written as they are read, so that a file with millions of
// them costs no more memory than one.
#pragma once

#include "report/MapDescription.h"
#include "report/Writers.h"

class TJsonWriter : public TReportWriter {
 public:
  using TReportWriter::TReportWriter;
  void ReportFile(const TFileReport& file) override;
  void FinishFile(const TFileReport& file) override;
  void FinishRun(const TRunTotals& totals) override;
  void BeginFragment() override;
  TFragmentInfo EndFragment() override;
  void JoinFragment(std::string_view bytes, const TFragmentInfo& info) override;
  TMapWatcher* MapWatcher() override { return &Maps_; }
  void WriteMergedFile(const TMergedFile& file) override;
  void FinishMergedRun(const TRunTotals& totals, const std::vector<TRunTotals>& targets) override;

 private:
  void Begin();
  void OpenFile(const TFileReport& file);
  void WriteFailure(const TCheckFailure& failure, std::string_view targets);
  void WriteCounts(bool failed, std::uint64_t lines, std::uint64_t errors, std::uint64_t warnings);
  void WriteTotals(const TRunTotals& totals);
  bool Begun_ = false;
  bool FileOpen_ = false;          // a file object is written up to its diagnostics
  std::uint64_t Files_ = 0;
  std::uint64_t Diagnostics_ = 0;  // diagnostics written into the open file object
  TMapDescriptions Maps_;
};
