// The output formats through the real executable: every golden case in
// every format read back and compared with its text report, the SARIF
// validator on real logs, the manual's editor patterns on real gcc lines, and
// hostile names and texts (quotes, backslashes, control bytes, invalid UTF-8,
// very long lines).
#include <stdlib.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FolderTest.h"
#include "RunVorlane.h"
#include "TempDir.h"

namespace fs = std::filesystem;
// Objects keep the order of their members: a run's targets are in order.
using json = nlohmann::ordered_json;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class FormatsTest : public TFolderTest {
 protected:
  FormatsTest() : TFolderTest("vorlane-formats-") {}

  void Write(const std::string& name, const std::string& bytes) {
    fs::create_directories((Dir / name).parent_path());
    std::ofstream file(Dir / name, std::ios::binary);
    file << bytes;
    ASSERT_TRUE(file.good()) << name;
  }

  // Runs with a format given first (and without the hints); answers
  // standard output.
  std::string RunFormat(const std::string& format, std::vector<std::string> args, int* status = nullptr) {
    args.insert(args.begin(), {"--format=" + format, "--no-hints"});
    TRunResult run = Run(args);
    EXPECT_EQ(run.Stderr, "") << format;
    if (status) *status = run.Status;
    return run.Stdout;
  }
};

// --- the text report rebuilt from the json document -------------------------

std::string Errors(std::uint64_t n, const char* one, const char* many) { return std::to_string(n) + (n == 1 ? one : many); }

// The warnings part of a summary line: empty without warnings.
std::string Warnings(const json& counts, const char* before) {
  std::uint64_t n = counts.value("warnings", std::uint64_t{0});
  return n ? before + Errors(n, " warning", " warnings") : std::string();
}

std::string SuccessLine(std::uint64_t lines, const std::string& name, const std::string& warnings = "") {
  char count[32];
  std::snprintf(count, sizeof count, "%8llu", static_cast<unsigned long long>(lines));
  return "Parse successful: " + std::string(count) + " lines" + warnings + ": " + name;
}

// A line of the text report as the json document describes it. A
// diagnostic's line number in text lies within its start and end lines (it
// is the line where a string literal over several lines ends).
struct TExpectedLine {
  std::string Exact;             // the whole line, or for a diagnostic the part before the number
  std::string After;             // a diagnostic: ": " and the message
  std::uint64_t First = 0, Last = 0;
  bool Diagnostic = false;

  bool Matches(const std::string& line) const {
    if (!Diagnostic) return line == Exact;
    for (std::uint64_t n = First; n <= Last; ++n)
      if (line == Exact + std::to_string(n) + After) return true;
    return false;
  }
};

std::ostream& operator<<(std::ostream& out, const TExpectedLine& line) {
  if (!line.Diagnostic) return out << line.Exact;
  return out << line.Exact << "[" << line.First << "-" << line.Last << "]" << line.After;
}

// In a run with targets, what a line of only some of them ends with: their
// names, from a "targets" list (a part of every target has none).
std::string TargetSuffix(const json& names) {
  if (names.empty()) return "";
  std::string suffix = " [on ";
  for (std::size_t i = 0; i < names.size(); ++i) suffix += (i ? ", " : "") + names[i].get<std::string>();
  return suffix + "]";
}

std::string TargetSuffixOf(const json& part) { return part.contains("targets") ? TargetSuffix(part["targets"]) : ""; }

