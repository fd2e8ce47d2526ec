// Measures the checker in process on a generated natives file and script.
//
// At start-up a script of VORLANE_BENCH_BYTES bytes (default 20 MB; K, M and G
// suffixes are accepted) is generated into a temporary directory and read
// back. Before the benchmarks run, the pair is checked once and every
// diagnostic is reported on standard error: the generated input is meant to
// check clean, so any line there points at the generator or the checker.
//
//   BM_Check     start-up of the symbol tables, scan and parse of natives and
//                script, release: the whole per-run work of the checker.
//   BM_CheckWithRules/1  the same in the game profile; /2 with every rule on.
//   BM_ScanOnly/L NextToken from the first token of the script to its end, at
//                scan level L (0 scalar, 1 SSE2, 2 AVX2).
//   BM_Attack    inputs built to be slow (AttackGenerator.h), 1 to 32 MB each.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "AttackGenerator.h"
#include "ScriptGenerator.h"
#include "check/Checker.h"
#include "documents/Documents.h"
#include "documents/Rules.h"
#include "parser/Statements.h"
#include "scanner/ByteRuns.h"
#include "scanner/Scanner.h"
#include "types/Arena.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"

namespace {

struct TInput {
  std::string Natives;
  std::string Script;
  std::size_t ScriptLines = 0;
};

TInput Input;

constexpr std::size_t DefaultBytes = 20u << 20;

std::size_t InputBytes() {
  const char* text = std::getenv("VORLANE_BENCH_BYTES");
  if (!text || !*text) return DefaultBytes;
  const char* end = text + std::strlen(text);
  std::uint64_t value = 0;
  auto result = std::from_chars(text, end, value);
  if (result.ec != std::errc() || result.ptr == text) return DefaultBytes;
  if (result.ptr != end) {
    switch (*result.ptr) {
      case 'k': case 'K': value <<= 10; break;
      case 'm': case 'M': value <<= 20; break;
      case 'g': case 'G': value <<= 30; break;
      default: return DefaultBytes;
    }
  }
  return static_cast<std::size_t>(value);
}

bool ReadFile(const std::filesystem::path& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// The benchmarks' checker.
TChecker Checker;

void StartRun() { Checker.BeginCheckRun(); }

// Releases every document of the run, then the symbol tables.
void EndRun() { Checker.ReleaseCheckState(); }

// Checks one text as the next document of the run, as the driver does for a
// file; its declarations stay visible to the documents after it.
TDocumentInfo* CheckDocument(const std::string& text, const char* name) {
  TScope* scope = Checker.NewDocumentScope();
  TDocumentInfo* document = Checker.OpenDocument(text.c_str());
  scope->Document = document;
  document->Name = name;
  Checker.ParseDocument(*scope);
  Checker.TopScopes.push_back(scope);
  return document;
}

std::size_t CountErrors(const TDocumentInfo& document) {
  std::size_t count = 0;
  for (const TParseError* error = document.FirstError; error; error = error->Next) ++count;
  return count;
}

// Checks the input once and prints its diagnostics (at most a screenful).
void ReportDiagnostics() {
  StartRun();
  std::size_t shown = 0;
  std::size_t total = 0;
  for (TDocumentInfo* document : {CheckDocument(Input.Natives, "natives.j"), CheckDocument(Input.Script, "script.j")}) {
    for (const TParseError* error = document->FirstError; error; error = error->Next, ++total)
      if (shown++ < 20)
        std::fprintf(stderr, "%s:%u: %s\n", document->Name.c_str(), error->Line + 1, ErrorMessage(*error).c_str());
  }
  std::fprintf(stderr, "diagnostics on the generated input: %zu%s\n", total,
               total ? " (the generated input should check clean)" : "");
  EndRun();
}

void BM_Check(benchmark::State& state) {
  std::size_t diagnostics = 0;
  std::size_t arena = 0;
  for (auto _ : state) {
    StartRun();
    diagnostics = CountErrors(*CheckDocument(Input.Natives, "natives.j"));
    diagnostics += CountErrors(*CheckDocument(Input.Script, "script.j"));
    arena = Checker.SymbolArena.Reserved() + Checker.LocalArena.Reserved();
    EndRun();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Input.Natives.size() + Input.Script.size()));
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
  state.counters["arena_MiB"] = static_cast<double>(arena) / (1 << 20);
  state.counters["lines"] = static_cast<double>(Input.ScriptLines);
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->UseRealTime();

// BM_Check under other rules: the game profile (argument 1), the game
// profile with every rule on, opt-in warnings included (argument 2), and the
// game profile with the recommended warnings (argument 3). The default rules
// are BM_Check itself.
void BM_CheckWithRules(benchmark::State& state) {
  TRuleSettings rules;
  rules.Profile = TProfile::Game;
  std::string unused;
  if (state.range(0) == 2) ApplyRuleList(rules, TRuleAction::Select, "all", unused);
  if (state.range(0) == 3) ApplyRuleList(rules, TRuleAction::Select, "recommended", unused);
  Checker.UseRuleSettings(rules);
  BM_Check(state);
  Checker.UseRuleSettings(TRuleSettings{});
}
BENCHMARK(BM_CheckWithRules)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scanner alone over the script at a scan level (scanner/ByteRuns.h),
// with its buffer's end given as the check gives it.
void BM_ScanOnly(benchmark::State& state) {
  const std::string& text = Input.Script;
  const auto level = static_cast<TScanLevel>(state.range(0));
  if (!ScanLevelAvailable(level)) {
    state.SkipWithError("this processor does not run the level");
    return;
  }
  Checker.SetScanLevel(level);
  std::size_t tokens = 0;
  for (auto _ : state) {
    TDocumentInfo* document = Checker.OpenDocument(text.c_str(), text.c_str() + text.size() + 1);
    tokens = 1;
    while (Checker.CurrentToken.Kind != ttEnd) {
      Checker.NextToken();
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
    Checker.FreeDocument(document);
  }
  Checker.SetScanLevel(BestScanLevel());
  state.SetLabel(ScanLevelName(level));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["tokens"] = static_cast<double>(tokens);
}

BENCHMARK(BM_ScanOnly)->DenseRange(0, ScanLevelCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The attack inputs (see AttackGenerator.h), checked as a run of their
// files, at sizes from 1 to 32 MB: linear checking shows as the same
// bytes_per_second at every size.
void BM_Attack(benchmark::State& state) {
  auto kind = static_cast<TAttackKind>(state.range(0));
  std::vector<std::string> files = GenerateAttack(kind, static_cast<std::size_t>(state.range(1)) << 20);
  std::size_t bytes = 0;
  for (const std::string& file : files) bytes += file.size();
  std::size_t diagnostics = 0;
  for (auto _ : state) {
    StartRun();
    diagnostics = 0;
    for (const std::string& file : files) diagnostics += CountErrors(*CheckDocument(file, "attack.j"));
    EndRun();
  }
  state.SetLabel(AttackName(kind));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
}
BENCHMARK(BM_Attack)
    ->ArgsProduct({{akGlobals, akLocals, akParameters, akExtends, akFiles}, {1, 2, 4, 8, 16, 32}})
    ->ArgNames({"kind", "MB"})
    ->Unit(benchmark::kMillisecond);  // rates from CPU time: steadier on a shared machine

// Generates the input into a fresh temporary directory and reads it back.
bool PrepareInput() {
  std::size_t bytes = InputBytes();
  std::string pattern = (std::filesystem::temp_directory_path() / "vorlane-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return false;
  }
  std::filesystem::path directory(pattern);
  bool ok = WriteSources(GenerateSources(bytes, 1), directory.string()) &&
            ReadFile(directory / "natives.j", Input.Natives) && ReadFile(directory / "script.j", Input.Script);
  std::error_code error;
  std::filesystem::remove_all(directory, error);
  if (!ok) {
    std::fprintf(stderr, "cannot prepare the input in %s\n", directory.c_str());
    return false;
  }
  for (char c : Input.Script) Input.ScriptLines += c == '\n';
  std::fprintf(stderr, "input: natives %zu bytes, script %zu bytes, %zu lines\n", Input.Natives.size(),
               Input.Script.size(), Input.ScriptLines);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!PrepareInput()) return 1;
  ReportDiagnostics();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
