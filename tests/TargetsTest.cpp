// A project's targets: the patches read from the project file, the merge
// of the targets' reports, the project files and command lines that cannot
// be used, the same bytes for any number of jobs, each target's part of a
// run against a run of that target alone, maps too new for a target's
// patch, and the real maps with the natives of two patches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MapDataSamples.h"
#include "FolderTest.h"
#include "RunVorlane.h"
#include "TempDir.h"
#include "project/GamePatch.h"
#include "report/MergedReport.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// The file is opened in binary so that the bytes on disk are those of the text on every system,
// and an existing file is replaced, which lets a test rewrite vorlane.toml for each case. A failed
// assertion here leaves just this helper: the test that called it goes on.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file << text;
  ASSERT_TRUE(file.good()) << path;
}

// A final line break yields no empty last entry, so back() is the last line printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Finds a whole line, not a part of one: the added line break lets the first line match too, and a
// last line without its own line break is not found. So "x" does not match "x [on classic]", which
// the tests use to tell a shared diagnostic from one of a single target.
bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// --- patches -------------------------------------------------------------------

TEST(GamePatch, ReadsVersionsAndRefusesTheRest) {
  struct TRow {
    const char* Text;
    unsigned Count;  // 0: refused
    std::uint32_t Number;
    char Letter;
  };
  // Number is the first part times 1000 plus the second: 1.26 gives 1026 and 2.0.3 gives 2000.
  // Later parts add nothing, so 1.32.10 and 1.32.10.18820 both give 1032. Leading zeros are read
  // (01.026 is 1026), and a part of 1000 in either of the first two places is refused.
  const TRow rows[] = {
      {"1.26", 2, 1026, 0},     {"1.24b", 2, 1024, 'b'}, {"1.32.10", 3, 1032, 0}, {"2.0.3", 3, 2000, 0},
      {"1.32.10.18820", 4, 1032, 0}, {"01.026", 2, 1026, 0},
      {"1", 0, 0, 0},      {"1.", 0, 0, 0},      {".26", 0, 0, 0},   {"1.x", 0, 0, 0},     {"1.26 ", 0, 0, 0},
      {" 1.26", 0, 0, 0},  {"v1.26", 0, 0, 0},   {"1.26B", 0, 0, 0}, {"1.26ab", 0, 0, 0},  {"1.26.1a", 0, 0, 0},
      {"1.2.3.4.5", 0, 0, 0}, {"1000.1", 0, 0, 0}, {"1.1000", 0, 0, 0}, {"1.2.1234567890", 0, 0, 0}, {"", 0, 0, 0},
      {"1..2", 0, 0, 0},   {"1.-2", 0, 0, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    const std::optional<TGamePatch> patch = ParseGamePatch(row.Text);
    ASSERT_EQ(patch.has_value(), row.Count != 0);
    if (!patch) continue;
    EXPECT_EQ(patch->Count, row.Count);
    EXPECT_EQ(patch->Number(), row.Number);
    EXPECT_EQ(patch->Letter, row.Letter);
    // The text stays as written, so 01.026 is not turned into 1.26.
    EXPECT_EQ(patch->Text, row.Text);
  }
}

// A patch written with fewer parts stands for its whole series.
TEST(GamePatch, ComparesAsFarAsThePatchIsWritten) {
  struct TRow {
    const char* Patch;
    std::uint32_t Version[4];
    bool Newer;
  };
  // Parts are compared from the left, and as many as the patch has. Against 1.32.8.15801, the
  // patch 1.32 ends after two equal parts, so the version is not newer; 1.32.6 goes on to the
  // third part, where 8 is above 6. With 2.0 against 1.36 the first part decides, whatever the
  // second says. The letter of 1.26a does not matter here.
  const TRow versions[] = {
      {"1.32", {1, 32, 8, 15801}, false}, {"1.32.6", {1, 32, 8, 15801}, true}, {"1.32.8", {1, 32, 8, 15801}, false},
      {"1.31", {1, 32, 0, 1}, true},      {"1.33", {1, 32, 10, 1}, false},    {"2.0", {1, 36, 1, 20719}, false},
      {"1.26a", {1, 26, 0, 6401}, false}, {"1.26a", {1, 27, 0, 1}, true},
  };
  for (const TRow& row : versions) {
    SCOPED_TRACE(row.Patch);
    // The patch is dereferenced unchecked, so each row must hold one that ParseGamePatch accepts.
    EXPECT_EQ(IsNewerThan(row.Version, *ParseGamePatch(row.Patch)), row.Newer);
  }
  struct TFirst {
    std::uint32_t Format;
    const char* First;  // empty: every patch reads it
    const char* Before;
    const char* NotBefore;
  };
  // For format 32 the patch 2.0.2 comes before 2.0.3, yet plain 2.0 does not: it has no third part
  // to compare, so it counts as the series that 2.0.3 belongs to.
  const TFirst formats[] = {
      {18, "", "", ""},           {25, "", "", ""},           {27, "", "", ""},
      {28, "1.31", "1.30.4", "1.31"}, {30, "1.31", "1.26", "1.31.1"}, {31, "1.32", "1.31.1", "1.32"},
      {32, "2.0.3", "2.0.2", "2.0"},  {33, "2.0.3", "1.36", "2.0.3"},
  };
  for (const TFirst& row : formats) {
    SCOPED_TRACE(row.Format);
    const std::optional<TGamePatch> first = FirstPatchReading(row.Format);
    // Looks at the first character of the text: an empty one means that no first patch is
    // expected.
    ASSERT_EQ(first.has_value(), *row.First != 0);
    if (!first) continue;
    EXPECT_EQ(first->Text, row.First);
    EXPECT_TRUE(IsBefore(*ParseGamePatch(row.Before), *first));
    EXPECT_FALSE(IsBefore(*ParseGamePatch(row.NotBefore), *first));
  }
}

// --- the merge -------------------------------------------------------------------

TRecordedDiagnostic At(std::uint64_t line, std::uint64_t column, const std::string& message,
                       TSeverity severity = TSeverity::Error) {
  TRecordedDiagnostic diagnostic;
  // The kind follows the severity, so an error and a warning made with the same place and message
  // differ in kind as well.
  diagnostic.Kind = severity == TSeverity::Warning ? ekUnusedLocal : ekUndeclaredIdentifier;
  diagnostic.Severity = severity;
  diagnostic.Message = message;
  diagnostic.TextLine = line;
  // Start and end are the same point, and its line is also the TextLine, so a test moves a
  // diagnostic by changing one number.
  diagnostic.Range.Start = diagnostic.Range.End = {line, column};
  return diagnostic;
}

// Each file starts with 10 lines, and its warnings are counted from the diagnostics passed in. A
// test that adds a diagnostic later has to raise Warnings itself.
TRecordedFile File(const std::string& name, std::vector<TRecordedDiagnostic> diagnostics = {}) {
  TRecordedFile file;
  file.Name = name;
  file.Lines = 10;
  // Counts before the move on the next line, which leaves the parameter without its diagnostics.
  for (const TRecordedDiagnostic& diagnostic : diagnostics) file.Warnings += diagnostic.Severity == TSeverity::Warning;
  file.Diagnostics = std::move(diagnostics);
  return file;
}

// The merged file's diagnostics as "message:targets", in order.
std::vector<std::string> Merged(const TMergedFile& file) {
  std::vector<std::string> lines;
  // Targets is a set of bits, printed as a number: 1 is the first target, 2 the second, 4 the
  // third. "late:3" is thus a diagnostic of the first two targets, and "c:7" one of three.
  for (const TMergedDiagnostic& d : file.Diagnostics) lines.push_back(d.Diagnostic->Message + ":" + std::to_string(d.Targets));
  return lines;
}

TEST(MergeReports, EachDiagnosticOnceInTheFirstTargetsOrderWithTheOthersByPlace) {
  struct TRow {
    const char* What;
    std::vector<std::vector<TRecordedDiagnostic>> Lists;  // one per target
    std::vector<std::string> Expected;
  };
  const std::vector<TRow> rows = {
      {"alike: the first target's order, every target",
       {{At(5, 1, "late"), At(2, 1, "early")}, {At(5, 1, "late"), At(2, 1, "early")}},
       {"late:3", "early:3"}},
      {"one of the second target only, placed by its line among the first's own",
       {{At(1, 1, "a"), At(3, 1, "c")}, {At(2, 1, "b"), At(3, 1, "c")}},
       {"a:1", "b:2", "c:3"}},
      {"after the item it follows in its own list, never past one it shares",
       {{At(1, 1, "a"), At(4, 1, "d")}, {At(9, 1, "z"), At(4, 1, "d")}},
       {"a:1", "z:2", "d:3"}},
      {"the same line and message, another column: two diagnostics",
       {{At(1, 1, "x")}, {At(1, 2, "x")}},
       {"x:1", "x:2"}},
      {"the same message as an error and as a warning: two",
       {{At(1, 1, "x")}, {At(1, 1, "x", TSeverity::Warning)}},
       {"x:1", "x:2"}},
      {"twice in one target, once in the other: the first matches",
       {{At(1, 1, "x"), At(1, 1, "x")}, {At(1, 1, "x")}},
       {"x:3", "x:1"}},
      {"in another order: matched all the same",
       {{At(1, 1, "a"), At(2, 1, "b")}, {At(2, 1, "b"), At(1, 1, "a")}},
       {"a:3", "b:3"}},
      {"three targets, each with its own",
       {{At(3, 1, "c")}, {At(1, 1, "a"), At(3, 1, "c")}, {At(2, 1, "b"), At(3, 1, "c")}},
       {"a:2", "b:4", "c:7"}},
      {"none in the first", {{}, {At(1, 1, "a")}}, {"a:2"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.What);
    std::vector<std::vector<TRecordedFile>> files;
    // Every target's list becomes a file of the same name, so that the merge brings them together
    // in a single file. The whole vector is filled before the next loop takes addresses of its
    // elements, since growing it could move them and leave the reports with dangling pointers.
    for (const auto& list : row.Lists) files.push_back({File("a.j", list)});
    std::vector<TTargetReport> reports;
    for (unsigned target = 0; target < files.size(); ++target) reports.push_back({target, &files[target]});
    const std::vector<TMergedFile> merged = MergeReports(reports, FirstTargets(files.size()));
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(Merged(merged[0]), row.Expected);
  }
}

// Two files are shared by name, and each target has a Blizzard.j of its own. The shared ones keep
// their places and the two others go between them, the first target's before the second's, which
// makes four files out of six.
TEST(MergeReports, FilesByNameWithTheirTargetsFailuresAndNotes) {
  std::vector<TRecordedFile> classic = {File("map.w3x(scripts\\common.j)"), File("n126/Blizzard.j"), File("map.w3x")};
  std::vector<TRecordedFile> reforged = {File("map.w3x(scripts\\common.j)"), File("n133/Blizzard.j"), File("map.w3x")};
  // The same file name stands in for a different natives file on each target, so the merged file
  // must keep both notes, each with its target's bit.
  classic[0].Replaces = "n126/common.j";
  reforged[0].Replaces = "n133/common.j";
  classic[2].Failure = TRecordedFailure{"EOutOfMemory", "Out of memory", 3};
  reforged[2].Diagnostics.push_back(At(2, 1, "x", TSeverity::Warning));
  // Set by hand because File counted the warnings before this diagnostic was added.
  reforged[2].Warnings = 1;
  reforged[2].Lines = 7;
  const std::vector<TMergedFile> merged = MergeReports({{0, &classic}, {1, &reforged}}, FirstTargets(2));
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].Name, "map.w3x(scripts\\common.j)");
  EXPECT_EQ(merged[1].Name, "n126/Blizzard.j");
  EXPECT_EQ(merged[2].Name, "n133/Blizzard.j");
  EXPECT_EQ(merged[3].Name, "map.w3x");
  EXPECT_EQ(merged[0].Targets, 3u);
  EXPECT_EQ(merged[1].Targets, 1u);
  EXPECT_EQ(merged[2].Targets, 2u);
  ASSERT_EQ(merged[0].Replacements.size(), 2u);
  EXPECT_EQ(merged[0].Replacements[1].Replaces, "n133/common.j");
  EXPECT_EQ(merged[0].Replacements[1].Targets, 2u);
  // Failed on one target only: counted as an error beside the other's
  // warning, with the line count of the target that read it.
  const TMergedFile& map = merged[3];
  ASSERT_EQ(map.Failures.size(), 1u);
  EXPECT_EQ(map.Failures[0].Targets, 1u);
  EXPECT_FALSE(map.Failed);
  // 7 is the count set for the second target; the first one, which failed, still has the 10 that
  // File gave it.
  EXPECT_EQ(map.Lines, 7u);
  EXPECT_EQ(map.Errors(), 1u);
  EXPECT_EQ(map.Warnings, 1u);
  EXPECT_EQ(map.Summary().Errors(), 1u);
}

