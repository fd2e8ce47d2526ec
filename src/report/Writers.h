// The report writers, one per output format, all fed the same per-file
// results by a checker. Each writes to the output it is given (the buffered
// standard output, or memory for a report written apart) and flushes it
// once a file's report is complete, so that a later file that blocks, or a
// kill, never loses a finished report.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/Check.h"
#include "documents/Language.h"
#include "documents/Output.h"

class TMapWatcher;
struct TMergedFile;

enum class TOutputFormat { Text, Gcc, Github, Json, Sarif };

// The format of a name given to --format, or none for an unknown name.
std::optional<TOutputFormat> FormatByName(std::string_view name);
// The names of the formats, separated by ", ", the default first.
std::string_view FormatNames();
// Whether the format writes a diagnostic's suggestion (its hint and fixes):
// gcc, json and sarif do; text and github do not.
bool FormatWritesFixes(TOutputFormat format);

// What a file's report written apart (a fragment) holds that the reports
// around it must know of when it is joined to them: the items it starts a
// list with (json file objects, sarif results), which need a separator
// when items came before, and sarif's failure notifications, which the log
// gathers at its end.
struct TFragmentInfo {
  std::uint64_t Items = 0;
  std::vector<std::string> Notes;  // sarif: the notifications as the log's text, in one piece
  std::uint64_t NoteCount = 0;     // how many notifications the piece holds
  std::uint64_t Failures = 0;      // how many of them are failures
};

// A writer of one format. Besides writing a run as it is checked, it can
// write one file's report apart (BeginFragment, the file's ReportFile and
// FinishFile, EndFragment: in a worker process, or while another kind of
// script is being checked) and join such fragments in order into a run of
// its own (JoinFragment, then FinishRun): the bytes are then the same as if
// the files had been checked one after the other.
class TReportWriter : public TCheckSink {
 public:
  // Writes to `out`, which must outlive the writer, in the language given.
  explicit TReportWriter(TOutput& out, const TLanguage& language = English()) : Out_(out), Language_(language) {}

  // Forgets the reports before: no header, no separator before the first item.
  virtual void BeginFragment() {}
  virtual TFragmentInfo EndFragment() { return {}; }
  // Writes a fragment's bytes where the run has got to, and flushes.
  virtual void JoinFragment(std::string_view bytes, const TFragmentInfo& info);
  // What hears of each map input, for a format that says more of maps
  // (json, sarif: what the map's war3map.w3i says); none for the others,
  // which read nothing more of a map than its script.
  virtual TMapWatcher* MapWatcher() { return nullptr; }

  // A project run with targets (report/MergedReport.h): the targets' names,
  // in order, and each one's rules, given before anything is written. The
  // writer then writes merged files, and finishes with each target's
  // totals after the run's.
  virtual void UseTargets(const std::vector<std::string>& names, const std::vector<TRuleSettings>& rules);
  virtual void WriteMergedFile(const TMergedFile& file) = 0;
  virtual void FinishMergedRun(const TRunTotals& totals, const std::vector<TRunTotals>& targets);

 protected:
  TOutput& Out_;
  const TLanguage& Language_;
  const std::vector<std::string>* Targets_ = nullptr;  // the run's targets, when it has some
};

// `rules` are the run's rules (the formats that list rules list those that are
// on); the messages and lines are in `language`.
std::unique_ptr<TReportWriter> NewReportWriter(TOutputFormat format, TOutput& out, const TRuleSettings& rules = {},
                                               const TLanguage& language = English());