// The notes of a map's natives checked in place of a file: one, or with
// targets one per file they stand for, in the targets' order, naming the
// targets unless every target of the run has it.
void AddReplacementNotes(const json& file, const json& runTargets, std::vector<std::string>& notes) {
  const std::string name = file.at("name");
  if (!file.contains("targets")) {
    if (file.contains("replaces")) notes.push_back(name + ": note: checked in place of " + file.at("replaces").get<std::string>());
    return;
  }
  std::vector<std::pair<std::string, json>> groups;
  for (const auto& [target, verdict] : file.at("targets").items()) {
    if (!verdict.contains("replaces")) continue;
    const std::string replaces = verdict.at("replaces");
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == replaces; });
    if (group == groups.end()) group = groups.insert(groups.end(), {replaces, json::array()});
    group->second.push_back(target);
  }
  for (const auto& [replaces, targets] : groups)
    notes.push_back(name + ": note: checked in place of " + replaces +
                    (targets.size() == runTargets.size() ? "" : TargetSuffix(targets)));
}

std::vector<TExpectedLine> TextFromJson(const json& document) {
  std::vector<TExpectedLine> lines;
  auto exact = [&](std::string text) { lines.push_back({std::move(text), "", 0, 0, false}); };
  const json& totals = document.at("totals");
  const json runTargets = totals.contains("targets") ? totals.at("targets") : json::object();
  for (const json& file : document.at("files")) {
    const std::string name = file.at("name");
    // A map's natives checked in place of a file: the note line before them.
    std::vector<std::string> notes;
    AddReplacementNotes(file, runTargets, notes);
    for (std::string& note : notes) exact(std::move(note));
    // Map checks that its map's data left undone: their note before the diagnostics.
    if (file.contains("note")) exact(name + ": note: " + file.at("note").get<std::string>());
    for (const json& d : file.at("diagnostics")) {
      bool warning = d.value("severity", "error") == "warning";
      std::string after = warning ? ": warning: " + d.at("message").get<std::string>() + " [" +
                                        d.at("code").get<std::string>() + "]"
                                  : ": " + d.at("message").get<std::string>();
      lines.push_back({name + ":", after + TargetSuffixOf(d), d.at("line"), d.at("endLine"), true});
    }
    const json& failure = file.at("failure");
    if (!failure.is_null())
      exact(name + ":" + std::to_string(failure.at("line").get<std::uint64_t>()) + ": " +
            failure.at("kind").get<std::string>() + ": " + failure.at("message").get<std::string>() +
            TargetSuffixOf(failure));
    std::uint64_t errors = file.at("errors");
    exact(errors == 0 ? SuccessLine(file.at("lines"), name, Warnings(file, ", "))
                      : name + " failed with " + Errors(errors, " error", " errors") + Warnings(file, " and "));
  }
  std::uint64_t errors = totals.at("errors");
  exact(errors == 0 ? SuccessLine(totals.at("lines"), "<total>", Warnings(totals, ", "))
                    : "Parse failed: " + Errors(errors, " error", " errors") + Warnings(totals, " and ") + " total");
  // Each target's total line after the run's.
  for (const auto& [target, verdict] : runTargets.items()) {
    std::uint64_t own = verdict.at("errors");
    exact(own == 0 ? SuccessLine(verdict.at("lines"), "<target " + target + ">", Warnings(verdict, ", "))
                   : "Parse failed: " + Errors(own, " error", " errors") + Warnings(verdict, " and ") + " on target " +
                         target);
  }
  return lines;
}