// --- through the program -------------------------------------------------------------

class TargetsTest : public TFolderTest {
 protected:
  TargetsTest() : TFolderTest("vorlane-targets-", 300) {}

  // Natives for two patches, the newer with one native more.
  void WriteNatives() {
    // KillUnit is in both files and BlzGetUnitArmor just in the newer one. A script calling the
    // latter therefore has a fault on the 1.26 target alone, while a wrong argument to KillUnit is
    // a fault on both.
    WriteText(Dir / "n126/common.j", "type unit extends handle\nnative KillUnit takes unit u returns nothing\n");
    WriteText(Dir / "n133/common.j",
              "type unit extends handle\nnative KillUnit takes unit u returns nothing\n"
              "native BlzGetUnitArmor takes unit u returns real\n");
  }
};

// The order matters: classic is the first target and reforged the second. The text ends inside the
// reforged table, so a key appended to it belongs to that target, and a key for the whole project
// has to be put in front.
const char* const TwoTargets =
    "[targets.classic]\npatch = \"1.26\"\nnatives = [\"n126/common.j\"]\n"
    "[targets.reforged]\npatch = \"1.33\"\nnatives = [\"n133/common.j\"]\n";

// A project file whose targets cannot be used: one line on standard error
// naming the file, the line and the fault; nothing checked; status 255.
TEST_F(TargetsTest, BadTargets) {
  struct TCase {
    std::string Text;
    std::string Error;
  };
  std::string thousand;
  for (int i = 0; i < 1000; ++i)
    thousand += "[targets.t" + std::to_string(i) + "]\npatch = \"1.26\"\nnatives = [\"n126/common.j\"]\n";
  const TCase cases[] = {
      {"[targets.classic]\npatch = \"1.26\"\n", "vorlane.toml:1: target 'classic' has no natives"},
      {"[targets.classic]\npatch = \"1.26\"\nnatives = []\n", "vorlane.toml:3: 'targets.classic.natives' names no natives file"},
      {"[targets.classic]\nnatives = [\"n126/common.j\"]\n", "vorlane.toml:1: target 'classic' has no patch"},
      {"[targets.classic]\npatch = \"1.x\"\nnatives = [\"a.j\"]\n",
       "vorlane.toml:2: 'targets.classic.patch' is not a patch of the game: '1.x'"},
      {"[targets.classic]\npatch = 1.26\nnatives = [\"a.j\"]\n", "vorlane.toml:2: 'targets.classic.patch' must be a string"},
      {"[targets.classic]\npatch = \"1.26\"\nnatives = \"a.j\"\n",
       "vorlane.toml:3: 'targets.classic.natives' must be a list of strings"},
      {"[targets.classic]\npatch = \"1.26\"\nnatives = [\"a.j\"]\nnative = []\n",
       "vorlane.toml:4: unknown key 'targets.classic.native'; the keys of a target are"},
      {"[targets.classic]\npatch = \"1.26\"\nnatives = [\"a.j\"]\nprofile = \"fast\"\n",
       "vorlane.toml:4: unknown profile 'fast'"},
      {"targets = 1\n", "vorlane.toml:1: 'targets' must be a table"},
      {"[targets]\nclassic = \"1.26\"\n", "vorlane.toml:2: 'targets.classic' must be a table"},
      {"[targets.\"the old one\"]\npatch = \"1.26\"\nnatives = [\"a.j\"]\n",
       "vorlane.toml:1: the target name 'the old one' may hold only"},
      {"[targets." + std::string(65, 'a') + "]\npatch = \"1.26\"\nnatives = [\"a.j\"]\n", "may hold only letters"},
      // Two targets of one name: the reader refuses the second table.
      {"[targets.a]\npatch = \"1.26\"\nnatives = [\"a.j\"]\n[targets.a]\npatch = \"1.27\"\n", "vorlane.toml:4: "},
      {"[targets.Lan]\npatch = \"1.26\"\nnatives = [\"a.j\"]\n[targets.lan]\npatch = \"1.27\"\nnatives = [\"a.j\"]\n",
       "vorlane.toml:4: targets 'Lan' and 'lan' have the same name but for case"},
      {thousand, "vorlane.toml:193: more than 64 targets"},
  };
  WriteNatives();
  // With usable natives and a correct script in the folder, an empty standard output means that
  // the run stopped at the project file, not that it found nothing to check.
  WriteText(Dir / "a.j", "function f takes nothing returns nothing\nendfunction\n");
  for (const TCase& c : cases) {
    // Cut short so that the text with a thousand targets does not flood a failure's output.
    SCOPED_TRACE(c.Text.substr(0, 200));
    WriteText(Dir / "vorlane.toml", c.Text);
    TRunResult run = Run({});
    EXPECT_EQ(run.Status, 255);
    EXPECT_EQ(run.Stdout, "");
    EXPECT_NE(run.Stderr.find(c.Error), std::string::npos) << run.Stderr;
    // One line break means one line: the first fault ends the reading, with no further messages
    // after it.
    EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 1) << run.Stderr;
  }
}

