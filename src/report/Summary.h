// The summary lines that close every file's report and the run, shared by
// the formats that write lines of text (text, gcc, github). A file name is
// shown with its control bytes in their visible form (documents/VisibleText.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "check/Check.h"
#include "documents/Language.h"
#include "documents/Output.h"

// How a file name is written into a summary line.
enum class TNameForm : std::uint8_t {
  Visible,      // control bytes by name ("<LF>"): text and gcc
  GithubPlain,  // as Visible, and kept from reading as a workflow command: github
};

// The lines are in the language given (in English: the forms below).

// "Parse successful: %8u lines: NAME", with the count never cut.
std::string SuccessLine(std::uint64_t lines, std::string_view name, const TLanguage& language = English());
// The file's summary line: the success form, or "NAME failed with N error(s)".
std::string FileSummaryLine(const TFileReport& file, TNameForm form = TNameForm::Visible,
                            const TLanguage& language = English());
// The total line: the success form for "<total>", or "Parse failed: N error(s) total".
std::string TotalLine(const TRunTotals& totals, const TLanguage& language = English());
// A target's total line, after the run's in a run with targets: the total
// line of that target's reports, "Parse successful: %8u lines: <target NAME>"
// or "Parse failed: N error(s) on target NAME".
std::string TargetTotalLine(const TRunTotals& totals, std::string_view target, const TLanguage& language = English());
// A failure as the text format prints it: "NAME:LINE: KIND: MESSAGE".
std::string FailureLine(std::string_view name, const TCheckFailure& failure, const TLanguage& language = English());

// The same lines written straight to the output, without allocating, so that
// running out of memory can never cut a report short between its lines.
void WriteFileSummaryLine(TOutput& out, const TFileReport& file, TNameForm form = TNameForm::Visible,
                          const TLanguage& language = English());
void WriteTotalLine(TOutput& out, const TRunTotals& totals, const TLanguage& language = English());
void WriteTargetTotalLine(TOutput& out, const TRunTotals& totals, std::string_view target,
                          const TLanguage& language = English());
void WriteFailureLine(TOutput& out, std::string_view name, const TCheckFailure& failure,
                      const TLanguage& language = English());

// A failure's message in the language, piece by piece, without allocating.
template <typename TPut>
void PutFailureMessage(TPut&& put, const TLanguage& language, const TCheckFailure& failure) {
  PutText(put, language.Text(failure.Text), failure.Slots);
}
