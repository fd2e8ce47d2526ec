// Reading a map's data, on the real maps (an archive, and the same files
// saved as a map folder, extracted here with the project's own reader),
// against checking the map's script after the natives of its patch:
//
//   BM_MapInfo        what json and sarif read of each map: war3map.w3i
//   BM_MapFactsCheck  what checks of the script against the map need: the
//                     trigger strings defined, the object ids, the files
//   BM_MapFactsAll    what the editor reads: the same with the strings'
//                     texts and the objects' names
//   BM_CheckMap       the check of the map's script after the natives (the
//                     natives checked too), for scale
//   BM_CheckMapWithMapRules  the same with the map's checks on (--select
//                     map): what they add, side by side
//
// Counters: the facts kept (objects, strings, file names) and the bytes of
// the texts and names kept.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/MapFiles.h"
#include "archive/MapInputs.h"
#include "check/Check.h"
#include "check/Checker.h"
#include "mapdata/MapChecks.h"
#include "mapdata/MapFacts.h"

namespace {

namespace fs = std::filesystem;

struct TMapCase {
  std::string Label;
  std::string Map;  // an archive or a map folder
};

// The map's files written out as a folder, read with this reader.
std::string SaveAsFolder(const std::string& archive, const fs::path& folder) {
  int error = 0;
  std::unique_ptr<TMapFiles> map = OpenMapFiles(archive, error);
  if (!map) return {};
  fs::remove_all(folder);
  for (std::string name : map->ListedNames()) {
    std::string bytes;
    try {
      bytes = map->Read(name);
    } catch (const TArchiveError&) {
      continue;
    }
    for (char& c : name)
      if (c == '\\') c = '/';
    fs::create_directories((folder / name).parent_path());
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  return folder.string();
}

std::vector<TMapCase>& Cases() {
  static std::vector<TMapCase> cases = [] {
    std::vector<TMapCase> found;
    const fs::path dir = fs::temp_directory_path() / "vorlane-mapdata-bench";
    for (const char* name : {"ai-test.w3m", "example.w3x"}) {
      const fs::path map = fs::path(VORLANE_MAPS_DIR) / name;
      if (!fs::exists(map)) continue;
      found.push_back({name, map.string()});
      const std::string folder = SaveAsFolder(map.string(), dir / name);
      if (!folder.empty()) found.push_back({std::string(name) + " (folder)", folder});
    }
    return found;
  }();
  return cases;
}

void ReadFacts(benchmark::State& state, unsigned parts) {
  const TMapCase& map = Cases()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(map.Label);
  for (auto _ : state) {
    TMapData data(map.Map);
    benchmark::DoNotOptimize(data.Facts(parts).Notes.size());
  }
  TMapData data(map.Map);
  const TMapFacts& facts = data.Facts(parts);
  std::size_t objects = 0, strings = 0, files = 0, text = 0;
  if (facts.Objects) {
    objects = facts.Objects->All().size();
    for (const TMapObject& object : facts.Objects->All()) text += facts.Objects->Name(object.Id).size();
  }
  if (facts.Strings) {
    strings = facts.Strings->Count();
    for (std::uint32_t number : facts.Strings->Numbers()) text += facts.Strings->Text(number).value_or("").size();
  }
  if (facts.Files) files = facts.Files->Names().size();
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["strings"] = static_cast<double>(strings);
  state.counters["files"] = static_cast<double>(files);
  state.counters["textBytes"] = static_cast<double>(text);
}

void BM_MapInfo(benchmark::State& state) { ReadFacts(state, MapInfoPart); }
void BM_MapFactsCheck(benchmark::State& state) { ReadFacts(state, MapStringsPart | MapObjectsPart | MapFilesPart); }
void BM_MapFactsAll(benchmark::State& state) { ReadFacts(state, AllMapParts); }

class TSilentSink : public TCheckSink {
 public:
  void ReportFile(const TFileReport& file) override { benchmark::DoNotOptimize(file.Diagnostics); }
  void FinishFile(const TFileReport&) override {}
  void FinishRun(const TRunTotals&) override {}
};

void CheckMap(benchmark::State& state, bool mapRules) {
  const TMapCase& map = Cases()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(map.Label);
  const fs::path scripts = fs::path(VORLANE_MAPS_DIR) / "scripts";
  TRuleSettings rules;
  std::string error;
  if (mapRules) ApplyRuleList(rules, TRuleAction::Select, "map", error);
  TSilentSink sink;
  TChecker checker;
  for (auto _ : state) {
    // The map's data is read anew each time, as by a new command line.
    TExpandedInputs expanded = ExpandMapInputs(
        {(scripts / "reforged-common.j").string(), (scripts / "reforged-blizzard.j").string(), map.Map});
    TMapCheckRun checks;
    checks.Attach(expanded, rules);
    benchmark::DoNotOptimize(checker.CheckInputs(expanded.Inputs, sink, rules));
  }
  checker.ReleaseCheckState();
}

void BM_CheckMap(benchmark::State& state) { CheckMap(state, false); }
void BM_CheckMapWithMapRules(benchmark::State& state) { CheckMap(state, true); }

void MapArguments(benchmark::internal::Benchmark* benchmark) {
  for (std::size_t i = 0; i < Cases().size(); ++i) benchmark->Arg(static_cast<std::int64_t>(i));
}

BENCHMARK(BM_MapInfo)->Apply(MapArguments);
BENCHMARK(BM_MapFactsCheck)->Apply(MapArguments);
BENCHMARK(BM_MapFactsAll)->Apply(MapArguments);
BENCHMARK(BM_CheckMap)->Apply(MapArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckMapWithMapRules)->Apply(MapArguments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