TEST_F(TargetsTest, CommandLinesThatCannotBeUsed) {
  WriteNatives();
  WriteText(Dir / "a.j", "function f takes nothing returns nothing\nendfunction\n");
  struct TCase {
    std::vector<std::string> Args;
    std::string Error;
    bool Project;
  };
  // The names after --target are a list split at commas, so a value of just blanks and a comma
  // names none. In the first row classic exists and nope does not, and the one unknown name is
  // enough to refuse the run.
  const TCase cases[] = {
      {{"--target", "classic,nope"}, "vorlane: unknown target 'nope'; the targets of vorlane.toml are classic, reforged", true},
      {{"--target", " , "}, "vorlane: --target needs the names of targets of the project", true},
      {{"--target"}, "vorlane: option '--target' needs a value", true},
      {{"--target=classic"}, "vorlane: unknown target 'classic'; vorlane.toml has no targets", false},
      // The classic command line has no targets.
      {{"n126/common.j", "a.j", "--target", "classic"}, "vorlane: --target picks targets of a project", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.front() + " " + c.Args.back());
    // The row without targets still gets a valid project file, so what is refused is the option
    // and not the project.
    WriteText(Dir / "vorlane.toml", c.Project ? TwoTargets : "[natives]\nmap = [\"n126/common.j\"]\n");
    TRunResult run = Run(c.Args);
    EXPECT_EQ(run.Status, 255);
    EXPECT_EQ(run.Stdout, "");
    // A search that may match at position 0 only: standard error must begin with the text, and
    // more may follow it.
    EXPECT_EQ(run.Stderr.rfind(c.Error, 0), 0u) << run.Stderr;
  }
  // Without --target, the same classic command line checks as it always has.
  TRunResult classic = Run({"n126/common.j", "a.j"});
  // The project file with two targets from the last row is still in place, so files named on the
  // command line are checked without regard to it.
  EXPECT_EQ(classic.Status, 0);
  EXPECT_EQ(classic.Stdout,
            "Parse successful:        2 lines: n126/common.j\nParse successful:        2 lines: a.j\n"
            "Parse successful:        4 lines: <total>\n");
}

