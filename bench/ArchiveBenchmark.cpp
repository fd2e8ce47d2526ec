// Reading a map's script: this reader (open the map, find the header, read
// the tables, read and decompress the script) against StormLib's extraction
// of the same file, and against reading the extracted script from disk (the
// floor), on the real maps and on a generated 2 MB map. Bytes per second are
// the script's bytes.
#include <benchmark/benchmark.h>

#include <StormLib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/MapInputs.h"
#include "check/SourceFile.h"

namespace {

namespace fs = std::filesystem;

struct TMapCase {
  std::string Label;
  std::string Map;        // the archive
  std::string Extracted;  // its war3map.j on disk
  std::size_t ScriptBytes = 0;
};

std::string StormLibExtract(const std::string& map) {
  HANDLE archive = nullptr, file = nullptr;
  std::string bytes;
  if (!SFileOpenArchive(map.c_str(), 0, STREAM_FLAG_READ_ONLY, &archive)) return bytes;
  if (SFileOpenFileEx(archive, "war3map.j", SFILE_OPEN_FROM_MPQ, &file)) {
    bytes.resize(SFileGetFileSize(file, nullptr));
    DWORD read = 0;
    if (!bytes.empty() && !SFileReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) bytes.clear();
    SFileCloseFile(file);
  }
  SFileCloseArchive(archive);
  return bytes;
}

// A 2 MB map: a 1.2 MB script (zlib, in 4 KiB sectors, encrypted with the
// adjusted key, as the game's editor and protectors leave it) and 800 KB of
// other files that compress poorly, as a map's models and textures do.
std::string MakeLargeMap(const fs::path& dir) {
  const std::string path = (dir / "generated.w3x").string();
  std::string script;
  for (int i = 0; script.size() < 1200000; ++i)
    script += "function Trigger" + std::to_string(i) + " takes nothing returns nothing\n    call DisplayTextToPlayer(GetLocalPlayer(), 0, 0, \"line " +
              std::to_string(i * 7919 % 100000) + "\")\nendfunction\n";
  std::remove(path.c_str());
  HANDLE archive = nullptr;
  if (!SFileCreateArchive(path.c_str(), MPQ_CREATE_ARCHIVE_V1 | MPQ_CREATE_LISTFILE, 64, &archive)) return {};
  auto add = [&](const char* name, const std::string& bytes, DWORD flags) {
    HANDLE file = nullptr;
    if (SFileCreateFile(archive, name, 0, static_cast<DWORD>(bytes.size()), 0, flags, &file)) {
      SFileWriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), MPQ_COMPRESSION_ZLIB);
      SFileFinishFile(file);
    }
  };
  add("war3map.j", script, MPQ_FILE_COMPRESS | MPQ_FILE_ENCRYPTED | MPQ_FILE_FIX_KEY);
  std::mt19937 random(1);
  for (int i = 0; i < 8; ++i) {
    std::string blob(100000, '\0');
    for (char& c : blob) c = static_cast<char>(random());
    add(("war3mapImported\\model" + std::to_string(i) + ".mdx").c_str(), blob, MPQ_FILE_COMPRESS);
  }
  SFileCloseArchive(archive);
  return path;
}

std::vector<TMapCase>& Cases() {
  static std::vector<TMapCase> cases = [] {
    std::vector<TMapCase> found;
    const fs::path dir = fs::temp_directory_path() / "vorlane-archive-bench";
    fs::create_directories(dir);
    std::vector<std::pair<std::string, std::string>> maps;
    for (const char* name : {"ai-test.w3m", "example.w3x"}) {
      if (fs::exists(fs::path(VORLANE_MAPS_DIR) / name))
        maps.push_back({name, (fs::path(VORLANE_MAPS_DIR) / name).string()});
      else
        std::fprintf(stderr, "%s left out: not in %s (looked in ../shared/maps beside the source tree; "
                     "-DVORLANE_MAPS_DIR=DIR names another folder)\n", name, VORLANE_MAPS_DIR);
    }
    if (std::string generated = MakeLargeMap(dir); !generated.empty()) maps.push_back({"generated-2MB", generated});
    for (const auto& [label, map] : maps) {
      const std::string script = StormLibExtract(map);
      if (script.empty()) continue;
      const std::string extracted = (dir / (label + ".j")).string();
      std::ofstream(extracted, std::ios::binary) << script;
      found.push_back({label, map, extracted, script.size()});
    }
    return found;
  }();
  return cases;
}

void BM_ReadScriptFromMap(benchmark::State& state) {
  const TMapCase& map = Cases()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(map.Label);
  const TMapMemberSource source(map.Map, "war3map.j");
  for (auto _ : state) benchmark::DoNotOptimize(source.Text());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * map.ScriptBytes));
}

void BM_StormLibExtraction(benchmark::State& state) {
  const TMapCase& map = Cases()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(map.Label);
  for (auto _ : state) benchmark::DoNotOptimize(StormLibExtract(map.Map));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * map.ScriptBytes));
}

void BM_ReadExtractedScript(benchmark::State& state) {
  const TMapCase& map = Cases()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(map.Label);
  for (auto _ : state) benchmark::DoNotOptimize(ReadSourceFile(map.Extracted.c_str()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * map.ScriptBytes));
}

// What looking for maps costs a command line of plain scripts: one stat,
// one open and one read of 512 bytes per file (per file, on 100 small files).
void BM_LookForMapsAmongScripts(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "vorlane-archive-bench" / "scripts";
  fs::create_directories(dir);
  std::vector<std::string> files;
  for (int i = 0; i < 100; ++i) {
    files.push_back((dir / ("script" + std::to_string(i) + ".j")).string());
    std::ofstream(files.back(), std::ios::binary) << "globals\n    integer g" << i << " = " << i << "\nendglobals\n";
  }
  for (auto _ : state) benchmark::DoNotOptimize(ExpandMapInputs(files));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}
BENCHMARK(BM_LookForMapsAmongScripts);

void MapArguments(benchmark::internal::Benchmark* benchmark) {
  for (std::size_t i = 0; i < Cases().size(); ++i) benchmark->Arg(static_cast<std::int64_t>(i));
}

BENCHMARK(BM_ReadScriptFromMap)->Apply(MapArguments);
BENCHMARK(BM_StormLibExtraction)->Apply(MapArguments);
BENCHMARK(BM_ReadExtractedScript)->Apply(MapArguments);

}  // namespace

BENCHMARK_MAIN();
