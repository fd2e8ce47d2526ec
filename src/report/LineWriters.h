// The formats made of lines of text: text (the default), gcc and github.
// They share the summary and total lines; they differ in how a diagnostic
// and a failure are written.
#pragma once

#include "report/Writers.h"

// The default report: "NAME:LINE: MESSAGE" per diagnostic.
class TTextWriter : public TReportWriter {
 public:
  using TReportWriter::TReportWriter;
  void ReportFile(const TFileReport& file) override;
  void FinishFile(const TFileReport& file) override;
  void FinishRun(const TRunTotals& totals) override;
};

// "NAME:LINE:COLUMN: error: MESSAGE", the form compilers use, which editors
// and build tools read without configuration.
class TGccWriter : public TTextWriter {
 public:
  using TTextWriter::TTextWriter;
  void ReportFile(const TFileReport& file) override;
};

// GitHub Actions workflow commands ("::error file=...::MESSAGE"), which
// become annotations on the lines they name; summary lines as plain text.
class TGithubWriter : public TTextWriter {
 public:
  using TTextWriter::TTextWriter;
  void ReportFile(const TFileReport& file) override;
  void FinishFile(const TFileReport& file) override;
};
