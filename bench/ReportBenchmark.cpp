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

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "documents/Output.h"
#include "check/Checker.h"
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

// The writers' output: a stream to /dev/null, as the program's standard
// output would be.
class TNullOutput {
 public:
  TNullOutput() : File_(std::fopen("/dev/null", "wb")), Out_(File_) {}
  ~TNullOutput() { std::fclose(File_); }
  TOutput& Out() { return Out_; }

 private:
  std::FILE* File_;
  TOutput Out_;
};

void BM_Report(benchmark::State& state, std::unique_ptr<TCheckSink> (*makeSink)(TOutput&)) {
  const std::vector<TCheckInput> inputs = {{"faults.j", &Script}};
  TNullOutput null;
  TChecker checker;
  for (auto _ : state) {
    std::unique_ptr<TCheckSink> sink = makeSink(null.Out());
    benchmark::DoNotOptimize(checker.CheckInputs(inputs, *sink));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Script.size()));
}

BENCHMARK_CAPTURE(BM_Report, none, [](TOutput&) { return std::unique_ptr<TCheckSink>(new TNoOutput); })
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, text, [](TOutput& out) -> std::unique_ptr<TCheckSink> {
  return NewReportWriter(TOutputFormat::Text, out);
})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, gcc, [](TOutput& out) -> std::unique_ptr<TCheckSink> {
  return NewReportWriter(TOutputFormat::Gcc, out);
})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, github, [](TOutput& out) -> std::unique_ptr<TCheckSink> {
  return NewReportWriter(TOutputFormat::Github, out);
})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, json, [](TOutput& out) -> std::unique_ptr<TCheckSink> {
  return NewReportWriter(TOutputFormat::Json, out);
})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Report, sarif, [](TOutput& out) -> std::unique_ptr<TCheckSink> {
  return NewReportWriter(TOutputFormat::Sarif, out);
})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
