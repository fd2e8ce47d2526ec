// Measures the language server's round trip: a full-text didChange goes in
// framed, as an editor sends it, and the publishDiagnostics for it comes
// out. In between: the message is read and parsed, the document replaced,
// the script checked after its natives with the names recorded for the
// editing features (the natives were read from disk and checked once, and
// stay checked), and the diagnostics converted to protocol positions and
// written.
//
// Two workspaces are generated at start-up, each a natives file (as
// common.j) and a script:
//   BM_RoundTrip/map      a map of VORLANE_LSP_MAP_BYTES (default 4M)
//   BM_RoundTrip/largest  the largest generated script, VORLANE_BENCH_BYTES
//                         (default 20M, as for the checker's benchmark)
// Each iteration alternates between two versions of the script (the second
// has one more line), so every change really changes the text.
//
// With VORLANE_LSP_REAL_MAP set to a map script that has common.j and
// Blizzard.j beside it (a real map of a few MB), the editing features are
// measured on it too:
//   BM_RealEdit         a one-character ranged change in the middle of the
//                       map, checked, diagnostics out (counter: the inputs
//                       checked per edit, 1 while the natives stay checked)
//   BM_RealCompletion   completion in an expression in the map's last function
//   BM_RealOutline      the outline (counter: its JSON bytes)
//   BM_RealSemanticTokens  semantic tokens of the whole map
//   BM_RealSemanticTokensDelta  an edit checked and its semantic tokens by delta
//   BM_RealReferences   references of a native used all over the map
//
// And two that need no workspace, on generated texts:
//   BM_PositionsAlongOneLine/N         positions of N names on one line
//   BM_ManyChangesInOneNotification/N  2,000 cursors' changes in one didChange
//                                      to a text of N MB
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "ScriptGenerator.h"
#include "check/Check.h"
#include "lsp/Server.h"
#include "lsp/Positions.h"
#include "lsp/Transport.h"
#include "lsp/Uri.h"

namespace fs = std::filesystem;

namespace {

std::size_t SizeFromEnvironment(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  switch (end && *end ? *end : ' ') {
    case 'K': case 'k': value *= 1e3; break;
    case 'M': case 'm': value *= 1e6; break;
    case 'G': case 'g': value *= 1e9; break;
    default: break;
  }
  return static_cast<std::size_t>(value);
}

struct TWorkspaceFixture {
  fs::path Folder;
  std::string Uri;
  std::string Changes[2];    // framed didChange messages
  std::size_t ScriptBytes = 0;
  std::unique_ptr<TServer> Server;
  std::size_t Published = 0;  // bytes of publishDiagnostics written
  bool Clean = true;