void ExpectSameReport(const std::vector<std::string>& text, const std::vector<TExpectedLine>& fromJson) {
  ASSERT_EQ(text.size(), fromJson.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    EXPECT_TRUE(fromJson[i].Matches(text[i])) << "text:      " << text[i] << "\nfrom json: " << fromJson[i];
}

struct TCase {
  fs::path Path;
  std::vector<std::pair<std::string, std::string>> Files;
  std::vector<std::string> Args;
};

// The files and arguments of a golden case (the format is described in
// GoldenTest.cpp); the expected output is not needed here.
TCase ReadCase(const fs::path& path) {
  TCase result{path, {}, {}};
  bool haveArgs = false;
  std::string* content = nullptr;
  for (const std::string& line : Lines(ReadText(path))) {
    if (line.rfind("=== file ", 0) == 0) {
      result.Files.emplace_back(line.substr(9), "");
      content = &result.Files.back().second;
    } else if (line.rfind("=== args", 0) == 0) {
      std::istringstream words(line.substr(8));
      for (std::string word; words >> word;) result.Args.push_back(word);
      haveArgs = true;
      content = nullptr;
    } else if (line.rfind("===", 0) == 0) {
      content = nullptr;
      if (line == "=== stdout") break;
    } else if (content) {
      *content += line + "\n";
    }
  }
  if (!haveArgs)
    for (const auto& file : result.Files) result.Args.push_back(file.first);
  return result;
}

std::vector<TCase> GoldenCases() {
  std::vector<TCase> cases;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(VORLANE_TEST_DATA) / "golden"))
    if (entry.path().extension() == ".test") cases.push_back(ReadCase(entry.path()));
  std::sort(cases.begin(), cases.end(), [](const TCase& a, const TCase& b) { return a.Path < b.Path; });
  return cases;
}

// Whether a case is no report to compare across formats: it names its own
// format, or asks for something else (help, the version, init).
bool NamesFormat(const std::vector<std::string>& args) {
  // vorlane format writes no check report.
  if (!args.empty() && args.front() == "format") return true;
  for (const std::string& arg : args)
    if (arg.rfind("--format", 0) == 0 || arg == "--help" || arg == "--version" || arg == "init") return true;
  return false;
}

// Whether a case asks for a language (--lang, or lang in its project file) or
// for a rule's explanation: the lines made from the json values below are
// English reports.
bool NotAnEnglishReport(const TCase& golden) {
  for (const std::string& arg : golden.Args)
    if (arg.rfind("--lang", 0) == 0 || arg.rfind("--explain", 0) == 0 || arg == "--rules") return true;
  for (const auto& [name, content] : golden.Files)
    if (name.ends_with("vorlane.toml") && content.find("lang") != std::string::npos) return true;
  return false;
}