// Scripts of both kinds, faults of one target and of both, failures and a
// map: the report is the same for any number of jobs, in every format.
TEST_F(TargetsTest, SameBytesForAnyNumberOfJobsInEveryFormat) {
  WriteNatives();
  WriteText(Dir / "n126/common.ai", "function AI takes nothing returns nothing\nendfunction\n");
  // The first added key lands in the reforged table, which is still open at the end of TwoTargets.
  // Classic gets no ai-natives of its own; the natives table that follows lists AI natives outside
  // the targets.
  WriteText(Dir / "vorlane.toml", std::string(TwoTargets) + "ai-natives = [\"n133/common.j\", \"n126/common.ai\"]\n"
                                                          "[natives]\nai = [\"n126/common.j\", \"n126/common.ai\"]\n");
  // The three steps 3, 4 and 5 mix the faults: 10 scripts call the native that classic lacks, 8
  // pass an integer where a unit is wanted, and 6 are AI scripts that call AI(). Script 0 has all
  // three calls, script 1 none.
  for (int i = 0; i < 30; ++i) {
    std::string body = "function main takes nothing returns nothing\n";
    if (i % 3 == 0) body += "    local real r = BlzGetUnitArmor(null)\n";
    if (i % 4 == 0) body += "    call KillUnit(" + std::to_string(i) + ")\n";
    if (i % 5 == 0) body += "    call AI()\n";
    body += "endfunction\n";
    WriteText(Dir / ("m" + std::to_string(i % 4)) / ("s" + std::to_string(i) + (i % 5 ? ".j" : ".ai")), body);
  }
  // 1500 parentheses that are never closed bring about the ENestingTooDeep looked for below, so
  // that the reports hold a failure beside ordinary diagnostics.
  WriteText(Dir / "deep.j", "function main takes nothing returns nothing\n    call KillUnit(" + std::string(1500, '(') + "\n");
  // The map is a folder with a map's name. Own is declared just in the map's own scripts/common.j,
  // not in the natives of either target.
  WriteText(Dir / "maps/m.w3x/war3map.j", "function main takes nothing returns nothing\n    call Own()\nendfunction\n");
  WriteText(Dir / "maps/m.w3x/scripts/common.j", "type unit extends handle\nnative Own takes nothing returns nothing\n");
  WriteText(Dir / "maps/m.w3x/war3map.w3i", MapInfoBytes({}));
  for (const char* format : {"text", "gcc", "github", "json", "sarif"}) {
    SCOPED_TRACE(format);
    const std::string option = std::string("--format=") + format;
    // The run with one job is the reference. The checks after it make sure that it holds a failure
    // and a diagnostic, since equal but empty reports would prove nothing.
    TRunResult one = Run({option, "--jobs", "1"});
    EXPECT_EQ(one.Status, 1);
    EXPECT_NE(one.Stdout.find("ENestingTooDeep"), std::string::npos);
    EXPECT_NE(one.Stdout.find("BlzGetUnitArmor"), std::string::npos);
    for (const char* jobs : {"2", "4", "16"}) {
      TRunResult many = Run({option, "--jobs", jobs});
      EXPECT_EQ(many.Stdout, one.Stdout) << "--jobs " << jobs;
      EXPECT_EQ(many.Status, one.Status);
    }
  }
}

