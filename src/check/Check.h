// What a check is given and what it reports: the inputs (a file read from
// disk or a text given in memory), the per-input report handed to a sink,
// the run's totals, the observer of declarations and uses, and the mark of a
// checker's state. The checker itself, which checks a list of inputs in
// order so that later inputs see the global declarations of the earlier
// ones, is TChecker (check/Checker.h); the command-line driver, the project
// runs, the tests and the language server each own one or more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/Language.h"
#include "documents/Rules.h"

struct TDocumentInfo;
class TLiteralObserver;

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
  TLiteralObserver* Literals = nullptr;  // told of this input's literals (borrowed), or none: the checker's
};

// A failure that is not a diagnostic (a file that cannot be opened, input
// nested too deeply, memory exhaustion).
struct TCheckFailure {
  std::string_view Kind;     // "EFOpenError", ...
  std::string_view Message;  // in English
  std::uint64_t Line = 0;    // the 1-based line printed for it: the scanner's line at the failure
  // The message as parts, for writing it in any language: its text and the
  // values of its slots.
  TText Text = txUntranslated;
  std::span<const TSlotValue> Slots = {};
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
  // What the input's literal observer says of the check (why some checks
  // were skipped); empty for none, and always when the check failed.
  std::string_view Note;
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

struct TSymbol;
class TChecker;

// Told of every name a check declares and of the declaration every name it
// reads resolves to, while the checker's CurrentToken is that name (the
// language server's index of names). Set on a checker (TChecker::Observer)
// for as long as it should be told.
class TCheckObserver {
 public:
  virtual ~TCheckObserver() = default;
  virtual void Declared(const TChecker& checker, TSymbol& symbol) = 0;
  virtual void Resolved(const TChecker& checker, TSymbol& symbol) = 0;
};

struct TToken;

// Told of every string literal and raw id a check reads as an operand,
// while the checker's CurrentToken is that literal (the checks of a map's
// script against the map's data). It may report diagnostics at the token
// (TChecker::NewErrorAtToken and AddError, so that the rules in force and
// suppression comments apply). Set on a checker (TChecker::LiteralObserver)
// or for one input (TCheckInput::Literals); a check without one pays one
// test of a pointer per literal.
class TLiteralObserver {
 public:
  virtual ~TLiteralObserver() = default;
  // The token is a ttString (its quotes included, the closing one missing
  // when it is not terminated) or a ttRawId.
  virtual void Literal(TChecker& checker, const TToken& token) = 0;
  // A note for the input's report, once its text is checked: why checks
  // were skipped, or empty.
  virtual std::string_view Note() const { return {}; }
  // The input's check is over (reported, or failed).
  virtual void Finished() {}
};

// A point of a checker's run to come back to: the finished inputs, their
// symbols and documents, the names and the arenas as they were when it was
// taken. Taking one copies the name table (about 1 MiB after a pair of
// natives files); rewinding costs about as much, whatever the input checked
// since. A mark belongs to its checker's run: BeginCheckRun and
// ReleaseCheckState make it useless, and it must not be rewound to after
// them.
class TCheckMark {
 public:
  TCheckMark();
  ~TCheckMark();
  TCheckMark(TCheckMark&& other) noexcept;
  TCheckMark& operator=(TCheckMark&& other) noexcept;
  TCheckMark(const TCheckMark&) = delete;
  TCheckMark& operator=(const TCheckMark&) = delete;

 private:
  friend class TChecker;
  struct TState;
  TState* State_ = nullptr;
};
