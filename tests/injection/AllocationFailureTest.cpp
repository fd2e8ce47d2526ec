// Allocation-failure injection: the whole driver runs in this process on a
// few realistic multi-file runs, once for every allocation it makes, with
// exactly that allocation failing. Each time, the file being checked when it
// failed must end with the "EOutOfMemory" failure line, every other file's
// report must be exactly what it is without the failure, and nothing may
// crash or leak (the sanitizer build checks the latter).
//
// While the checker runs, its standard output and error go to files in
// $TMPDIR/vorlane-injection-<pid>/; a run that crashes leaves its sanitizer
// report there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Driver.h"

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
TRun RunIn(const fs::path& dir, const std::vector<std::string>& names, std::size_t failAt) {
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
  std::vector<const char*> argv{"vorlane"};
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

// One file's report: its lines before the summary line, and the summary line.
struct TReport {
  std::vector<std::string> Lines;
  std::string Summary;
};

bool IsSummaryOf(const std::string& line, const std::string& name) {
  return (StartsWith(line, "Parse successful: ") && EndsWith(line, " lines: " + name)) ||
         StartsWith(line, name + " failed with ");
}

// Splits a run's output into one report per file and the total line.
std::vector<TReport> SplitReports(const std::string& output, const std::vector<std::string>& names,
                                  std::string& total) {
  std::vector<std::string> lines = Lines(output);
  std::vector<TReport> reports(names.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    while (at < lines.size() && !IsSummaryOf(lines[at], names[i])) reports[i].Lines.push_back(lines[at++]);
    if (at < lines.size()) reports[i].Summary = lines[at++];
  }
  total = at < lines.size() ? lines[at++] : "";
  EXPECT_EQ(at, lines.size()) << output;
  return reports;
}

// The number of problems a summary line counts.
std::uint32_t ProblemsOf(const TReport& report, const std::string& name) {
  if (!StartsWith(report.Summary, name + " failed with ")) return 0;
  return static_cast<std::uint32_t>(std::stoul(report.Summary.substr(name.size() + 13)));
}

// A failure line: the name, ":", a line number, ": ", a kind name, ": ".
bool IsFailureLine(const std::string& line, const std::string& name) {
  static const std::regex kind("^[0-9]+: E[A-Za-z]+: ");
  return StartsWith(line, name + ":") && std::regex_search(line.substr(name.size() + 1), kind);
}

// The lines with the line number of failure lines left out: a file that
// cannot be opened is reported at the line where the scanner last stood, in
// whichever file came before it.
std::vector<std::string> WithoutFailureLineNumbers(std::vector<std::string> lines, const std::string& name) {
  for (std::string& line : lines)
    if (IsFailureLine(line, name)) line = name + ":#" + line.substr(line.find(':', name.size() + 1));
  return lines;
}

// The text of a file that does not exist.
const std::string Missing = "\x01missing";

struct TScenario {
  const char* Name;
  std::vector<std::pair<std::string, std::string>> Files;  // name and text; no text: a missing file
  std::vector<std::string> Args;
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

void RunEveryAllocationFailing(const TScenario& scenario) {
  const fs::path root = fs::temp_directory_path() / ("vorlane-injection-" + std::to_string(getpid()));
  const fs::path dir = root / "files";
  fs::remove_all(root);
  fs::create_directories(dir);
  // Writes the files, file `emptied` without its text: what later files see
  // when that file fails is none of its declarations.
  auto writeFiles = [&](const std::string& emptied) {
    for (const auto& [name, text] : scenario.Files)
      if (text != Missing) std::ofstream(dir / name, std::ios::binary) << (name == emptied ? std::string() : text);
  };
  writeFiles("");
  const TRun clean = RunIn(dir, scenario.Args, 0);
  std::string cleanTotal;
  const std::vector<TReport> cleanReports = SplitReports(clean.Stdout, scenario.Args, cleanTotal);
  ASSERT_FALSE(cleanTotal.empty()) << clean.Stdout;

  // What the files after a failing one report: the run with it emptied.
  std::vector<std::vector<TReport>> without(scenario.Args.size());
  for (std::size_t i = 0; i < scenario.Args.size(); ++i) {
    writeFiles(scenario.Args[i]);
    std::string total;
    without[i] = SplitReports(RunIn(dir, scenario.Args, 0).Stdout, scenario.Args, total);
  }
  writeFiles("");

  std::size_t failures = 0;
  for (std::size_t n = 1;; ++n) {
    const TRun run = RunIn(dir, scenario.Args, n);
    if (!AllocationFailed) break;  // past the last allocation of the run
    ++failures;
    SCOPED_TRACE("allocation " + std::to_string(n) + " failing\n" + run.Stdout + run.Stderr);
    std::string total;
    const std::vector<TReport> reports = SplitReports(run.Stdout, scenario.Args, total);
    int failed = -1;
    for (std::size_t i = 0; i < reports.size(); ++i)
      for (const std::string& line : reports[i].Lines)
        if (IsFailureLine(line, scenario.Args[i]) && EndsWith(line, ": EOutOfMemory: Out of memory"))
          failed = static_cast<int>(i);
    if (failed < 0) {
      if (run.Stdout.empty()) {
        // Before the first file (the built-in types): the run ends at once.
        EXPECT_EQ(run.Stderr, "Vorlane: EOutOfMemory: Out of memory\n");
        EXPECT_EQ(run.Status, -1);
      } else {
        // A failure that changed nothing is fine; anything else is not.
        EXPECT_EQ(run.Stdout, clean.Stdout);
        EXPECT_EQ(run.Status, clean.Status);
      }
      continue;
    }
    EXPECT_EQ(run.Stderr, "");
    std::uint32_t totalProblems = 0;
    bool laterDiagnostics = false;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      const std::string& name = scenario.Args[i];
      totalProblems += ProblemsOf(reports[i], name);
      if (static_cast<int>(i) < failed) {
        EXPECT_EQ(reports[i].Lines, cleanReports[i].Lines) << name;
        EXPECT_EQ(reports[i].Summary, cleanReports[i].Summary) << name;
      } else if (static_cast<int>(i) > failed) {
        EXPECT_EQ(WithoutFailureLineNumbers(reports[i].Lines, name),
                  WithoutFailureLineNumbers(without[failed][i].Lines, name))
            << name;
        EXPECT_EQ(reports[i].Summary, without[failed][i].Summary) << name;
        for (const std::string& line : reports[i].Lines) laterDiagnostics |= !IsFailureLine(line, name);
      } else {
        // What was printed before the failure line is the start of its clean report.
        const std::vector<std::string>& lines = reports[i].Lines;
        ASSERT_FALSE(lines.empty());
        std::vector<std::string> printed(lines.begin(), lines.end() - 1);
        ASSERT_LE(printed.size(), cleanReports[i].Lines.size());
        EXPECT_TRUE(std::equal(printed.begin(), printed.end(), cleanReports[i].Lines.begin())) << name;
        EXPECT_EQ(ProblemsOf(reports[i], name), printed.size() + 1) << name;
      }
    }
    EXPECT_EQ(total, "Parse failed: " + std::to_string(totalProblems) +
                         (totalProblems == 1 ? " error total" : " errors total"));
    EXPECT_EQ(run.Status, laterDiagnostics ? 1 : -1);
    if (testing::Test::HasFailure()) break;  // one faulty allocation tells enough
  }
  EXPECT_GT(failures, 10u) << "the failing allocation is not reached";
  fs::remove_all(root);
}

TEST(AllocationFailure, NativesScriptAndSecondScript) {
  RunEveryAllocationFailing({"natives, script, faulty script",
                             {{"natives.j", Natives}, {"script.j", Script}, {"faulty.j", Faulty}},
                             {"natives.j", "script.j", "faulty.j"}});
}

TEST(AllocationFailure, FaultsFirstAndAMissingFileBetween) {
  RunEveryAllocationFailing({"faulty first, missing file, natives, script",
                             {{"faulty.j", Faulty}, {"missing.j", Missing}, {"natives.j", Natives},
                              {"script.j", Script}},
                             {"faulty.j", "missing.j", "natives.j", "script.j"}});
}

// Enough names for the symbols to fill several arena blocks, so that blocks
// after the first fail too; then a file that uses one of them.
TEST(AllocationFailure, ManyGlobalsThenAFileUsingThem) {
  std::string globals = "globals\n";
  for (int i = 0; i < 30000; ++i) globals += "integer global" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  globals += "endglobals\n";
  RunEveryAllocationFailing({"many globals, user",
                             {{"globals.j", globals}, {"user.j", "globals\ninteger last = global29999\nendglobals\n"}},
                             {"globals.j", "user.j"}});
}

}  // namespace
