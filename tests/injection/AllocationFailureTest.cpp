// Allocation-failure injection: the whole driver runs in this process on a
// few realistic multi-file runs, in every output format, once for every
// allocation it makes, with exactly that allocation failing. Each time, the
// file being checked when it failed must end with its "EOutOfMemory"
// failure, every other file's report must be exactly what it is without the
// failure, the output must stay whole (valid JSON in json and sarif), and
// nothing may crash or leak (the sanitizer build checks the latter).
//
// While the checker runs, its standard output and error go to files in
// $TMPDIR/vorlane-injection-<pid>/; a run that crashes leaves its sanitizer
// report there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MapDataSamples.h"
#include "documents/Documents.h"
#include "lsp/NativesRun.h"
#include "main/Driver.h"
#include "mapdata/MapBytes.h"
#include "mapdata/MapFacts.h"

namespace {

// Allocations left before the one that fails; 0 when none is to fail.
std::size_t AllocationsLeft = 0;
bool AllocationFailed = false;
// Allocations counted while armed (to know when N is past the last one).
std::size_t AllocationsMade = 0;

void* Allocate(std::size_t size) {
  ++AllocationsMade;
  if (AllocationsLeft > 0 && --AllocationsLeft == 0) {
    AllocationFailed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

struct TRun {
  std::string Stdout;
  std::string Stderr;
  int Status = 0;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the checker in this process in `dir` with standard output and error
// going to files; `failAt` is the allocation to fail (0: none).
TRun RunIn(const fs::path& dir, const std::string& format, const std::vector<std::string>& names, std::size_t failAt,
          const std::vector<std::string>& options = {}) {
  const fs::path out = dir.parent_path() / "stdout.txt";
  const fs::path err = dir.parent_path() / "stderr.txt";
  std::fflush(stdout);
  std::fflush(stderr);
  int savedOut = dup(1);
  int savedErr = dup(2);
  int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(outFd, 1);
  dup2(errFd, 2);
  close(outFd);
  close(errFd);
  fs::path previous = fs::current_path();
  fs::current_path(dir);
  const std::string formatOption = "--format=" + format;
  // Without the hints, which a failed natives file calls for: standard error
  // must stay empty.
  std::vector<const char*> argv{"vorlane", formatOption.c_str(), "--no-hints"};
  for (const std::string& option : options) argv.push_back(option.c_str());
  for (const std::string& name : names) argv.push_back(name.c_str());

  AllocationsMade = 0;
  AllocationFailed = false;
  AllocationsLeft = failAt;
  int status = RunChecker(static_cast<int>(argv.size()), argv.data());
  AllocationsLeft = 0;

  std::fflush(stdout);
  std::fflush(stderr);
  fs::current_path(previous);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  return {ReadAll(out), ReadAll(err), status};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// One file's report, in a form common to every format: its items (each
// diagnostic as written; a failure as "!KIND|MESSAGE|LINE"), its summary
// (the summary line, or the counts the format gives) and its problems.
struct TReport {
  std::vector<std::string> Lines;
  std::string Summary;
  std::uint32_t Problems = 0;
};

// A run's output read back: a report per file, the total, and the number of
// problems the total counts.
struct TParsed {
  std::vector<TReport> Reports;
  std::string Total;
  std::uint64_t TotalProblems = 0;
};

std::string FailureItem(const std::string& kind, const std::string& message, const std::string& line) {
  return "!" + kind + "|" + message + "|" + line;
}

bool IsFailureItem(const std::string& item) { return StartsWith(item, "!"); }

bool IsOutOfMemory(const std::string& item) { return StartsWith(item, "!EOutOfMemory|Out of memory|"); }

// The items with the line number of failures left out: a file that cannot
// be opened is reported at the line where the scanner last stood, in
// whichever file came before it.
std::vector<std::string> WithoutFailureLineNumbers(std::vector<std::string> items) {
  for (std::string& item : items)
    if (IsFailureItem(item)) item.erase(item.rfind('|'));
  return items;
}

bool IsSummaryOf(const std::string& line, const std::string& name) {
  return (StartsWith(line, "Parse successful: ") && EndsWith(line, " lines: " + name)) ||
         StartsWith(line, name + " failed with ");
}

// The number of problems a summary line counts.
std::uint32_t ProblemsOf(const std::string& summary, const std::string& name) {
  if (!StartsWith(summary, name + " failed with ")) return 0;
  return static_cast<std::uint32_t>(std::stoul(summary.substr(name.size() + 13)));
}

// A failure line of a line format as an item, or "" for any other line.
std::string FailureOfLine(const std::string& format, const std::string& line, const std::string& name) {
  std::string quoted = std::regex_replace(name, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  std::regex pattern = format == "github" ? std::regex("^::error file=" + quoted + ",line=([0-9]+),title=(E[A-Za-z]+)::(.*)$")
                       : format == "gcc"  ? std::regex("^" + quoted + ":([0-9]+): error: (E[A-Za-z]+): (.*)$")
                                          : std::regex("^" + quoted + ":([0-9]+): (E[A-Za-z]+): (.*)$");
  std::smatch match;
  if (!std::regex_match(line, match, pattern)) return "";
  return FailureItem(match[2], match[3], match[1]);
}

const std::regex NoteAtPlace("^.+:[0-9]+:[0-9]+: note: .*$");

// text, gcc and github: each file's lines up to its summary line, then the
// total line.
TParsed ParseLines(const std::string& format, const std::string& output, const std::vector<std::string>& names) {
  std::vector<std::string> lines = Lines(output);
  TParsed parsed;
  parsed.Reports.resize(names.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    TReport& report = parsed.Reports[i];
    for (; at < lines.size() && !IsSummaryOf(lines[at], names[i]); ++at) {
      // gcc: a suggestion's note belongs to the diagnostic before it.
      if (format == "gcc" && !report.Lines.empty() && std::regex_match(lines[at], NoteAtPlace)) {
        report.Lines.back() += "\n" + lines[at];
        continue;
      }
      std::string failure = FailureOfLine(format, lines[at], names[i]);
      report.Lines.push_back(failure.empty() ? lines[at] : failure);
    }
    if (at < lines.size()) report.Summary = lines[at++];
    report.Problems = ProblemsOf(report.Summary, names[i]);
  }
  parsed.Total = at < lines.size() ? lines[at++] : "";
  EXPECT_EQ(at, lines.size()) << output;
  std::smatch match;
  if (std::regex_match(parsed.Total, match, std::regex("^Parse failed: ([0-9]+) errors? total$")))
    parsed.TotalProblems = std::stoull(match[1]);
  return parsed;
}

// json: the document's files in order.
TParsed ParseJson(const std::string& output, const std::vector<std::string>& names) {
  TParsed parsed;
  nlohmann::json document = nlohmann::json::parse(output, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << "not valid JSON:\n" << output;
  if (document.is_discarded()) return parsed;
  const nlohmann::json& files = document["files"];
  EXPECT_EQ(files.size(), names.size());
  for (const nlohmann::json& file : files) {
    TReport report;
    for (const nlohmann::json& diagnostic : file["diagnostics"]) report.Lines.push_back(diagnostic.dump());
    const nlohmann::json& failure = file["failure"];
    if (!failure.is_null())
      report.Lines.push_back(FailureItem(failure["kind"], failure["message"], failure["line"].dump()));
    report.Summary = file["name"].dump() + " lines " + file["lines"].dump() + " errors " + file["errors"].dump();
    report.Problems = file["errors"].get<std::uint32_t>();
    parsed.Reports.push_back(report);
  }
  parsed.Reports.resize(names.size());
  parsed.Total = document["totals"].dump();
  parsed.TotalProblems = document["totals"]["errors"].get<std::uint64_t>();
  return parsed;
}

// sarif: the results of each file (found by their location), then its
// failure's notification.
TParsed ParseSarif(const std::string& output, const std::vector<std::string>& names) {
  TParsed parsed;
  nlohmann::json log = nlohmann::json::parse(output, nullptr, false);
  EXPECT_FALSE(log.is_discarded()) << "not valid JSON:\n" << output;
  if (log.is_discarded()) return parsed;
  parsed.Reports.resize(names.size());
  auto fileOf = [&](const nlohmann::json& location) {
    std::string uri = location["physicalLocation"]["artifactLocation"]["uri"];
    auto found = std::find(names.begin(), names.end(), uri);
    EXPECT_NE(found, names.end()) << uri;
    return static_cast<std::size_t>(found - names.begin()) % names.size();
  };
  const nlohmann::json& run = log["runs"][0];
  for (const nlohmann::json& result : run["results"]) {
    parsed.Reports[fileOf(result["locations"][0])].Lines.push_back(result.dump());
    ++parsed.TotalProblems;
  }
  const nlohmann::json& invocation = run["invocations"][0];
  std::size_t failures = 0;
  for (const nlohmann::json& notification : invocation["toolExecutionNotifications"]) {
    // Notes (what a map says of itself) are no failures, and no part of a
    // file's items (a run that fails nothing compares them whole).
    if (notification["level"] == "note") continue;
    ++failures;
    std::string kind = notification["descriptor"]["id"];
    std::string text = notification["message"]["text"];
    const nlohmann::json& location = notification["locations"][0];
    parsed.Reports[fileOf(location)].Lines.push_back(
        FailureItem(kind, text.substr(kind.size() + 2), location["physicalLocation"]["region"]["startLine"].dump()));
    ++parsed.TotalProblems;
  }
  for (TReport& report : parsed.Reports) report.Problems = static_cast<std::uint32_t>(report.Lines.size());
  parsed.Total = invocation["executionSuccessful"].dump();
  EXPECT_EQ(invocation["executionSuccessful"], failures == 0);
  return parsed;
}

TParsed Parse(const std::string& format, const std::string& output, const std::vector<std::string>& names) {
  if (format == "json") return ParseJson(output, names);
  if (format == "sarif") return ParseSarif(output, names);
  return ParseLines(format, output, names);
}

// The text of a file that does not exist.
const std::string Missing = "\x01missing";

struct TScenario {
  const char* Name;
  std::vector<std::pair<std::string, std::string>> Files;  // name and text; no text: a missing file
  std::vector<std::string> Args;
  std::vector<std::string> Options = {};  // before the files
};

const char* const Natives = R"(// natives
type agent extends handle
type unit extends agent
type player extends handle
native GetOwningPlayer takes unit whichUnit returns player
native GetPlayerId takes player whichPlayer returns integer
native I2S takes integer i returns string
native Print takes string s returns nothing
constant native GetTriggerUnit takes nothing returns unit
)";

const char* const Script = R"(globals
    constant integer LIMIT = 10
    integer array counts
    unit hero = null
    real rate = .5
    string label = "units: "
endglobals

function Count takes integer i returns integer
    local integer n = 0
    loop
        exitwhen n >= i or n > LIMIT
        set counts[n] = counts[n] + 1
        set n = n + 1
    endloop
    return n
endfunction

function Report takes unit u returns nothing
    local player p = GetOwningPlayer(u)
    local integer id = GetPlayerId(p)
    if id > 0 and (id < 12 or not (id == 15)) then
        call Print(label + I2S(Count(id)))
    elseif id == 0 then
        call Print("none")
    else
        call Print(I2S(-id * 2 + $1F + 'A000'))
    endif
endfunction
)";

// A second script using the first, with faults of several kinds.
const char* const Faulty = R"(function Main takes nothing returns nothing
    local unit u = GetTriggerUnit()
    local integer x = "text"
    call Report(u)
    call Report(u, 1)
    set y = 3
    call Count(hero)
    if rate then
        set x = x + 1.
    endif
    return 1
endfunction
function Broken takes integer a returns boolean
    local real r = a $ 2
    set counts = 1
endfunction
)";

void RunEveryAllocationFailing(const TScenario& scenario, const std::string& format) {
  SCOPED_TRACE(format);
  const fs::path root = fs::temp_directory_path() / ("vorlane-injection-" + std::to_string(getpid()));
  const fs::path dir = root / "files";
  fs::remove_all(root);
  fs::create_directories(dir);
  // Writes the files, file `emptied` without its text: what later files see
  // when that file fails is none of its declarations.
  auto writeFiles = [&](const std::string& emptied) {
    for (const auto& [name, text] : scenario.Files) {
      if (text == Missing) continue;
      fs::create_directories((dir / name).parent_path());
      std::ofstream(dir / name, std::ios::binary) << (name == emptied ? std::string() : text);
    }
  };
  writeFiles("");
  const TRun clean = RunIn(dir, format, scenario.Args, 0, scenario.Options);
  const TParsed cleanRun = Parse(format, clean.Stdout, scenario.Args);
  ASSERT_FALSE(cleanRun.Total.empty()) << clean.Stdout;
  const std::vector<TReport>& cleanReports = cleanRun.Reports;

  // What the files after a failing one report: the run with it emptied.
  std::vector<std::vector<TReport>> without(scenario.Args.size());
  for (std::size_t i = 0; i < scenario.Args.size(); ++i) {
    writeFiles(scenario.Args[i]);
    without[i] = Parse(format, RunIn(dir, format, scenario.Args, 0, scenario.Options).Stdout, scenario.Args).Reports;
  }
  writeFiles("");

  std::size_t failures = 0;
  for (std::size_t n = 1;; ++n) {
    const TRun run = RunIn(dir, format, scenario.Args, n, scenario.Options);
    if (!AllocationFailed) break;  // past the last allocation of the run
    ++failures;
    SCOPED_TRACE("allocation " + std::to_string(n) + " failing\n" + run.Stdout + run.Stderr);
    if (run.Stdout.empty()) {
      // Before the first file (the built-in types, the writer): the run
      // ends at once.
      EXPECT_EQ(run.Stderr, "Vorlane: EOutOfMemory: Out of memory\n");
      EXPECT_EQ(run.Status, -1);
      if (testing::Test::HasFailure()) break;
      continue;
    }
    const TParsed parsed = Parse(format, run.Stdout, scenario.Args);
    const std::vector<TReport>& reports = parsed.Reports;
    int failed = -1;
    for (std::size_t i = 0; i < reports.size(); ++i)
      for (const std::string& item : reports[i].Lines)
        if (IsOutOfMemory(item)) failed = static_cast<int>(i);
    if (failed < 0) {
      // A failure that changed nothing is fine; anything else is not.
      EXPECT_EQ(run.Stdout, clean.Stdout);
      EXPECT_EQ(run.Status, clean.Status);
      if (testing::Test::HasFailure()) break;
      continue;
    }
    EXPECT_EQ(run.Stderr, "");
    std::uint64_t totalProblems = 0;
    bool laterDiagnostics = false;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      const std::string& name = scenario.Args[i];
      totalProblems += reports[i].Problems;
      if (static_cast<int>(i) < failed) {
        EXPECT_EQ(reports[i].Lines, cleanReports[i].Lines) << name;
        EXPECT_EQ(reports[i].Summary, cleanReports[i].Summary) << name;
      } else if (static_cast<int>(i) > failed) {
        EXPECT_EQ(WithoutFailureLineNumbers(reports[i].Lines), WithoutFailureLineNumbers(without[failed][i].Lines))
            << name;
        EXPECT_EQ(reports[i].Summary, without[failed][i].Summary) << name;
        for (const std::string& item : reports[i].Lines) laterDiagnostics |= !IsFailureItem(item);
      } else {
        // What was printed before the failure is the start of its clean report.
        const std::vector<std::string>& lines = reports[i].Lines;
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(IsOutOfMemory(lines.back())) << name;
        std::vector<std::string> printed(lines.begin(), lines.end() - 1);
        ASSERT_LE(printed.size(), cleanReports[i].Lines.size());
        EXPECT_TRUE(std::equal(printed.begin(), printed.end(), cleanReports[i].Lines.begin())) << name;
        EXPECT_EQ(reports[i].Problems, printed.size() + 1) << name;
      }
    }
    EXPECT_EQ(parsed.TotalProblems, totalProblems);
    EXPECT_EQ(run.Status, laterDiagnostics ? 1 : -1);
    if (testing::Test::HasFailure()) break;  // one faulty allocation tells enough
  }
  EXPECT_GT(failures, 10u) << "the failing allocation is not reached";
  fs::remove_all(root);
}

const char* const Formats[] = {"text", "gcc", "github", "json", "sarif"};

class AllocationFailure : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(EveryFormat, AllocationFailure, testing::ValuesIn(Formats),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(AllocationFailure, NativesScriptAndSecondScript) {
  RunEveryAllocationFailing({"natives, script, faulty script",
                             {{"natives.j", Natives}, {"script.j", Script}, {"faulty.j", Faulty}},
                             {"natives.j", "script.j", "faulty.j"}},
                            GetParam());
}

TEST_P(AllocationFailure, FaultsFirstAndAMissingFileBetween) {
  RunEveryAllocationFailing({"faulty first, missing file, natives, script",
                             {{"faulty.j", Faulty}, {"missing.j", Missing}, {"natives.j", Natives},
                              {"script.j", Script}},
                             {"faulty.j", "missing.j", "natives.j", "script.j"}},
                            GetParam());
}

// Enough names for the symbols to fill several arena blocks, so that blocks
// after the first fail too; then a file that uses one of them.
TEST_P(AllocationFailure, ManyGlobalsThenAFileUsingThem) {
  std::string globals = "globals\n";
  for (int i = 0; i < 30000; ++i) globals += "integer global" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  globals += "endglobals\n";
  RunEveryAllocationFailing({"many globals, user",
                             {{"globals.j", globals}, {"user.j", "globals\ninteger last = global29999\nendglobals\n"}},
                             {"globals.j", "user.j"}},
                            GetParam());
}

// A map (its script read out of an archive: tables, sector table, zlib or
// implode) between natives and a faulty script.
TEST_P(AllocationFailure, MapsBetweenNativesAndAScript) {
  const fs::path data = fs::path(VORLANE_TEST_DATA) / "archive" / "data";
  RunEveryAllocationFailing({"natives, zlib map, imploded map, faulty script",
                             {{"natives.j", Natives},
                              {"map.w3x", ReadAll(data / "zlib-adjusted-1024.w3x")},
                              {"imploded.w3x", ReadAll(data / "implode-encrypted-single-4096.w3x")},
                              {"faulty.j", Faulty}},
                             {"natives.j", "map.w3x", "imploded.w3x", "faulty.j"}},
                            GetParam());
}

// A map with every part of a map's data (a protected archive): json and
// sarif read what its war3map.w3i says while its script is read.
TEST_P(AllocationFailure, AMapWithItsDataBetweenNativesAndAScript) {
  const fs::path data = fs::path(VORLANE_TEST_DATA) / "archive" / "data";
  RunEveryAllocationFailing({"natives, map with its data, faulty script",
                             {{"natives.j", Natives}, {"map.w3x", ReadAll(data / "mapdata.w3x")}, {"faulty.j", Faulty}},
                             {"natives.j", "map.w3x", "faulty.j"}},
                            GetParam());
}

// The map checks on a map folder with every part of a map's data, its
// script naming strings, ids and imports the map has and lacks (their
// warnings counted as errors, as the totals here are read): whichever
// allocation fails while they read the map, only the map's script fails.
TEST_P(AllocationFailure, AMapCheckedAgainstItsData) {
  std::vector<std::pair<std::string, std::string>> files = {{"natives.j", Natives}};
  for (auto [name, bytes] : MapDataSampleFiles()) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name != "war3map.j") files.emplace_back("map.w3x/" + name, bytes);
  }
  files.emplace_back("map.w3x/war3map.j",
                     "globals\n    string a = \"TRIGSTR_1\"\n    string b = \"TRIGSTR_2\"\n    integer c = 'A000'\n"
                     "    integer d = 'a000'\n    integer e = 'I001'\n    string f = \"war3mapImported\\\\Icon.blp\"\n"
                     "    string g = \"war3mapImported\\\\Gone.mdx\"\nendglobals\n");
  files.emplace_back("faulty.j", Faulty);
  RunEveryAllocationFailing({"natives, map checked against its data, faulty script", files,
                             {"natives.j", "map.w3x", "faulty.j"}, {"--select", "map", "--warnings-as-errors"}},
                            GetParam());
}

// Every reader of a map's data, from an archive and from a folder, with
// each allocation failing in turn: running out of memory reaches the caller
// as std::bad_alloc (no note, nothing half-read kept), unless it changed
// nothing (a sort that does without its buffer), and the facts read once
// memory is back are those of a run without the failure.
TEST(AllocationFailureMapData, EveryAllocationOfTheReadersFails) {
  const fs::path root = fs::temp_directory_path() / ("vorlane-injection-mapdata-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path folder = root / "folder.w3x";
  for (auto [name, bytes] : MapDataSampleFiles()) {
    std::replace(name.begin(), name.end(), '\\', '/');
    fs::create_directories((folder / name).parent_path());
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  const fs::path archive = fs::path(VORLANE_TEST_DATA) / "archive" / "data" / "mapdata.w3x";
  for (const fs::path& map : {folder, archive}) {
    SCOPED_TRACE(map.string());
    std::string clean;
    {
      TMapData data(map.string());
      clean = FactsText(data.Facts(AllMapParts));
    }
    ASSERT_NE(clean.find("object"), std::string::npos) << clean;
    std::size_t failures = 0;
    for (std::size_t n = 1;; ++n) {
      TMapData data(map.string());
      AllocationsMade = 0;
      AllocationFailed = false;
      AllocationsLeft = n;
      std::string read;
      try {
        const TMapFacts& facts = data.Facts(AllMapParts);
        AllocationsLeft = 0;
        read = FactsText(facts);
      } catch (const std::bad_alloc&) {
        read = "out of memory";
      }
      AllocationsLeft = 0;
      if (!AllocationFailed) break;
      ++failures;
      if (read != "out of memory") {
        EXPECT_EQ(read, clean) << "allocation " << n << " failed and nobody was told";
      }
      // A new reading of the same map gives the clean facts.
      TMapData again(map.string());
      ASSERT_EQ(FactsText(again.Facts(AllMapParts)), clean) << "after allocation " << n << " failed";
    }
    EXPECT_GT(failures, 10u);
    // The questions the map checks ask, which read a part's files as far as
    // they need: the same answers, or std::bad_alloc.
    auto answers = [&](TMapData& data) {
      std::string text;
      for (std::uint32_t number : {1u, 2u}) text += std::to_string(static_cast<int>(data.DefinesString(number)));
      for (const char* id : {"A000", "a000", "h000", "I000", "I001"})
        text += std::to_string(static_cast<int>(data.DefinesObject(RawId(id))));
      return text;
    };
    TMapData cleanData(map.string());
    const std::string cleanAnswers = answers(cleanData);
    ASSERT_EQ(cleanAnswers, "0101001");  // Yes 0, No 1: string 2, 'a000' and 'I001' are not defined
    failures = 0;
    for (std::size_t n = 1;; ++n) {
      TMapData data(map.string());
      AllocationsMade = 0;
      AllocationFailed = false;
      AllocationsLeft = n;
      std::string read;
      try {
        read = answers(data);
      } catch (const std::bad_alloc&) {
        read = "out of memory";
      }
      AllocationsLeft = 0;
      if (!AllocationFailed) break;
      ++failures;
      if (read != "out of memory") {
        EXPECT_EQ(read, cleanAnswers) << "allocation " << n << " failed and nobody was told";
      }
      // The same map data, asked again once memory is back, answers as a run without the failure.
      ASSERT_EQ(answers(data), cleanAnswers) << "after allocation " << n << " failed";
    }
    EXPECT_GT(failures, 10u);
  }
  fs::remove_all(root);
}

// The language server keeps its natives checked between edits. Whichever
// allocation of a check fails, the next check's diagnostics and recorded
// names are those of a check of everything afresh: a natives file that ran
// out of memory is not kept, a script that did is rewound completely, and
// a failure that escapes the check forgets what was kept. (The server's
// protocol messages are left out: the JSON library may allocate while it
// destroys a value, which no failure can unwind through.)
TEST(AllocationFailureLsp, TheNextCheckIsAsIfNothingFailed) {
  auto file = [](const char* uri, std::string text) {
    TRunFile made;
    made.Uri = uri;
    made.Text = std::make_shared<const std::string>(std::move(text));
    return made;
  };
  const std::vector<TRunFile> natives = {file("file:///w/common.j", Natives), file("file:///w/Blizzard.j", Script)};
  const TRunFile edited = file("file:///w/map.j", std::string(Faulty) + "\n// edited\n");
  const TRuleSettings rules;
  std::vector<std::string> diagnostics;
  const std::function<void(const TFileReport&)> report = [&](const TFileReport& checked) {
    diagnostics.clear();
    if (checked.Failure) diagnostics.push_back(std::string(checked.Failure->Kind));
    for (const TParseError* error = checked.Document ? checked.Document->FirstError : nullptr; error; error = error->Next)
      diagnostics.push_back(ErrorMessage(*error));
  };
  auto check = [&](TNativesRun& run, const TRunFile& target) {
    nlohmann::json seen;
    const TSymbolIndex index = run.Check(natives, target, rules, rules, false, {}, report);
    seen["diagnostics"] = diagnostics;
    for (const TDeclaration& d : index.Declarations) seen["declarations"].push_back({d.File, d.Start, DescribeDeclaration(index, d)});
    for (const TUse& u : index.Uses) seen["uses"].push_back({u.File, u.Start, u.Declaration});
    return seen;
  };
  // Answers whether the allocation failed; a failure that escaped the check
  // is `escaped`.
  auto checkFailingAt = [&](TNativesRun& run, const TRunFile& target, std::size_t failAt, bool& escaped) {
    AllocationsMade = 0;
    AllocationFailed = false;
    AllocationsLeft = failAt;
    escaped = false;
    try {
      run.Check(natives, target, rules, rules, false, {}, report);
    } catch (const std::bad_alloc&) {
      escaped = true;
    }
    AllocationsLeft = 0;
    return AllocationFailed;
  };
  nlohmann::json reference;
  {
    TNativesRun fresh;
    reference = check(fresh, edited);
  }
  ASSERT_FALSE(reference["diagnostics"].empty());

  // The first check, natives and script, fails.
  std::size_t failures = 0;
  bool escaped = false;
  for (std::size_t failAt = 1;; ++failAt) {
    TNativesRun run;
    if (!checkFailingAt(run, file("file:///w/map.j", Faulty), failAt, escaped)) break;
    ++failures;
    ASSERT_EQ(check(run, edited), reference) << "the first check failing at allocation " << failAt;
  }
  EXPECT_GT(failures, 10u);

  // The natives kept, a check of the script fails: unless the failure
  // escaped, the natives stay checked for the next one.
  failures = 0;
  std::size_t reported = 0;
  TNativesRun run;
  check(run, file("file:///w/map.j", Faulty));
  for (std::size_t failAt = 1;; ++failAt) {
    if (!checkFailingAt(run, file("file:///w/map.j", Faulty + std::string(failAt % 2 + 1, '\n')), failAt, escaped))
      break;
    ++failures;
    reported += !escaped && diagnostics == std::vector<std::string>{"EOutOfMemory"};
    const std::uint64_t inputs = run.CheckedInputCount();
    ASSERT_EQ(check(run, edited), reference) << "a check failing at allocation " << failAt;
    EXPECT_EQ(run.CheckedInputCount() - inputs, escaped ? 3u : 1u) << "a check failing at allocation " << failAt;
  }
  EXPECT_GT(failures, 10u);
  EXPECT_GT(reported, 0u);
}

}  // namespace