// Each target's part of the merged report is the report of that target
// alone: its total line is the one --target gives, each of its diagnostic
// and failure lines is in the merged report (naming it when the other
// target does not give it), and json's verdicts are its counts.
TEST_F(TargetsTest, EachTargetsPartIsItsRunAlone) {
  WriteNatives();
  // select has to come before the first table header: in TOML a key after a header belongs to that
  // table.
  WriteText(Dir / "vorlane.toml", "select = [\"warnings\"]\n" + std::string(TwoTargets));
  // Between them the three scripts give a fault of classic alone (BlzGetUnitArmor), faults of both
  // targets (KillUnit(3) and the expression that breaks off after +) and a warning for an unused
  // local.
  WriteText(Dir / "maps/a.j",
            "function main takes nothing returns nothing\n    local unit u = null\n"
            "    local real armor = BlzGetUnitArmor(u)\n    call KillUnit(3)\nendfunction\n");
  WriteText(Dir / "maps/b.j", "function main takes nothing returns nothing\n    local integer unused\nendfunction\n");
  WriteText(Dir / "maps/c.j", "function f takes nothing returns real\n    return BlzGetUnitArmor(null) +\nendfunction\n");
  const TRunResult both = Run({});
  const json merged = json::parse(Run({"--format=json"}).Stdout);
  for (const std::string target : {"classic", "reforged"}) {
    SCOPED_TRACE(target);
    const TRunResult alone = Run({"--target", target});
    const std::vector<std::string> lines = Lines(alone.Stdout);
    // Must stop the test here: with fewer than two lines, the unsigned size() - 2 below would wrap
    // around.
    ASSERT_GE(lines.size(), 2u);
    // Its total line, as the target's line of the merged run.
    const std::string total = lines[lines.size() - 2];
    // Turns the total of the single run into the line the merged run prints for that target. A
    // failed total loses its last word, " total", and gains " on target classic"; in a successful
    // one "<total>" becomes "<target classic>".
    const std::string own = total.rfind("Parse failed: ", 0) == 0
                                ? total.substr(0, total.size() - std::string(" total").size()) + " on target " + target
                                : total.substr(0, total.find("<total>")) + "<target " + target + ">";
    EXPECT_TRUE(HasLine(both.Stdout, own)) << own << "\n" << both.Stdout;
    for (const std::string& line : lines) {
      // A diagnostic has a colon after the file name, as in "maps/a.j:3:", while a successful
      // summary line ends with the name and is passed over.
      if (line.find(".j:") == std::string::npos) continue;  // summary lines
      const bool same = HasLine(both.Stdout, line);
      const bool named = HasLine(both.Stdout, line + " [on " + target + "]");
      EXPECT_TRUE(same || named) << line << "\n" << both.Stdout;
    }
    const json single = json::parse(Run({"--format=json", "--target", target}).Stdout);
    for (std::size_t i = 0; i < single["files"].size(); ++i) {
      const json& file = single["files"][i];
      for (const json& other : merged["files"])
        if (other["name"] == file["name"]) {
          EXPECT_EQ(other["targets"][target]["errors"], file["errors"]) << file["name"];
          // A file entry without a warnings key counts as zero warnings.
          EXPECT_EQ(other["targets"][target]["warnings"], file.value("warnings", 0)) << file["name"];
        }
    }
    EXPECT_EQ(merged["totals"]["targets"][target]["errors"], single["totals"]["errors"]);
    EXPECT_EQ(merged["totals"]["targets"][target]["lines"], single["totals"]["lines"]);
  }
  // The worst target's status: errors on both.
  EXPECT_EQ(both.Status, 1);
}

