// Complexity of the check on hostile inputs: every benchmark runs the whole
// check entry point (CheckInputs) on a generated text of 1 to 32 MB and
// builds every diagnostic's message, as the report would. The throughput
// (bytes per second) must stay flat from 1 MB to 32 MB: time per MB that
// grows with the size is a quadratic path.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "HostileInputs.h"
#include "documents/Documents.h"
#include "documents/Rules.h"
#include "check/Checker.h"

namespace {

// Builds every message and throws it away.
class TMessageSink : public TCheckSink {
 public:
  void ReportFile(const TFileReport& file) override {
    if (!file.Document) return;
    for (const TParseError* error = file.Document->FirstError; error; error = error->Next)
      Bytes += ErrorMessage(*error).size();
  }
  void FinishFile(const TFileReport&) override {}
  void FinishRun(const TRunTotals& totals) override { Errors = totals.Errors; }

  std::size_t Bytes = 0;
  std::uint64_t Errors = 0;
};

// With `warnings`, every opt-in warning is on.
template <std::string (*Generate)(std::size_t), bool Warnings = false>
void BM_Hostile(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  const std::string text = Generate(bytes);
  const std::vector<TCheckInput> inputs{{"hostile.j", &text}};
  TMessageSink sink;
  TChecker checker;
  TRuleSettings rules;
  std::string unknown;
  if (Warnings) ApplyRuleList(rules, TRuleAction::Select, "warnings", unknown);
  for (auto _ : state) {
    checker.CheckInputs(inputs, sink, rules);
    checker.ReleaseCheckState();
    benchmark::DoNotOptimize(sink.Bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["diagnostics"] = static_cast<double>(sink.Errors);
}

// Suggestions after natives: a distinct undeclared name on every line, each
// near one of the natives' names.
void BM_NearNames(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  const std::string natives = SuggestionNativesText();
  const std::string text = NearNamesText(bytes);
  const std::vector<TCheckInput> inputs{{"natives.j", &natives}, {"hostile.j", &text}};
  TMessageSink sink;
  TChecker checker;
  for (auto _ : state) {
    checker.CheckInputs(inputs, sink);
    checker.ReleaseCheckState();
    benchmark::DoNotOptimize(sink.Bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["diagnostics"] = static_cast<double>(sink.Errors);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(2)->Range(1, 32)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Hostile<ManyDiagnosticsText>)->Name("ManyDiagnostics")->Apply(Sizes);
BENCHMARK(BM_Hostile<DollarsText>)->Name("Dollars")->Apply(Sizes);
BENCHMARK(BM_Hostile<HugeIdentifierText>)->Name("HugeIdentifier")->Apply(Sizes);
BENCHMARK(BM_Hostile<HugeCommentText>)->Name("HugeComment")->Apply(Sizes);
BENCHMARK(BM_Hostile<HugeStringText>)->Name("HugeString")->Apply(Sizes);
BENCHMARK(BM_Hostile<LineBreaksText>)->Name("LineBreaks")->Apply(Sizes);
BENCHMARK(BM_Hostile<DeepLocalBranchesText, true>)->Name("DeepLocalBranches")->Apply(Sizes);
BENCHMARK(BM_Hostile<LeakingLocalsText, true>)->Name("LeakingLocals")->Apply(Sizes);
BENCHMARK(BM_Hostile<LongLocalFunctionText, true>)->Name("LongLocalFunction")->Apply(Sizes);
BENCHMARK(BM_Hostile<FileSuppressionsText>)->Name("FileSuppressions")->Apply(Sizes);
BENCHMARK(BM_NearNames)->Name("NearNames")->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
