#include "report/Summary.h"

#include <cinttypes>

#include "documents/Output.h"
#include "documents/VisibleText.h"
#include "report/PutText.h"

namespace {

// Every line is put together from pieces handed to `put`, so that the same
// text is either collected into a string or written out directly; the text
// format writes it directly, which needs no memory, so that the report of an
// input that ran out of memory is still complete.

template <typename TPut>
void PutCounted(TPut&& put, std::uint64_t n, std::string_view one, std::string_view many) {
  PutDecimal(put, n);
  put(n == 1 ? one : many);
}

// Warnings are mentioned only when there are some, so that a run without
// any prints the lines it always has.
template <typename TPut>
void PutWarnings(TPut&& put, std::uint64_t warnings, std::string_view before) {
  if (warnings == 0) return;
  put(before);
  PutCounted(put, warnings, " warning", " warnings");
}

template <typename TPut>
void PutName(TPut&& put, std::string_view name, TNameForm form) {
  if (form == TNameForm::GithubPlain) return PutGithubPlainName(put, name);
  PutVisible(put, name);
}

// "Parse successful: %8u lines: NAME", or with warnings
// "Parse successful: %8u lines, N warnings: NAME" (the name stays last).
template <typename TPut>
void PutSuccess(TPut&& put, std::uint64_t lines, std::string_view name, std::uint64_t warnings = 0,
                TNameForm form = TNameForm::Visible) {
  put("Parse successful: ");
  PutDecimal(put, lines, "%8" PRIu64);
  put(" lines");
  PutWarnings(put, warnings, ", ");
  put(": ");
  PutName(put, name, form);
}

template <typename TPut>
void PutFileSummary(TPut&& put, const TFileReport& file, TNameForm form) {
  if (file.Errors() == 0) return PutSuccess(put, file.Lines, file.Name, file.Warnings, form);
  PutName(put, file.Name, form);
  put(" failed with ");
  PutCounted(put, file.Errors(), " error", " errors");
  PutWarnings(put, file.Warnings, " and ");
}

template <typename TPut>
void PutTotal(TPut&& put, const TRunTotals& totals) {
  if (totals.Errors == 0) return PutSuccess(put, totals.Lines, "<total>", totals.Warnings);
  put("Parse failed: ");
  PutCounted(put, totals.Errors, " error", " errors");
  PutWarnings(put, totals.Warnings, " and ");
  put(" total");
}

template <typename TPut>
void PutTargetTotal(TPut&& put, const TRunTotals& totals, std::string_view target) {
  if (totals.Errors == 0) {
    put("Parse successful: ");
    PutDecimal(put, totals.Lines, "%8" PRIu64);
    put(" lines");
    PutWarnings(put, totals.Warnings, ", ");
    put(": <target ");
    put(target);
    put(">");
    return;
  }
  put("Parse failed: ");
  PutCounted(put, totals.Errors, " error", " errors");
  PutWarnings(put, totals.Warnings, " and ");
  put(" on target ");
  put(target);
}

template <typename TPut>
void PutFailure(TPut&& put, std::string_view name, const TCheckFailure& failure) {
  PutVisible(put, name);
  put(":");
  PutDecimal(put, failure.Line);
  put(": ");
  put(failure.Kind);
  put(": ");
  PutVisible(put, failure.Message);
}

// Collects what a Put... function puts into a string.
template <typename TFill>
std::string Collect(TFill&& fill) {
  std::string line;
  fill([&line](std::string_view piece) { line += piece; });
  return line;
}

// Writes what a Put... function puts as one line of output.
template <typename TFill>
void WriteLine(TOutput& out, TFill&& fill) {
  fill(out);
  out.Write("\n");
}

}  // namespace

std::string SuccessLine(std::uint64_t lines, std::string_view name) {
  return Collect([&](auto&& put) { PutSuccess(put, lines, name); });
}

std::string FileSummaryLine(const TFileReport& file, TNameForm form) {
  return Collect([&](auto&& put) { PutFileSummary(put, file, form); });
}

std::string TotalLine(const TRunTotals& totals) {
  return Collect([&](auto&& put) { PutTotal(put, totals); });
}

std::string TargetTotalLine(const TRunTotals& totals, std::string_view target) {
  return Collect([&](auto&& put) { PutTargetTotal(put, totals, target); });
}

std::string FailureLine(std::string_view name, const TCheckFailure& failure) {
  return Collect([&](auto&& put) { PutFailure(put, name, failure); });
}

void WriteFileSummaryLine(TOutput& out, const TFileReport& file, TNameForm form) {
  WriteLine(out, [&](auto&& put) { PutFileSummary(put, file, form); });
}

void WriteTotalLine(TOutput& out, const TRunTotals& totals) {
  WriteLine(out, [&](auto&& put) { PutTotal(put, totals); });
}

void WriteTargetTotalLine(TOutput& out, const TRunTotals& totals, std::string_view target) {
  WriteLine(out, [&](auto&& put) { PutTargetTotal(put, totals, target); });
}

void WriteFailureLine(TOutput& out, std::string_view name, const TCheckFailure& failure) {
  WriteLine(out, [&](auto&& put) { PutFailure(put, name, failure); });
}