// A map whose war3map.w3i is newer than a target's patch: the warning
// map-too-new on that target, on the map's first line, by the format or by
// the game version it was saved for; off like any rule; an error with
// warnings-as-errors, which then sets the exit status.
TEST_F(TargetsTest, MapsTooNewForATarget) {
  WriteNatives();
  struct TRow {
    std::uint32_t Format;
    std::uint32_t Version[4];
    const char* Patch;
    std::string Expected;  // the line, or empty for none
  };
  // The format is looked at first. Format 31 needs 1.32, so on 1.26 the format message is given
  // although the saved version is newer too. Patch 1.32.6 does read format 31, and there the
  // version decides: 8 is above 6. With plain 1.32 the third part is not compared and no warning
  // follows. Formats 25 and 18 have no first patch, and their version is all zeros.
  const TRow rows[] = {
      {31, {1, 32, 8, 15801}, "1.26",
       "maps/m.w3x:1: warning: war3map.w3i has format 31, which the game reads from patch 1.32 on, not patch 1.26 [map-too-new] [on t]"},
      {28, {1, 31, 1, 12164}, "1.30.4",
       "maps/m.w3x:1: warning: war3map.w3i has format 28, which the game reads from patch 1.31 on, not patch 1.30.4 [map-too-new] [on t]"},
      {33, {2, 0, 3, 22988}, "1.36",
       "maps/m.w3x:1: warning: war3map.w3i has format 33, which the game reads from patch 2.0.3 on, not patch 1.36 [map-too-new] [on t]"},
      {31, {1, 32, 8, 15801}, "1.32.6",
       "maps/m.w3x:1: warning: The map was saved for game version 1.32.8.15801, newer than patch 1.32.6 [map-too-new] [on t]"},
      {31, {1, 32, 8, 15801}, "1.32", ""},
      {31, {1, 36, 1, 20719}, "2.0", ""},
      {28, {1, 31, 1, 12164}, "1.31", ""},
      {25, {}, "1.24b", ""},
      {18, {}, "1.0", ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Patch + std::string(" ") + std::to_string(row.Format));
    TMapInfoSample info;
    info.Format = row.Format;
    std::copy(std::begin(row.Version), std::end(row.Version), info.GameVersion);
    WriteText(Dir / "maps/m.w3x/war3map.j", "function main takes nothing returns nothing\nendfunction\n");
    WriteText(Dir / "maps/m.w3x/war3map.w3i", MapInfoBytes(info));
    // A second target that reads every map, so that the warning names its own.
    WriteText(Dir / "vorlane.toml", "[targets.t]\npatch = \"" + std::string(row.Patch) +
                                        "\"\nnatives = [\"n126/common.j\"]\n[targets.new]\npatch = \"9.0\"\nnatives = "
                                        "[\"n133/common.j\"]\n");
    TRunResult run = Run({});
    // A warning alone leaves the exit status at 0.
    EXPECT_EQ(run.Status, 0);
    if (row.Expected.empty()) {
      EXPECT_EQ(run.Stdout.find("map-too-new"), std::string::npos) << run.Stdout;
      continue;
    }
    EXPECT_TRUE(HasLine(run.Stdout, row.Expected)) << run.Stdout;
    // The count of one warning shows that a map too new by both format and version is reported
    // once.
    EXPECT_TRUE(HasLine(run.Stdout, "Parse successful:        2 lines, 1 warning: maps/m.w3x")) << run.Stdout;
  }
  // Off like any rule; an error under warnings-as-errors, for that target.
  TRunResult off = Run({"--ignore", "map-too-new"});
  EXPECT_EQ(off.Stdout.find("map-too-new"), std::string::npos) << off.Stdout;
  // With a single target left, the expected line has no "[on t]" at its end. As an error it also
  // loses the word "warning:" and the rule's name.
  WriteText(Dir / "vorlane.toml", "[targets.t]\npatch = \"1.26\"\nnatives = [\"n126/common.j\"]\n");
  TMapInfoSample reforged;
  // Replaces the format 18 file of the last row with the sample's defaults, whose format is 31.
  WriteText(Dir / "maps/m.w3x/war3map.w3i", MapInfoBytes(reforged));
  TRunResult error = Run({"--warnings-as-errors"});
  EXPECT_EQ(error.Status, 1);
  EXPECT_TRUE(HasLine(error.Stdout, "maps/m.w3x:1: war3map.w3i has format 31, which the game reads from patch 1.32 on, "
                                    "not patch 1.26"))
      << error.Stdout;
  // The map's natives and its script: the warning goes with the script.
  WriteText(Dir / "maps/m.w3x/scripts/common.j", "type unit extends handle\n");
  const json report = json::parse(Run({"--format=json"}).Stdout);
  for (const json& file : report["files"])
    if (file["name"] == "maps/m.w3x") {
      // Guards the index on the next line, which needs at least one element.
      ASSERT_FALSE(file["diagnostics"].empty());
      EXPECT_EQ(file["diagnostics"][0]["code"], "map-too-new");
      EXPECT_EQ(file["map"]["w3iFormat"], 31);
    }
}

