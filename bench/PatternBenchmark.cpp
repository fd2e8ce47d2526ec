// The project's path patterns on the worst patterns a project file may hold:
// "**/" repeated up to the longest pattern allowed, against a path of eight
// segments that it does not match. The bytes per second must not fall from
// 64 bytes to the limit: a matcher whose cost grows faster than the pattern
// is quadratic (the one before took the pattern's segments times the path's
// for every match).
#include <benchmark/benchmark.h>

#include <string>

#include "project/Glob.h"

namespace {

void BM_PatternAgainstDeepPath(benchmark::State& state) {
  std::string pattern;
  while (pattern.size() + 5 <= static_cast<std::size_t>(state.range(0))) pattern += "**/a/";
  pattern += "z";
  const std::string path = "a/a/a/a/a/a/a/y.j";
  for (auto _ : state) benchmark::DoNotOptimize(GlobMatches(pattern, path));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pattern.size()));
}

BENCHMARK(BM_PatternAgainstDeepPath)->RangeMultiplier(2)->Range(64, MaxGlobPatternSize);

}  // namespace

BENCHMARK_MAIN();
