// libFuzzer target for the check entry point (CheckInputs), the path of the
// command line, the tests and the language server: the input is split into
// up to four texts at each "\n#####\n", checked in order as in-memory inputs,
// with one more input that names a file that does not exist. The first byte
// chooses where that file stands among the inputs and how many bytes the
// report may take before writing it fails, so that failures of reading and
// of output meet every state the texts can put the checker in; two more of
// its bits choose the profile and whether every rule is on.
//
// The report is built as the text format builds it, with every diagnostic's
// position computed, into a buffer that fails ("EOutputError") once full.
// Failures are legitimate outcomes; anything else is for the sanitizers.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "documents/Documents.h"
#include "documents/Failure.h"
#include "documents/Positions.h"
#include "documents/Rules.h"
#include "check/Checker.h"
#include "report/Summary.h"

namespace {

constexpr std::string_view Separator = "\n#####\n";
constexpr std::size_t MaxTexts = 4;

// The report in memory, failing like a full disk once it holds Limit bytes.
class TBufferSink : public TCheckSink {
 public:
  explicit TBufferSink(std::size_t limit) : Limit_(limit) {}

  void ReportFile(const TFileReport& file) override {
    if (file.Failure) return Put(FailureLine(file.Name, *file.Failure));
    for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
      TTextRange range = DiagnosticRange(*error, file.Text.data());
      if (range.EndOffset > file.Text.size()) __builtin_trap();  // a diagnostic outside its text
      Put(std::string(file.Name) + ":" + std::to_string(range.Start.Line) + ": " + ErrorMessage(*error));
      if (file.Written) ++*file.Written;
    }
  }
  void FinishFile(const TFileReport& file) override { Put(FileSummaryLine(file)); }
  void FinishRun(const TRunTotals& totals) override { Put(TotalLine(totals)); }

 private:
  void Put(const std::string& line) {
    if (Out_.size() + line.size() + 1 > Limit_) Fail("EOutputError", "Cannot write to standard output. No space left on device");
    Out_ += line;
    Out_ += '\n';
  }

  std::size_t Limit_;
  std::string Out_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<std::string> texts;
  while (texts.size() + 1 < MaxTexts) {
    std::size_t at = rest.find(Separator);
    if (at == std::string_view::npos) break;
    texts.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + Separator.size());
  }
  texts.emplace_back(rest);

  std::vector<TCheckInput> inputs;
  for (std::size_t i = 0; i < texts.size(); ++i) inputs.push_back({"input" + std::to_string(i) + ".j", &texts[i]});
  const std::size_t missingAt = (choice & 3) % (inputs.size() + 1);
  inputs.insert(inputs.begin() + static_cast<std::ptrdiff_t>(missingAt),
                {"/nonexistent-vorlane-fuzz/missing.j", nullptr});
  // Low limits fail early in the report; the largest never fails.
  const std::size_t limits[] = {0, 40, 200, 1000, 5000, 20000, 100000, SIZE_MAX};
  TBufferSink sink(limits[(choice >> 2) & 7]);
  // The next two bits choose the rules: the game profile, and every rule on
  // (opt-in warnings and reports of suppression comments included).
  TRuleSettings rules;
  if (choice & 0x20) rules.Profile = TProfile::Game;
  std::string unused;
  if (choice & 0x40) ApplyRuleList(rules, TRuleAction::Select, "all", unused);

  TChecker checker;
  try {
    checker.CheckInputs(inputs, sink, rules);
  } catch (const TFailure&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