// Every golden case, in every format: the same report, the same status.
TEST_F(FormatsTest, EveryGoldenCaseGivesTheSameReportInEveryFormat) {
  std::vector<TCase> cases = GoldenCases();
  ASSERT_FALSE(cases.empty());
  int checked = 0;
  for (const TCase& golden : cases) {
    if (NamesFormat(golden.Args) || NotAnEnglishReport(golden)) continue;
    SCOPED_TRACE(golden.Path.string());
    // Windows may refuse to remove the folder a program has just run in;
    // the files of the case are written afresh either way.
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
    fs::create_directories(Dir);
    for (const auto& [name, content] : golden.Files) Write(name, content);

    TRunResult text = Run(golden.Args);
    int status = 0;
    std::string textNamed = RunFormat("text", golden.Args, &status);
    EXPECT_EQ(textNamed, text.Stdout) << "--format=text differs from the default";
    EXPECT_EQ(status, text.Status);

    std::string jsonOut = RunFormat("json", golden.Args, &status);
    EXPECT_EQ(status, text.Status);
    json document;
    ASSERT_NO_THROW(document = json::parse(jsonOut)) << jsonOut;
    std::vector<std::string> textLines = Lines(text.Stdout);
    ExpectSameReport(textLines, TextFromJson(document));

    // gcc: every diagnostic and failure line from the json values, each
    // diagnostic with its rule's name and its hint as a note after it.
    std::vector<std::string> gcc;
    std::size_t reported = 0;
    for (const json& file : document.at("files")) {
      const std::string name = file.at("name");
      for (const json& d : file.at("diagnostics")) {
        bool warning = d.value("severity", "error") == "warning";
        const std::string place =
            name + ":" + std::to_string(d.at("line").get<int>()) + ":" + std::to_string(d.at("column").get<int>());
        gcc.push_back(place + (warning ? ": warning: " : ": error: ") + d.at("message").get<std::string>() + " [" +
                      d.at("code").get<std::string>() + "]" + TargetSuffixOf(d));
        ++reported;
        if (d.contains("hint")) gcc.push_back(place + ": note: " + d.at("hint").get<std::string>());
      }
      if (!file.at("failure").is_null())
        gcc.push_back(name + ":" + std::to_string(file["failure"]["line"].get<int>()) + ": error: " +
                      file["failure"]["kind"].get<std::string>() + ": " +
                      file["failure"]["message"].get<std::string>() + TargetSuffixOf(file["failure"]));
    }
    std::vector<std::string> gccLines = Lines(RunFormat("gcc", golden.Args, &status));
    EXPECT_EQ(status, text.Status);
    std::vector<std::string> gccErrors(gccLines.begin(), gccLines.end());
    const std::regex noteAtPlace("^.+:[0-9]+:[0-9]+: note: .*");
    std::erase_if(gccErrors, [&](const std::string& line) {
      return line.find(": error: ") == std::string::npos && line.find(": warning: ") == std::string::npos &&
             !std::regex_match(line, noteAtPlace);
    });
    EXPECT_EQ(gccErrors, gcc);

    // github: one command per diagnostic and failure, the rest as in text.
    std::vector<std::string> githubLines = Lines(RunFormat("github", golden.Args, &status));
    EXPECT_EQ(status, text.Status);
    std::size_t commands = std::count_if(githubLines.begin(), githubLines.end(),
                                         [](const std::string& line) {
                                           return line.rfind("::error ", 0) == 0 || line.rfind("::warning ", 0) == 0;
                                         });
    EXPECT_EQ(commands, reported + static_cast<std::size_t>(std::count_if(
                                          document.at("files").begin(), document.at("files").end(),
                                          [](const json& file) { return !file.at("failure").is_null(); })));
    EXPECT_EQ(githubLines.size(), textLines.size());

    // sarif: a result per diagnostic, a notification per failure.
    std::string sarifOut = RunFormat("sarif", golden.Args, &status);
    EXPECT_EQ(status, text.Status);
    json sarif;
    ASSERT_NO_THROW(sarif = json::parse(sarifOut)) << sarifOut;
    std::size_t diagnostics = 0, failures = 0;
    for (const json& file : document.at("files")) {
      diagnostics += file.at("diagnostics").size();
      failures += !file.at("failure").is_null();
    }
    EXPECT_EQ(sarif["runs"][0]["results"].size(), diagnostics);
    const json& notifications = sarif["runs"][0]["invocations"][0]["toolExecutionNotifications"];
    EXPECT_EQ(std::count_if(notifications.begin(), notifications.end(),
                            [](const json& notification) { return notification["level"] == "error"; }),
              static_cast<std::ptrdiff_t>(failures));
    // A note of map checks left undone: a notification of the map.
    std::vector<std::string> notes, sarifNotes;
    for (const json& file : document.at("files"))
      if (file.contains("note")) notes.push_back(file.at("name").get<std::string>() + ": " + file.at("note").get<std::string>());
    for (const json& notification : notifications)
      if (notification["descriptor"]["id"] == "map-data") sarifNotes.push_back(notification["message"]["text"]);
    EXPECT_EQ(sarifNotes, notes);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// --- SARIF validation ----------------------------------------------------------

// The validator's errors on a log (the log is written into `dir`).
std::size_t ValidatorErrors(const fs::path& tool, const fs::path& dir, const std::string& log, std::string& report) {
  std::ofstream(dir / "out.sarif", std::ios::binary) << log;
  std::string command = "cd '" + dir.string() + "' && '" + tool.string() +
                        "' validate out.sarif --output validation.sarif --log ForceOverwrite --level Error"
                        " > validator.txt 2>&1";
  int status = std::system(command.c_str());
  report = ReadText(dir / "validator.txt");
  if (status != 0) return SIZE_MAX;
  json validation = json::parse(ReadText(dir / "validation.sarif"));
  std::size_t errors = 0;
  for (const json& result : validation["runs"][0]["results"])
    if (result.value("level", "warning") == "error") ++errors;
  return errors;
}

TEST_F(FormatsTest, SarifPassesTheValidator) {
#ifdef _WIN32
  // The validator is installed for the build machine and run through a POSIX
  // shell; the Windows program writes the same SARIF bytes.
  GTEST_SKIP() << "the SARIF validator runs on the POSIX build";
#endif
  const fs::path tool = VORLANE_SARIF_MULTITOOL;
  if (!fs::exists(tool)) GTEST_SKIP() << "the SARIF validator is not installed at " << tool << " (see doc/testing.md)";
  Write("natives.j", "type unit extends handle\nnative KillUnit takes unit u returns nothing\n"
                    "native I2S takes integer i returns string\n");
  // With suggestions: a name near a native's (a fix that replaces it), an
  // integer where a string goes (a fix of two insertions), after non-ASCII text.
  Write("map.j",
        "globals\n    unit u = 1\n    integer é = 0\nendglobals\n"
        "function f takes nothing returns nothing\n    call KillUnit()\n    set s = \"ü\\q\"\n"
        "    call Killunit(u)\n    call KillUnit(\"ü\" + 1)\nendfunction\n");
  Write("dir with space/b.j", "function g takes nothing returns integer\nreturn\nendfunction\n");
  // A map with its war3map.w3i: the notification of what it says.
  fs::copy_file(fs::path(VORLANE_TEST_DATA) / "archive" / "data" / "mapdata.w3x", Dir / "data.w3x");
  // A map whose war3map.wts cannot be read, under the map rules: the note.
  Write("note.w3x/war3map.j", "globals\n    string s = \"TRIGSTR_1\"\n    string p = \"war3mapImported\\\\x.mdx\"\nendglobals\n");
  Write("note.w3x/war3map.wts", "STRING 1\n{\n");
  std::string log = RunFormat("sarif", {"--select", "map", "natives.j", "map.j", "dir with space/b.j",
                                        (Dir / "map.j").string(), "missing.j", "/nonexistent/x.j", "data.w3x", "note.w3x"});
  ASSERT_NE(log.find("\"descriptor\":{\"id\":\"map-info\"}"), std::string::npos) << log;
  ASSERT_NE(log.find("\"descriptor\":{\"id\":\"map-data\"}"), std::string::npos) << log;
  ASSERT_NE(log.find("\"ruleId\":\"missing-import\""), std::string::npos) << log;
  std::string report;
  EXPECT_EQ(ValidatorErrors(tool, Dir, log, report), 0u) << report;
  // The absolute name under the current folder is relative; the other is a file: URI.
  json sarif = json::parse(log);
  const json& results2 = sarif["runs"][0]["results"];
  ASSERT_FALSE(results2.empty());
  bool sawSpaced = false;
  for (const json& result : results2) {
    std::string uri = result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"];
    EXPECT_TRUE(uri == "map.j" || uri == "dir%20with%20space/b.j" || uri == "data.w3x" || uri == "note.w3x") << uri;
    sawSpaced |= uri == "dir%20with%20space/b.j";
  }
  EXPECT_TRUE(sawSpaced);
  std::size_t fixes = 0;
  for (const json& result : results2) fixes += result.value("fixes", json::array()).size();
  EXPECT_EQ(fixes, 4u) << log;  // two files name map.j
  const json& notes = sarif["runs"][0]["invocations"][0]["toolExecutionNotifications"];
  ASSERT_EQ(notes.size(), 5u);  // two failures; each map's w3i; the note that a map check was left undone
  EXPECT_EQ(notes[1]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "file:///nonexistent/x.j");
  EXPECT_EQ(notes[2]["level"], "note");
  EXPECT_EQ(notes[2]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "data.w3x");
  EXPECT_EQ(notes[2]["properties"]["gameVersion"], "1.32.8.15801");
  EXPECT_EQ(notes[4]["level"], "note");
  EXPECT_EQ(notes[4]["descriptor"]["id"], "map-data");
  EXPECT_EQ(notes[4]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "note.w3x");
  EXPECT_FALSE(sarif["runs"][0]["invocations"][0]["executionSuccessful"].get<bool>());

  // A project with targets: results, notes and notifications of only some
  // targets carry them in their properties, and the run its targets.
  Write("vorlane.toml",
        "[targets.classic]\npatch = \"1.26\"\nnatives = [\"natives.j\", \"missing.j\"]\n"
        "[targets.reforged]\npatch = \"1.33\"\nnatives = [\"natives.j\"]\n[files]\ninclude = [\"map.j\", \"*.w3x\"]\n");
  Write("m.w3x/war3map.j", "function main takes nothing returns nothing\n    call Own()\nendfunction\n");
  Write("m.w3x/scripts/common.j", "type unit extends handle\nnative Own takes nothing returns nothing\n");
  const std::string targets = RunFormat("sarif", {});
  ASSERT_NE(targets.find("\"properties\":{\"targets\":[\"classic\"]}"), std::string::npos) << targets;
  ASSERT_NE(targets.find("map-too-new"), std::string::npos) << targets;
  EXPECT_EQ(ValidatorErrors(tool, Dir, targets, report), 0u) << report;
}

// --- The manual's editor patterns on real gcc output -----------------------------

// The fenced block of the manual that contains `marker`, without the
// indentation of a block inside a list item.
std::string ManualBlock(const std::string& marker) {
  std::string manual = ReadText(fs::path(VORLANE_TEST_DATA) / ".." / "doc" / "manual.md");
  std::size_t at = manual.find(marker);
  if (at == std::string::npos) return {};
  std::size_t fence = manual.rfind("```", at);
  std::size_t start = manual.find('\n', fence) + 1;
  std::size_t end = manual.find("```", start);
  std::string plain;
  for (const std::string& line : Lines(manual.substr(start, end - start)))
    plain += line.substr(std::min(line.find_first_not_of(' '), line.size())) + "\n";
  return plain;
}

// The Emacs rule's regexp from the manual, as an ECMAScript regular expression.
std::string EmacsRegexp() {
  std::string block = ManualBlock("'(vorlane \"");
  std::size_t open = block.find("'(vorlane \"");
  if (open == std::string::npos) return {};
  // Read the elisp string literal.
  std::string literal;
  for (std::size_t i = open + 11; i < block.size() && block[i] != '"'; ++i) {
    if (block[i] == '\\' && i + 1 < block.size()) {
      ++i;
      literal += block[i] == 'n' ? '\n' : block[i];
    } else {
      literal += block[i];
    }
  }
  // Emacs groups are \( \) and shy groups \(?: ; bare parentheses are literal.
  std::string regexp;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] == '\\' && i + 1 < literal.size() && (literal[i + 1] == '(' || literal[i + 1] == ')')) {
      regexp += literal[++i];
    } else if (literal[i] == '(' || literal[i] == ')') {
      regexp += std::string("\\") + literal[i];
    } else {
      regexp += literal[i];
    }
  }
  return regexp;
}

