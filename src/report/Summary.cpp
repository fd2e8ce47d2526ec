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

// A count in the words of the language: `one` or `many` with `{count}`.
template <typename TPut>
void PutCounted(TPut&& put, std::uint64_t n, std::string_view one, std::string_view many) {
  PutTemplate(put, n == 1 ? one : many, [&](std::string_view, auto&& into) { PutDecimal(into, n); });
}

// Warnings are mentioned only when there are some, so that a run without
// any prints the lines it always has.
template <typename TPut>
void PutWarnings(TPut&& put, const TLanguage& language, std::uint64_t warnings, TText one, TText many) {
  if (warnings == 0) return;
  PutCounted(put, warnings, language.Text(one), language.Text(many));
}

template <typename TPut>
void PutName(TPut&& put, std::string_view name, TNameForm form) {
  if (form == TNameForm::GithubPlain) return PutGithubPlainName(put, name);
  PutVisible(put, name);
}

// "Parse successful: %8u lines: NAME", or with warnings
// "Parse successful: %8u lines, N warnings: NAME" (the name stays last in
// English).
template <typename TPut>
void PutSuccess(TPut&& put, const TLanguage& language, std::uint64_t lines, std::string_view name,
                std::uint64_t warnings = 0, TNameForm form = TNameForm::Visible) {
  PutTemplate(put, language.Text(txSuccess), [&](std::string_view slot, auto&& into) {
    if (slot == "lines") return PutDecimal(into, lines, "%8" PRIu64);
    if (slot == "warnings") return PutWarnings(into, language, warnings, txSuccessWarningsOne, txSuccessWarningsMany);
    if (slot == "name") PutName(into, name, form);
  });
}

// "NAME failed with N errors", and " and N warnings" when there are some.
template <typename TPut>
void PutFailedWith(TPut&& put, const TLanguage& language, TText text, std::string_view name, std::uint64_t errors,
                   std::uint64_t warnings, TNameForm form) {
  PutTemplate(put, language.Text(text), [&](std::string_view slot, auto&& into) {
    if (slot == "errors") return PutCounted(into, errors, language.Text(txErrorsOne), language.Text(txErrorsMany));
    if (slot == "warnings") return PutWarnings(into, language, warnings, txAndWarningsOne, txAndWarningsMany);
    if (slot == "name") PutName(into, name, form);
  });
}

template <typename TPut>
void PutFileSummary(TPut&& put, const TLanguage& language, const TFileReport& file, TNameForm form) {
  if (file.Errors() == 0) return PutSuccess(put, language, file.Lines, file.Name, file.Warnings, form);
  PutFailedWith(put, language, txFileFailed, file.Name, file.Errors(), file.Warnings, form);
}

template <typename TPut>
void PutTotal(TPut&& put, const TLanguage& language, const TRunTotals& totals) {
  if (totals.Errors == 0) return PutSuccess(put, language, totals.Lines, language.Text(txTotalName), totals.Warnings);
  PutFailedWith(put, language, txTotalFailed, {}, totals.Errors, totals.Warnings, TNameForm::Visible);
}

template <typename TPut>
// A target's total line: the total line's forms with the target's name,
// "<target NAME>" and "... on target NAME".
void PutTargetTotal(TPut&& put, const TLanguage& language, const TRunTotals& totals, std::string_view target) {
  if (totals.Errors == 0) {
    PutTemplate(put, language.Text(txSuccess), [&](std::string_view slot, auto&& into) {
      if (slot == "lines") return PutDecimal(into, totals.Lines, "%8" PRIu64);
      if (slot == "warnings")
        return PutWarnings(into, language, totals.Warnings, txSuccessWarningsOne, txSuccessWarningsMany);
      if (slot == "name") PutText(into, language.Text(txTargetName), std::initializer_list<TSlotValue>{{"name", target}});
    });
    return;
  }
  PutFailedWith(put, language, txTargetFailed, target, totals.Errors, totals.Warnings, TNameForm::Visible);
}

template <typename TPut>
void PutFailure(TPut&& put, const TLanguage& language, std::string_view name, const TCheckFailure& failure) {
  PutVisible(put, name);
  put(":");
  PutDecimal(put, failure.Line);
  put(": ");
  put(failure.Kind);
  put(": ");
  PutFailureMessage([&put](std::string_view piece) { PutVisible(put, piece); }, language, failure);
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

std::string SuccessLine(std::uint64_t lines, std::string_view name, const TLanguage& language) {
  return Collect([&](auto&& put) { PutSuccess(put, language, lines, name); });
}

std::string FileSummaryLine(const TFileReport& file, TNameForm form, const TLanguage& language) {
  return Collect([&](auto&& put) { PutFileSummary(put, language, file, form); });
}

std::string TotalLine(const TRunTotals& totals, const TLanguage& language) {
  return Collect([&](auto&& put) { PutTotal(put, language, totals); });
}

std::string TargetTotalLine(const TRunTotals& totals, std::string_view target, const TLanguage& language) {
  return Collect([&](auto&& put) { PutTargetTotal(put, language, totals, target); });
}

std::string FailureLine(std::string_view name, const TCheckFailure& failure, const TLanguage& language) {
  return Collect([&](auto&& put) { PutFailure(put, language, name, failure); });
}

void WriteFileSummaryLine(TOutput& out, const TFileReport& file, TNameForm form, const TLanguage& language) {
  WriteLine(out, [&](auto&& put) { PutFileSummary(put, language, file, form); });
}

void WriteTotalLine(TOutput& out, const TRunTotals& totals, const TLanguage& language) {
  WriteLine(out, [&](auto&& put) { PutTotal(put, language, totals); });
}

void WriteTargetTotalLine(TOutput& out, const TRunTotals& totals, std::string_view target, const TLanguage& language) {
  WriteLine(out, [&](auto&& put) { PutTargetTotal(put, language, totals, target); });
}

void WriteFailureLine(TOutput& out, std::string_view name, const TCheckFailure& failure, const TLanguage& language) {
  WriteLine(out, [&](auto&& put) { PutFailure(put, language, name, failure); });
}
