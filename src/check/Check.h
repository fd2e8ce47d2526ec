// The one way to run the checker: resets every piece of process-wide state,
// then checks a list of inputs in order, each a file read from disk or a text
// given in memory, so that later inputs see the global declarations of the
// earlier ones. The command-line driver, the tests and the language server
// all come through here; what is done with the results is up to the sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/Rules.h"

struct TDocumentInfo;

// A text that a front end makes when its input's turn comes (a script read
// out of a map archive); throws TFailure when it cannot.
class TInputSource {
 public:
  virtual ~TInputSource() = default;
  virtual std::string Text() const = 0;
};

struct TCheckInput {
  std::string Name;                   // as typed; names the input in every report line
  const std::string* Text = nullptr;  // a text in memory (borrowed), or none: read the file `Name`
  const TRuleSettings* Rules = nullptr;  // the rules for this input (borrowed), or none: the run's
  const TInputSource* Source = nullptr;  // when set, the text comes from it (borrowed)
  std::string InnerName{};            // the file inside an archive that the text is, if any
  std::string Replaces{};             // the input named on the command line that this one stands for, if any
};

// A failure that is not a diagnostic (a file that cannot be opened, input
// nested too deeply, memory exhaustion).
struct TCheckFailure {
  std::string_view Kind;     // "EFOpenError", ...
  std::string_view Message;
  std::uint64_t Line = 0;    // the 1-based line printed for it: the scanner's line at the failure
};

// One input's result. Handed to the sink while the input's text is alive;
// the diagnostics are released after the sink's ReportFile returns.
struct TFileReport {
  std::string_view Name;
  std::string_view InnerName;                // TCheckInput's, empty for a plain file
  std::string_view Replaces;                 // TCheckInput's
  std::uint64_t Lines = 0;                   // line breaks counted by the scanner
  const TDocumentInfo* Document = nullptr;   // diagnostics in order; none when the check failed
  std::string_view Text;                     // the checked text, up to its first zero byte
  std::uint64_t Diagnostics = 0;             // number of diagnostics in Document
  std::uint64_t Warnings = 0;                // how many of them are warnings
  const TCheckFailure* Failure = nullptr;    // set when the check of this input failed
  // Where a sink counts the diagnostic lines it has written out for this
  // input. When writing them fails part way, the input's problems are the
  // lines that went out plus one for the failure.
  std::uint32_t* Written = nullptr;
  // The input's problems: its diagnostics that are errors, plus one for a failure.
  std::uint64_t Errors() const { return Diagnostics - Warnings + (Failure ? 1 : 0); }
};

struct TRunTotals {
  std::uint64_t Files = 0;
  std::uint64_t Errors = 0;  // diagnostics and failures of every input, warnings aside
  std::uint64_t Warnings = 0;
  std::uint64_t Lines = 0;   // sum of the scanner's line count after each input
};

class TCheckSink {
 public:
  virtual ~TCheckSink() = default;
  // Once per input, with its diagnostics or its failure. A failure thrown
  // while reporting diagnostics becomes the input's failure: ReportFile is
  // then called once more for the same input, with Failure set; a failure
  // thrown while reporting a failure propagates to CheckInputs's caller.
  virtual void ReportFile(const TFileReport& file) = 0;
  // Once per input, after ReportFile, outside the per-input failure handling;
  // Document and Text are no longer available.
  virtual void FinishFile(const TFileReport& file) = 0;
  // Once, after the last input.
  virtual void FinishRun(const TRunTotals& totals) = 0;
};

// Checks the inputs; answers the exit status: 0 when nothing was reported,
// 1 when the last event was an input's diagnostics, -1 when it was a failure.
// A failure that escapes the per-input handling (one thrown by FinishFile or
// FinishRun) propagates to the caller. The declarations stay available until
// the next CheckInputs or ReleaseCheckState.
// The rules are those of `rules` for every input that has none of its own.
int CheckInputs(const std::vector<TCheckInput>& inputs, TCheckSink& sink, const TRuleSettings& rules = {});

// Releases what the last run left: documents, symbols, scopes.
void ReleaseCheckState();

// A run in steps, for the front ends that check many inputs against one
// set of natives (the project mode, the language server): begin a run,
// check the natives, take a mark, then check each input and rewind to the
// mark, so that every input is checked as if it alone had followed the
// natives. CheckInputs is BeginCheckRun, CheckNextInput per input, then
// FinishRun.

// Puts every piece of process-wide state back to its state before any input.
void BeginCheckRun();

// Checks one input after the inputs checked so far in this run and reports
// it to the sink (ReportFile, also for a failure); answers its report for
// FinishFile, which is the caller's to call. Its declarations stay for the
// inputs after it until a rewind. The run's exit status (CheckInputs's
// answer) is CheckExitStatus().
TFileReport CheckNextInput(const TCheckInput& input, TCheckSink& sink, const TRuleSettings& rules = {});
int CheckExitStatus();

// A point of the run to come back to: the finished inputs, their symbols
// and documents, the names and the arenas as they were when it was taken.
// Taking one copies the name table (about 1 MiB after a pair of natives
// files); rewinding costs about as much, whatever the input checked since.
// A mark belongs to its run: BeginCheckRun and ReleaseCheckState make it
// useless, and it must not be rewound to after them.
class TCheckMark {
 public:
  TCheckMark();
  ~TCheckMark();
  TCheckMark(TCheckMark&& other) noexcept;
  TCheckMark& operator=(TCheckMark&& other) noexcept;
  TCheckMark(const TCheckMark&) = delete;
  TCheckMark& operator=(const TCheckMark&) = delete;

 private:
  friend TCheckMark MarkCheckState();
  friend void RewindCheckState(const TCheckMark& mark, bool giveBack);
  struct TState;
  TState* State_ = nullptr;
};

// Marks the run as it is now (std::bad_alloc when there is no room for the
// copy of the name table, which changes nothing).
TCheckMark MarkCheckState();
// Forgets every input checked since the mark: its documents, symbols and
// names. With giveBack, the memory they took goes back to the system (as
// after a failure); without, the arenas keep it for the next input. The exit
// status is left alone: it belongs to the run's report.
void RewindCheckState(const TCheckMark& mark, bool giveBack = false);

// A number that changes whenever the process-wide state is begun again or
// released (BeginCheckRun, ReleaseCheckState, and so CheckInputs). A front
// end that keeps a run between uses (the language server keeps its natives
// checked between edits) learns from it whether the checker was used by
// someone else in the meantime, which makes its marks useless.
std::uint64_t CheckRunNumber();

// How many inputs CheckNextInput has been asked to check in this process:
// lets tests see what a front end that keeps a run checks again.
std::uint64_t CheckedInputCount();

// Whether an input checked so far in this run (and not rewound) declares a
// native function: without one, undeclared names in a script most likely
// stand for the natives that were not given. Looks at every name: for a
// hint after a report, not for every input.
bool CheckedInputsDeclareNatives();
