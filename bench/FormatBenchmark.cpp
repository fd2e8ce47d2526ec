// Formatting beside checking, on the real map script of ../shared/maps
// (skipped without it): BM_CheckDota checks dota.j after its natives (the
// natives checked once, the run rewound to them after each check, as a
// project run does), BM_FormatDota formats the same text in memory, as
// `vorlane format` does once it has read the file (every part: the scan,
// the blocks, the columns, writing the text and scanning it again to
// compare its tokens). The formatter is meant to take at most 1.5 times
// the check. BM_ScanDota only reads the tokens through the token stream,
// the part of both that no layout can spare. BM_FormatGenerated formats
// generated scripts of growing size, for its complexity (the argument:
// KiB).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ScriptGenerator.h"
#include "check/Check.h"
#include "check/Checker.h"
#include "format/Formatter.h"
#include "scanner/TokenStream.h"

namespace {

namespace fs = std::filesystem;

const fs::path Scripts = fs::path(VORLANE_MAPS_DIR) / "scripts";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class TSilentSink : public TCheckSink {
 public:
  void ReportFile(const TFileReport& file) override { benchmark::DoNotOptimize(file.Diagnostics); }
  void FinishFile(const TFileReport&) override {}
  void FinishRun(const TRunTotals&) override {}
};

bool HaveMap(benchmark::State& state) {
  if (fs::exists(Scripts / "dota.j")) return true;
  state.SkipWithError("no ../shared/maps/scripts/dota.j beside the source tree");
  return false;
}

void BM_CheckDota(benchmark::State& state) {
  if (!HaveMap(state)) return;
  const std::string common = ReadFile(Scripts / "common.j"), blizzard = ReadFile(Scripts / "Blizzard.j");
  const std::string script = ReadFile(Scripts / "dota.j");
  TSilentSink sink;
  TChecker checker;
  checker.BeginCheckRun();
  checker.CheckNextInput({"common.j", &common}, sink);
  checker.CheckNextInput({"Blizzard.j", &blizzard}, sink);
  const TCheckMark mark = checker.MarkCheckState();
  for (auto _ : state) {
    benchmark::DoNotOptimize(checker.CheckNextInput({"dota.j", &script}, sink));
    checker.RewindCheckState(mark);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}

void BM_FormatDota(benchmark::State& state) {
  if (!HaveMap(state)) return;
  const std::string script = ReadFile(Scripts / "dota.j");
  TFormatter formatter;
  for (auto _ : state) {
    TFormatResult result = formatter.Format(script, {});
    benchmark::DoNotOptimize(result.Text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}

void BM_ScanDota(benchmark::State& state) {
  if (!HaveMap(state)) return;
  const std::string script = ReadFile(Scripts / "dota.j");
  for (auto _ : state) {
    TTokenStream stream(script);
    std::size_t count = 0;
    while (stream.Next().Kind != ttEnd) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}

void BM_FormatGenerated(benchmark::State& state) {
  const std::string script = GenerateSources(static_cast<std::size_t>(state.range(0)) << 10, 1).Script;
  TFormatter formatter;
  for (auto _ : state) {
    TFormatResult result = formatter.Format(script, {});
    if (!result.Formatted) state.SkipWithError("the generated script was not formatted");
    benchmark::DoNotOptimize(result.Text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
  state.SetComplexityN(static_cast<std::int64_t>(script.size()));
}

}  // namespace

BENCHMARK(BM_CheckDota)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatDota)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDota)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatGenerated)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