struct TExpectedLocation {
  std::string File;
  std::string Line;
  std::string Column;  // empty for a failure
};

class EditorPatternsTest : public FormatsTest {
 protected:
  void SetUp() override {
    FormatsTest::SetUp();
    Write("maps/a.j", "globals\n\tinteger x = 019\nendglobals\nfunction f takes nothing returns nothing\n"
                      "    if true\n    endif\nendfunction\n");
    Write("b c.j", "globals\nreal r = \"s\"\nendglobals\n");
    Output = RunFormat("gcc", {"maps/a.j", "b c.j", "nope.j"});
    Expected = {{"maps/a.j", "2", "14"}, {"maps/a.j", "5", "12"}, {"b c.j", "2", "10"}, {"nope.j", "4", ""}};
  }
  // The lines that name a place, and the others.
  std::string Output;
  std::vector<TExpectedLocation> Expected;
};

void ExpectPatternReads(const std::regex& pattern, int file, int line, int column, const std::string& output,
                        const std::vector<TExpectedLocation>& expected) {
  std::vector<TExpectedLocation> read;
  for (const std::string& text : Lines(output)) {
    std::smatch match;
    if (std::regex_search(text, match, pattern)) read.push_back({match[file], match[line], match[column]});
  }
  ASSERT_EQ(read.size(), expected.size()) << output;
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].File, expected[i].File);
    EXPECT_EQ(read[i].Line, expected[i].Line);
    EXPECT_EQ(read[i].Column, expected[i].Column);
  }
}

