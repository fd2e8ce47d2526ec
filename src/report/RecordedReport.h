// A report kept instead of written: each input's diagnostics (rule,
// severity, message and place, in the units every format gives), its
// failure and what its map says of itself, so that the reports of one file
// checked for several targets of a project can be merged before they are
// written (report/MergedReport.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "documents/Documents.h"
#include "documents/Fixes.h"
#include "documents/Language.h"
#include "documents/Positions.h"
#include "report/MapDescription.h"
#include "report/RecordedDiagnostic.h"
#include "report/Writers.h"

struct TRecordedFailure {
  std::string Kind;
  std::string Message;  // in the language of the recording
  std::uint64_t Line = 0;
};

// A recorded failure as a check reports one (its message as recorded), for
// the writers of its report; it must not outlive the recorded failure.
struct TFailureView {
  explicit TFailureView(const TRecordedFailure& failure)
      : Slot{"message", failure.Message},
        Failure{failure.Kind, failure.Message, failure.Line, txUntranslated, std::span<const TSlotValue>(&Slot, 1)} {}
  TFailureView(const TFailureView&) = delete;
  TFailureView& operator=(const TFailureView&) = delete;
  TSlotValue Slot;
  TCheckFailure Failure;
};

struct TRecordedFile {
  std::string Name, InnerName, Replaces;
  std::uint64_t Lines = 0;
  std::vector<TRecordedDiagnostic> Diagnostics;
  std::uint64_t Warnings = 0;  // how many of the diagnostics are warnings
  std::optional<TRecordedFailure> Failure;
  std::optional<TMapDescription> Map;  // a map's script: what its war3map.w3i says
  std::string Note;                     // a map's script: the map checks its data left undone (TFileReport::Note)
  // Its problems as a report counts them: errors, and one for a failure.
  std::uint64_t Errors() const { return Diagnostics.size() - Warnings + (Failure ? 1 : 0); }
};

// A writer that keeps what it is given. Its map watcher reads what each
// map's war3map.w3i says, in every format (the targets' check of a map's
// patch needs it).
class TRecordingWriter final : public TReportWriter {
 public:
  // `utf16Columns`: also count the columns in UTF-16 code units. The
  // messages are made in the language.
  TRecordingWriter(TOutput& out, bool utf16Columns, const TLanguage& language)
      : TReportWriter(out, language), Utf16_(utf16Columns) {}
  void ReportFile(const TFileReport& file) override;
  void FinishFile(const TFileReport& file) override;
  void FinishRun(const TRunTotals&) override {}
  // A recording is never given merged files: it is what they are made of.
  void WriteMergedFile(const TMergedFile&) override {}
  TMapWatcher* MapWatcher() override { return &Maps_; }
  // The files recorded since the last call, taken.
  std::vector<TRecordedFile> TakeFiles();

 private:
  void Open(const TFileReport& file);
  bool Utf16_;
  std::vector<TRecordedFile> Files_;
  bool Open_ = false;  // the last file was reported and not yet finished
  TMapDescriptions Maps_;
};