// The real maps with the natives of patch 1.26 and of 1.33: what the newer
// patch added is undeclared on the older one only, and both maps (saved
// with 1.32 and 1.36) are too new for 1.26.
TEST_F(TargetsTest, RealMapsOnTwoPatches) {
  const fs::path maps = VORLANE_MAPS_DIR;
  // The maps may be absent, and the test is then skipped, not failed. This has to come before the
  // copying, which would throw on a missing file.
  for (const char* file : {"example.w3x", "ai-test.w3m", "scripts/common.j", "scripts/Blizzard.j",
                           "scripts/reforged-common.j", "scripts/reforged-blizzard.j"})
    if (!fs::exists(maps / file)) GTEST_SKIP() << "no " << (maps / file);
  // The test works on copies in its own folder, so the project file can name them by relative
  // paths.
  fs::create_directories(Dir / "natives");
  for (const char* file : {"common.j", "Blizzard.j", "reforged-common.j", "reforged-blizzard.j"})
    fs::copy_file(maps / "scripts" / file, Dir / "natives" / file, fs::copy_options::overwrite_existing);
  fs::create_directories(Dir / "maps");
  fs::copy_file(maps / "example.w3x", Dir / "maps/example.w3x");
  fs::copy_file(maps / "ai-test.w3m", Dir / "maps/ai-test.w3m");
  // Patch 1.36.1 is past 1.32, from which format 31 is read, so the maps' format is too new for
  // classic alone.
  WriteText(Dir / "vorlane.toml",
            "[targets.classic]\npatch = \"1.26\"\nnatives = [\"natives/common.j\", \"natives/Blizzard.j\"]\n"
            "[targets.reforged]\npatch = \"1.36.1\"\nnatives = [\"natives/reforged-common.j\", "
            "\"natives/reforged-blizzard.j\"]\n");
  TRunResult run = Run({"--jobs", "2"});
  EXPECT_EQ(run.Status, 1);
  std::size_t classicOnly = 0, reforgedOnly = 0;
  for (const std::string& line : Lines(run.Stdout)) {
    const std::string suffix = " [on classic]";
    // The length is compared first because size() is unsigned: on a shorter line the subtraction
    // would wrap, and compare would throw for a position past the end.
    classicOnly += line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
    reforgedOnly += line.find("[on reforged]") != std::string::npos;
  }
  // The two maps' map-too-new warnings already make two such lines, so a third must come from
  // something else, such as an undeclared native.
  EXPECT_GT(classicOnly, 2u);
  EXPECT_EQ(reforgedOnly, 0u) << run.Stdout;
  EXPECT_TRUE(HasLine(run.Stdout, "maps/example.w3x:64: Undeclared identifier 'BlzCreateUnitWithSkin' [on classic]"))
      << run.Stdout;
  for (const char* map : {"maps/example.w3x", "maps/ai-test.w3m"})
    EXPECT_TRUE(HasLine(run.Stdout, std::string(map) +
                                        ":1: warning: war3map.w3i has format 31, which the game reads from patch 1.32 "
                                        "on, not patch 1.26 [map-too-new] [on classic]"))
        << map;
  const std::vector<std::string> lines = Lines(run.Stdout);
  ASSERT_GE(lines.size(), 2u);
  // The last target's line reports success although the run's status is 1: the errors are those of
  // classic.
  EXPECT_EQ(lines.back().rfind("Parse successful: ", 0), 0u) << lines.back();
  EXPECT_NE(lines.back().find("<target reforged>"), std::string::npos);
}

}  // namespace