TEST_F(EditorPatternsTest, VsCodeProblemMatcherFromTheManual) {
  json matcher = json::parse(ManualBlock("\"owner\": \"vorlane\""));
  const json& pattern = matcher.at("pattern");
  std::regex regexp(pattern.at("regexp").get<std::string>());
  ExpectPatternReads(regexp, pattern.at("file"), pattern.at("line"), pattern.at("column"), Output, Expected);
  for (const std::string& text : Lines(Output)) {
    std::smatch match;
    if (std::regex_search(text, match, regexp)) {
      EXPECT_EQ(match[pattern.at("severity").get<int>()], "error");
    }
  }
}

TEST_F(EditorPatternsTest, EmacsRuleFromTheManual) {
  std::string regexp = EmacsRegexp();
  ASSERT_FALSE(regexp.empty()) << "no Emacs rule in the manual";
  ExpectPatternReads(std::regex(regexp), 1, 2, 3, Output, Expected);
}

TEST_F(EditorPatternsTest, NeovimDefaultErrorformat) {
  if (std::system("command -v nvim > /dev/null 2>&1") != 0) GTEST_SKIP() << "nvim is not installed";
  std::ofstream(Dir / "out.txt", std::ios::binary) << Output;
  std::string command =
      "cd '" + Dir.string() +
      "' && nvim --headless -u NONE -i NONE -n "
      "-c 'cgetfile out.txt' "
      "-c 'call writefile(map(filter(getqflist(), \"v:val.valid\"), "
      "\"bufname(v:val.bufnr) . \\\"|\\\" . v:val.lnum . \\\"|\\\" . v:val.col\"), \"qf.txt\")' "
      "-c 'qa!' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> expected;
  for (const TExpectedLocation& location : Expected)
    expected.push_back(location.File + "|" + location.Line + "|" + (location.Column.empty() ? "0" : location.Column));
  EXPECT_EQ(Lines(ReadText(Dir / "qf.txt")), expected) << Output;
}