  ~TWorkspaceFixture() {
    std::error_code error;
    if (!Folder.empty()) fs::remove_all(Folder, error);
  }
};

std::string Frame(const TJson& message) { return FrameMessage(message.dump()); }

// The body of a framed message.
std::string FrameBody(const std::string& framed) {
  std::size_t body = framed.find("\r\n\r\n");
  return body == std::string::npos ? framed : framed.substr(body + 4);
}

std::unique_ptr<TWorkspaceFixture> MakeWorkspace(std::size_t bytes) {
  auto fixture = std::make_unique<TWorkspaceFixture>();
  std::string pattern = (fs::temp_directory_path() / "vorlane-lsp-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return nullptr;
  fixture->Folder = pattern;
  TGeneratedSources sources = GenerateSources(bytes, 1);
  std::ofstream(fixture->Folder / "common.j", std::ios::binary) << sources.Natives;
  fixture->Uri = UriFromPath((fixture->Folder / "map.j").string());
  fixture->ScriptBytes = sources.Script.size();
  const std::string versions[2] = {sources.Script, sources.Script + "\n"};
  for (int i = 0; i < 2; ++i)
    fixture->Changes[i] = Frame({{"jsonrpc", "2.0"},
                                 {"method", "textDocument/didChange"},
                                 {"params",
                                  {{"textDocument", {{"uri", fixture->Uri}, {"version", i + 2}}},
                                   {"contentChanges", {{{"text", versions[i]}}}}}}});
  TWorkspaceFixture* self = fixture.get();
  fixture->Server = std::make_unique<TServer>([self](std::string_view bytes) {
    self->Published += bytes.size();
    // The generated script checks clean: a diagnostic means a fault.
    if (bytes.find("\"diagnostics\":[]") == std::string_view::npos &&
        bytes.find("publishDiagnostics") != std::string_view::npos)
      self->Clean = false;
  });
  TServer& server = *fixture->Server;
  server.Handle(TJson{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                      {"params", {{"rootUri", UriFromPath(fixture->Folder.string())}, {"capabilities", TJson::object()}}}}
                    .dump());
  server.Handle(TJson{{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", TJson::object()}}.dump());
  server.Handle(TJson{{"jsonrpc", "2.0"},
                      {"method", "textDocument/didOpen"},
                      {"params", {{"textDocument", {{"uri", fixture->Uri}, {"languageId", "jass"}, {"version", 1},
                                                    {"text", sources.Script}}}}}}
                    .dump());
  server.CheckChanged();
  return fixture;
}

std::unique_ptr<TWorkspaceFixture> Workspaces[2];

// The real map, opened in a server whose workspace is the map's folder.
struct TRealMap {
  std::string Uri;
  std::string Text;
  std::unique_ptr<TServer> Server;
  std::string Last;  // the last message sent
  TJson Completion;  // a position for completion
  TJson Native;      // a position on a native's name
};
std::unique_ptr<TRealMap> RealMap;

std::unique_ptr<TRealMap> OpenRealMap(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto map = std::make_unique<TRealMap>();
  map->Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  map->Uri = UriFromPath(fs::absolute(path).string());
  TRealMap* self = map.get();
  map->Server = std::make_unique<TServer>([self](std::string_view bytes) { self->Last.assign(bytes); });
  TServer& server = *map->Server;
  std::string folder = fs::absolute(path).parent_path().string();
  TJson capabilities = {{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}};
  TJson params = {{"rootUri", UriFromPath(folder)}, {"capabilities", capabilities}};
  server.Handle(TJson{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", params}}.dump());
  server.Handle(TJson{{"jsonrpc", "2.0"},
                      {"method", "textDocument/didOpen"},
                      {"params", {{"textDocument", {{"uri", map->Uri}, {"languageId", "jass"}, {"version", 1},
                                                    {"text", map->Text}}}}}}
                    .dump());
  server.CheckChanged();
  // Completion after "set x = " style text: the start of the last
  // `return` or `call` line's expression in the last function.
  auto place = [&](std::size_t offset) -> TJson {
    std::size_t line = static_cast<std::size_t>(std::count(map->Text.begin(), map->Text.begin() + static_cast<long>(offset), '\n'));
    std::size_t lineStart = map->Text.rfind('\n', offset);
    return {{"line", line}, {"character", offset - (lineStart == std::string::npos ? 0 : lineStart + 1)}};
  };
  std::size_t call = map->Text.rfind("call ");
  std::size_t native = map->Text.find("GetTriggerUnit()");
  if (call == std::string::npos || native == std::string::npos) return nullptr;
  map->Completion = place(call + 5);
  map->Native = place(native);
  return map;
}

void Request(TRealMap& map, const std::string& method, TJson params) {
  params["textDocument"] = {{"uri", map.Uri}};
  map.Server->Handle(TJson{{"jsonrpc", "2.0"}, {"id", 2}, {"method", method}, {"params", std::move(params)}}.dump());
}

// Two edits of the line in the middle of the map, in turn: a blank put at
// its start, then taken away again.
std::array<std::string, 2> MiddleEdits(const TRealMap& map) {
  std::size_t middle = map.Text.find('\n', map.Text.size() / 2) + 1;
  std::size_t line = static_cast<std::size_t>(std::count(map.Text.begin(), map.Text.begin() + static_cast<long>(middle), '\n'));
  std::array<std::string, 2> changes;
  for (int i = 0; i < 2; ++i) {
    TJson range = {{"start", {{"line", line}, {"character", 0}}}, {"end", {{"line", line}, {"character", i}}}};
    TJson change = {{"range", range}, {"text", i ? "" : " "}};
    changes[i] = TJson{{"jsonrpc", "2.0"},
                       {"method", "textDocument/didChange"},
                       {"params", {{"textDocument", {{"uri", map.Uri}, {"version", 2}}}, {"contentChanges", {change}}}}}
                     .dump();
  }
  return changes;
}

void BM_RealEdit(benchmark::State& state) {
  if (!RealMap) return state.SkipWithError("VORLANE_LSP_REAL_MAP is not set");
  TRealMap& map = *RealMap;
  const std::array<std::string, 2> changes = MiddleEdits(map);
  std::size_t turn = 0;
  const std::uint64_t inputs = map.Server->CheckedInputCount();
  for (auto _ : state) {
    map.Server->Handle(changes[turn++ & 1]);
    map.Server->CheckChanged();
  }
  if (map.Last.find("publishDiagnostics") == std::string::npos) state.SkipWithError("no diagnostics");
  state.counters["inputs_per_edit"] =
      static_cast<double>(map.Server->CheckedInputCount() - inputs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RealEdit)->Unit(benchmark::kMillisecond);

void BM_RealCompletion(benchmark::State& state) {
  if (!RealMap) return state.SkipWithError("VORLANE_LSP_REAL_MAP is not set");
  TRealMap& map = *RealMap;
  for (auto _ : state) Request(map, "textDocument/completion", {{"position", map.Completion}});
  state.counters["items"] = static_cast<double>(TJson::parse(FrameBody(map.Last))["result"]["items"].size());
}
BENCHMARK(BM_RealCompletion)->Unit(benchmark::kMillisecond);

void BM_RealOutline(benchmark::State& state) {
  if (!RealMap) return state.SkipWithError("VORLANE_LSP_REAL_MAP is not set");
  TRealMap& map = *RealMap;
  for (auto _ : state) Request(map, "textDocument/documentSymbol", TJson::object());
  state.counters["json_bytes"] = static_cast<double>(map.Last.size());
  state.counters["entries"] = static_cast<double>(TJson::parse(FrameBody(map.Last))["result"].size());
}
BENCHMARK(BM_RealOutline)->Unit(benchmark::kMillisecond);

void BM_RealSemanticTokens(benchmark::State& state) {
  if (!RealMap) return state.SkipWithError("VORLANE_LSP_REAL_MAP is not set");
  TRealMap& map = *RealMap;
  for (auto _ : state) Request(map, "textDocument/semanticTokens/full", TJson::object());
  state.counters["json_bytes"] = static_cast<double>(map.Last.size());
}
BENCHMARK(BM_RealSemanticTokens)->Unit(benchmark::kMillisecond);

// A keystroke's semantic tokens: an edit in the middle of the map checked,
// then the delta from the last answer (counter: its JSON bytes, against
// BM_RealSemanticTokens's whole list).
void BM_RealSemanticTokensDelta(benchmark::State& state) {
  if (!RealMap) return state.SkipWithError("VORLANE_LSP_REAL_MAP is not set");
  TRealMap& map = *RealMap;
  const std::array<std::string, 2> changes = MiddleEdits(map);
  Request(map, "textDocument/semanticTokens/full", TJson::object());
  std::string id = TJson::parse(FrameBody(map.Last))["result"]["resultId"];
  std::size_t turn = 0, bytes = 0;
  for (auto _ : state) {
    map.Server->Handle(changes[turn++ & 1]);
    map.Server->CheckChanged();
    Request(map, "textDocument/semanticTokens/full/delta", {{"previousResultId", id}});
    bytes = map.Last.size();
    state.PauseTiming();
    id = TJson::parse(FrameBody(map.Last))["result"]["resultId"];
    state.ResumeTiming();
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RealSemanticTokensDelta)->Unit(benchmark::kMillisecond);

void BM_RealReferences(benchmark::State& state) {
  if (!RealMap) return state.SkipWithError("VORLANE_LSP_REAL_MAP is not set");
  TRealMap& map = *RealMap;
  for (auto _ : state)
    Request(map, "textDocument/references", {{"position", map.Native}, {"context", {{"includeDeclaration", true}}}});
  state.counters["found"] = static_cast<double>(TJson::parse(FrameBody(map.Last))["result"].size());
}
BENCHMARK(BM_RealReferences)->Unit(benchmark::kMillisecond);

// Positions along one long line, as every list of answers asks for them
// (diagnostics, semantic tokens, references, rename): the start and end of
// each of N names, in order. Bytes per second must stay flat as N grows:
// each position counted from the line's start made it quadratic.
void BM_PositionsAlongOneLine(benchmark::State& state) {
  std::string line;
  std::vector<std::size_t> starts;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    starts.push_back(line.size());
    line += "n" + std::to_string(i) + "\xC3\xA9 ";
  }
  for (auto _ : state) {
    const TLineIndex lines(line);
    std::uint64_t sum = 0;
    for (std::size_t start : starts)
      sum += lines.PositionOf(start, TPositionEncoding::Utf16).Character +
             lines.PositionOf(start + 3, TPositionEncoding::Utf16).Character;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_PositionsAlongOneLine)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// 2,000 cursors typing one character each into a document of N MB: one
// didChange with 2,000 ranged changes from the end backwards, as editors
// send them. The time must grow as the text does (one new text, one new
// line index), far below 2,000 copies of it: each change copied the whole
// text and its line index (16 MB: 2,000 copies of 16 MB).
void BM_ManyChangesInOneNotification(benchmark::State& state) {
  std::string text;
  for (int i = 0; text.size() < static_cast<std::size_t>(state.range(0)) * 1000000; ++i) text += "    call DisplayText(" + std::to_string(i) + ")\n";
  const std::size_t lineCount = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  TServer server([](std::string_view) {});
  server.Handle(TJson{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", TJson::object()}}}}.dump());
  const std::string uri = "file:///bench/cursors.j";
  auto open = TJson{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                    {"params", {{"textDocument", {{"uri", uri}, {"languageId", "jass"}, {"version", 1}, {"text", text}}}}}}.dump();
  TJson changes = TJson::array();
  const std::size_t count = 2000;
  for (std::size_t i = count; i-- > 0;) {
    const std::size_t line = i * (lineCount / count);
    changes.push_back({{"range", {{"start", {{"line", line}, {"character", 4}}}, {"end", {{"line", line}, {"character", 4}}}}},
                       {"text", "x"}});
  }
  const std::string change = TJson{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                                   {"params", {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", changes}}}}
                                 .dump();
  for (auto _ : state) {
    state.PauseTiming();
    server.Handle(open);
    state.ResumeTiming();
    server.Handle(change);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ManyChangesInOneNotification)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_RoundTrip(benchmark::State& state) {
  TWorkspaceFixture& fixture = *Workspaces[state.range(0)];
  TMessageReader reader;
  std::string body, problem;
  std::size_t turn = 0;
  for (auto _ : state) {
    reader.Feed(fixture.Changes[turn++ & 1]);
    while (reader.Next(body, problem) == TReadStatus::Message) fixture.Server->Handle(body);
    fixture.Server->CheckChanged();
  }
  if (!fixture.Clean) state.SkipWithError("the generated script has diagnostics");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.ScriptBytes));
  state.counters["script_MB"] = static_cast<double>(fixture.ScriptBytes) / 1e6;
}
BENCHMARK(BM_RoundTrip)->Arg(0)->ArgName("map")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoundTrip)->Arg(1)->ArgName("largest")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Workspaces[0] = MakeWorkspace(SizeFromEnvironment("VORLANE_LSP_MAP_BYTES", 4000000));
  Workspaces[1] = MakeWorkspace(SizeFromEnvironment("VORLANE_BENCH_BYTES", 20000000));
  const char* real = std::getenv("VORLANE_LSP_REAL_MAP");
  if (real && *real) {
    RealMap = OpenRealMap(real);
    if (!RealMap) {
      std::fprintf(stderr, "cannot read %s\n", real);
      return 1;
    }
  }
  if (!Workspaces[0] || !Workspaces[1]) {
    std::fprintf(stderr, "cannot prepare the workspaces\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
