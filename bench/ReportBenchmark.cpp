// Measures the report writers on a script full of faults: one run of the
// checker through CheckInputs per iteration, with standard output sent to
// /dev/null while the benchmarks run.
//
//   BM_Report/none    the check alone: a sink that writes nothing
//   BM_Report/text    the default report, which computes no positions
//   BM_Report/gcc ... the other formats, which compute every diagnostic's
//                     start and end positions
//
// The difference between text and none is the cost of the text report; the
// difference between gcc and text, the cost of positions (and of a longer line).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "documents/Output.h"
#include "check/Check.h"
#include "report/Writers.h"

namespace {

// About 2 million diagnostics on 1 million lines: an undeclared function
// and a malformed hex number on every line.
std::string FaultyScript() {
  std::string text = "function f takes nothing returns nothing\n";
  for (int i = 0; i < 1'000'000; ++i) text += "    call y($)\n";
  return text + "endfunction\n";
}

const std::string Script = FaultyScript();

class TNoOutput : public TCheckSink {
 public:
  void ReportFile(const TFileReport& file) override { benchmark::DoNotOptimize(file.Diagnostics); }
  void FinishFile(const TFileReport&) override {}
  void FinishRun(const TRunTotals&) override {}
};

// Standard output goes to /dev/null while it lives.
class TSilencedOutput {
 public:
  TSilencedOutput() {
    std::fflush(stdout);
    Saved_ = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~TSilencedOutput() {
    std::fflush(stdout);
    dup2(Saved_, 1);
    close(Saved_);
  }

 private:
  int Saved_;
};

void BM_Report(benchmark::State& state, std::unique_ptr<TCheckSink> (*makeSink)()) {
  const std::vector<TCheckInput> inputs = {{"faults.j", &Script}};
  TSilencedOutput silenced;
  ResetOut();
  for (auto _ : state) {
    std::unique_ptr<TCheckSink> sink = makeSink();
    benchmark::DoNotOptimize(CheckInputs(inputs, *sink));
  }
  ReleaseCheckState();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Script.size()));
}

BENCHMARK_CAPTURE(BM_Report, none, [] { return std::unique_ptr<TCheckSink>(new TNoOutput); })
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, text, []() -> std::unique_ptr<TCheckSink> { return NewReportWriter(TOutputFormat::Text); })
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, gcc, []() -> std::unique_ptr<TCheckSink> { return NewReportWriter(TOutputFormat::Gcc); })
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, github, []() -> std::unique_ptr<TCheckSink> { return NewReportWriter(TOutputFormat::Github); })
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, json, []() -> std::unique_ptr<TCheckSink> { return NewReportWriter(TOutputFormat::Json); })
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, sarif, []() -> std::unique_ptr<TCheckSink> { return NewReportWriter(TOutputFormat::Sarif); })
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