// --- hostile names and texts ----------------------------------------------------

TEST_F(FormatsTest, HostileNamesAndTextsGiveValidOutput) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows allows none of these names: quotes, control characters, line breaks, colons";
#endif
  // Invalid characters are quoted in messages: control bytes, bytes >= 128
  // (valid and invalid UTF-8), quotes and backslashes in names and strings.
  const std::string text = std::string("globals\n") + "integer a = 1 \x7f\x80\xff \xc3\xa9\n" +
                           "string s = \"q\\\"\\\\\\z\"\n" + "integer b = 1 %:,\r\n" + "endglobals\n";
  const std::vector<std::string> names = {"quote\"back\\slash.j", "ctl\x01\ttab.j", "bad\xff\xfe.j", "ok\xc3\xa9.j",
                                          "line\nbreak%:,.j"};
  for (const std::string& name : names) Write(name, text);

  std::string jsonOut = RunFormat("json", names);
  json document;
  ASSERT_NO_THROW(document = json::parse(jsonOut)) << jsonOut;
  ASSERT_EQ(document["files"].size(), names.size());
  EXPECT_EQ(document["files"][0]["name"], names[0]);
  EXPECT_EQ(document["files"][1]["name"], names[1]);
  EXPECT_EQ(document["files"][2]["name"], "bad\xef\xbf\xbd\xef\xbf\xbd.j");  // U+FFFD twice
  EXPECT_EQ(document["files"][3]["name"], names[3]);
  std::size_t perFile = document["files"][0]["diagnostics"].size();
  EXPECT_GE(perFile, 3u);
  std::string messages;
  for (const json& d : document["files"][0]["diagnostics"]) messages += d["message"].get<std::string>() + "\n";
  EXPECT_NE(messages.find("\xef\xbf\xbd"), std::string::npos) << messages;  // an invalid byte, replaced

  std::string sarifOut = RunFormat("sarif", names);
  json sarif;
  ASSERT_NO_THROW(sarif = json::parse(sarifOut)) << sarifOut;
  EXPECT_EQ(sarif["runs"][0]["results"].size(), perFile * names.size());

  // github: every diagnostic is one unbroken command, and no other line
  // starts a command.
  std::vector<std::string> github = Lines(RunFormat("github", names));
  std::size_t commands = 0;
  for (const std::string& line : github) {
    if (line.rfind("::", 0) != 0) continue;
    ++commands;
    ASSERT_EQ(line.rfind("::error file=", 0), 0u) << line;
    std::size_t properties = line.find("::", 2);
    ASSERT_NE(properties, std::string::npos) << line;
    std::string props = line.substr(8, properties - 8);
    EXPECT_EQ(props.find_first_of("\r\n"), std::string::npos);
    // Every property is name=value, the value free of ':' and ','.
    std::istringstream parts(props);
    for (std::string part; std::getline(parts, part, ',');)
      EXPECT_NE(part.find('='), std::string::npos) << props;
  }
  EXPECT_EQ(commands, perFile * names.size());
  EXPECT_EQ(github.size(), commands + names.size() + 1);
  EXPECT_NE(sarifOut.find("line%0Abreak%25%3A%2C.j"), std::string::npos);  // percent-encoded URI
}

