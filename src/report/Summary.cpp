#include "report/Summary.h"

#include <cinttypes>
#include <cstdio>

#include "documents/Output.h"

namespace {

std::string Decimal(std::uint64_t n) { return std::to_string(n); }

std::string Counted(std::uint64_t n, std::string_view one, std::string_view many) {
  std::string text = Decimal(n);
  text += n == 1 ? one : many;
  return text;
}

}  // namespace

std::string SuccessLine(std::uint64_t lines, std::string_view name) {
  char count[24];
  std::snprintf(count, sizeof count, "%8" PRIu64, lines);
  std::string line = "Parse successful: ";
  line += count;
  line += " lines: ";
  line += name;
  return line;
}

std::string FileSummaryLine(const TFileReport& file) {
  if (file.Errors() == 0) return SuccessLine(file.Lines, file.Name);
  std::string line(file.Name);
  line += " failed with ";
  line += Counted(file.Errors(), " error", " errors");
  return line;
}

std::string TotalLine(const TRunTotals& totals) {
  if (totals.Errors == 0) return SuccessLine(totals.Lines, "<total>");
  return "Parse failed: " + Counted(totals.Errors, " error total", " errors total");
}

std::string FailureLine(std::string_view name, const TCheckFailure& failure) {
  std::string line(name);
  line += ':';
  line += Decimal(failure.Line);
  line += ": ";
  line += failure.Kind;
  line += ": ";
  line += failure.Message;
  return line;
}

namespace {

void WriteDecimal(std::uint64_t n) {
  char digits[24];
  int length = std::snprintf(digits, sizeof digits, "%" PRIu64, n);
  WriteOut(std::string_view(digits, static_cast<std::size_t>(length)));
}

void WriteSuccessLine(std::uint64_t lines, std::string_view name) {
  char count[24];
  int length = std::snprintf(count, sizeof count, "%8" PRIu64, lines);
  WriteOut("Parse successful: ");
  WriteOut(std::string_view(count, static_cast<std::size_t>(length)));
  WriteOut(" lines: ");
  WriteOut(name);
  WriteOut("\n");
}

}  // namespace

void WriteFileSummaryLine(const TFileReport& file) {
  if (file.Errors() == 0) return WriteSuccessLine(file.Lines, file.Name);
  WriteOut(file.Name);
  WriteOut(" failed with ");
  WriteDecimal(file.Errors());
  WriteOut(file.Errors() == 1 ? " error\n" : " errors\n");
}

void WriteTotalLine(const TRunTotals& totals) {
  if (totals.Errors == 0) return WriteSuccessLine(totals.Lines, "<total>");
  WriteOut("Parse failed: ");
  WriteDecimal(totals.Errors);
  WriteOut(totals.Errors == 1 ? " error total\n" : " errors total\n");
}

void WriteFailureLine(std::string_view name, const TCheckFailure& failure) {
  WriteOut(name);
  WriteOut(":");
  WriteDecimal(failure.Line);
  WriteOut(": ");
  WriteOut(failure.Kind);
  WriteOut(": ");
  WriteOut(failure.Message);
  WriteOut("\n");
}