TEST_F(FormatsTest, ColumnsInTheMillions) {
  const std::size_t blanks = 3'000'000;
  Write("wide.j", "globals\n" + std::string(blanks, ' ') + "integer x = 019\nendglobals\n");
  std::vector<std::string> gcc = Lines(RunFormat("gcc", {"wide.j"}));
  ASSERT_FALSE(gcc.empty());
  EXPECT_EQ(gcc[0], "wide.j:2:" + std::to_string(blanks + 13) + ": error: Invalid octal number [invalid-octal]");
  json document = json::parse(RunFormat("json", {"wide.j"}));
  const json& d = document["files"][0]["diagnostics"][0];
  EXPECT_EQ(d["column"].get<std::uint64_t>(), blanks + 13);
  EXPECT_EQ(d["endColumn"].get<std::uint64_t>(), blanks + 16);
}

// A file that blocks (a FIFO nobody writes to) must not hold back the
// reports of the files before it: each is written out once complete.
TEST_F(FormatsTest, FinishedReportsAreOutBeforeABlockingFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFO in the file system";
#else
  Write("a.j", "globals\ninteger a = 019\nendglobals\n");
  ASSERT_EQ(mkfifo((Dir / "fifo.j").c_str(), 0600), 0);
  for (const char* format : {"text", "gcc", "json"}) {
    SCOPED_TRACE(format);
    TRunResult run = RunVorlane({std::string("--format=") + format, "a.j", "fifo.j"}, Dir, TStdout::Capture, 2);
    EXPECT_TRUE(run.TimedOut);
    if (std::string(format) == "json")
      EXPECT_NE(run.Stdout.find("\"errors\":1}"), std::string::npos) << run.Stdout;
    else
      EXPECT_NE(run.Stdout.find("a.j failed with 1 error\n"), std::string::npos) << run.Stdout;
  }
#endif
}

}  // namespace
