// The documents against each other and against the tree: the manual page
// (doc/vorlane.1.in) is the short form of the manual (doc/manual.md),
// section by section, and no tracked file holds a path of one machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RunVorlane.h"
#include "documents/DiagnosticCodes.h"
#include "documents/Language.h"

namespace fs = std::filesystem;

namespace {

const fs::path Source = fs::path(VORLANE_TEST_DATA) / "..";

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --- The manual page -------------------------------------------------------

// Roff text as it reads: escapes of the minus, the backslash and fonts gone.
std::string Unroff(std::string text) {
  static const std::vector<std::pair<std::string, std::string>> escapes = {
      {"\\-", "-"}, {"\\(rs", "\\"}, {"\\(aq", "'"}, {"\\e", "\\"}, {"\\&", ""},
      {"\\fR", ""}, {"\\fP", ""},   {"\\fB", ""},    {"\\fI", ""}, {"\\|", ""}, {"\\c", ""}};
  for (const auto& [from, to] : escapes)
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

// A defined term: its first word, up to a value (`--format=`), a comma or a blank.
std::string TermOf(std::string word) {
  if (!word.empty() && word.front() == '"') word = word.substr(1, word.find('"', 1) - 1);
  std::size_t end = word.find_first_of("=, \t(");
  return word.substr(0, end);
}

struct TManSection {
  std::string Name;
  std::string Text;                // as it reads
  std::vector<std::string> Terms;  // the tag of each .TP, as it reads
};

std::vector<TManSection> ManSections(const std::string& page) {
  std::vector<TManSection> sections;
  const std::vector<std::string> lines = LinesOf(page);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(".SH ", 0) == 0 || line.rfind(".SS ", 0) == 0) {
      std::string name = line.substr(4);
      if (name.size() > 1 && name.front() == '"') name = name.substr(1, name.size() - 2);
      sections.push_back({name, "", {}});
    } else if (!sections.empty()) {
      sections.back().Text += Unroff(line) + "\n";
      if (line == ".TP" && i + 1 < lines.size()) {
        std::string tag = lines[i + 1];
        std::size_t macro = tag.find(' ');
        if (tag.front() == '.' && macro != std::string::npos) tag = tag.substr(macro + 1);
        sections.back().Terms.push_back(TermOf(Unroff(tag)));
      }
    }
  }
  return sections;
}

// --- The manual ------------------------------------------------------------

struct TManualSection {
  std::string Name;
  int Level = 0;
  std::string Text;  // with its subsections
};

std::vector<TManualSection> ManualSections(const std::string& manual) {
  std::vector<TManualSection> sections;
  std::vector<std::size_t> open;  // sections whose text is still being read
  bool fenced = false;
  for (const std::string& line : LinesOf(manual)) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    const std::size_t hashes = line.find_first_not_of('#');
    if (!fenced && hashes >= 2 && hashes != std::string::npos && line[hashes] == ' ') {
      const int level = static_cast<int>(hashes);
      while (!open.empty() && sections[open.back()].Level >= level) open.pop_back();
      sections.push_back({line.substr(hashes + 1), level, ""});
      open.push_back(sections.size() - 1);
      continue;
    }
    for (std::size_t index : open) sections[index].Text += line + "\n";
  }
  return sections;
}

// The terms a manual section uses: the first word of each code span, and the
// first word of each table row's first cell.
std::set<std::string> ManualTerms(const std::string& text) {
  std::set<std::string> terms;
  for (std::size_t at = 0; (at = text.find('`', at)) != std::string::npos;) {
    std::size_t end = text.find('`', at + 1);
    if (end == std::string::npos) break;
    terms.insert(TermOf(text.substr(at + 1, end - at - 1)));
    at = end + 1;
  }
  for (const std::string& line : LinesOf(text))
    if (line.rfind("| ", 0) == 0) terms.insert(TermOf(line.substr(2)));
  return terms;
}

// The terms a table of the section defines, for tables whose first column
// is one of `kinds`: every code span of a row's first cell when it starts
// with one (`--format=FORMAT`, `--format FORMAT`), else its first word.
std::vector<std::string> TableTerms(const std::string& text, const std::set<std::string>& kinds) {
  std::vector<std::string> terms;
  std::string header;
  bool chosen = false, inRows = false;
  for (const std::string& line : LinesOf(text)) {
    if (line.rfind("|", 0) != 0) {
      inRows = chosen = false;
      header.clear();
      continue;
    }
    std::string cell = line.substr(1, line.find('|', 1) - 1);
    cell.erase(0, std::min(cell.find_first_not_of(' '), cell.size()));
    cell.erase(cell.find_last_not_of(' ') + 1);
    if (!inRows && header.empty()) {
      header = cell;
      chosen = kinds.count(cell) > 0;
      continue;
    }
    if (!inRows) {  // the rule under the header
      inRows = true;
      continue;
    }
    if (!chosen) continue;
    if (cell.empty() || cell.front() != '`') {
      terms.push_back(TermOf(cell));
      continue;
    }
    for (std::size_t at = 0; (at = cell.find('`', at)) != std::string::npos;) {
      const std::size_t end = cell.find('`', at + 1);
      if (end == std::string::npos) break;
      terms.push_back(TermOf(cell.substr(at + 1, end - at - 1)));
      at = end + 1;
    }
  }
  return terms;
}

// Whether `text` holds `term` as a word of its own.
bool HoldsWord(const std::string& text, const std::string& term) {
  auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
  for (std::size_t at = 0; (at = text.find(term, at)) != std::string::npos; ++at) {
    const bool before = at == 0 || !part(text[at - 1]) || term.front() == '-';
    const std::size_t end = at + term.size();
    if (before && (end == text.size() || !part(text[end]))) return true;
  }
  return false;
}

// Each section of the manual page, and the manual's section it is the short
// form of; the page's own parts (its name, synopsis, examples, pointers)
// have none.
struct TSectionPair {
  const char* Man;
  const char* Manual;  // nullptr: the page's own
};
constexpr TSectionPair Sections[] = {
    {"NAME", nullptr},
    {"SYNOPSIS", nullptr},
    {"DESCRIPTION", "Usage"},
    {"Maps", "Maps"},
    {"OPTIONS", "Options"},
    {"PROJECTS", "Projects"},
    {"Targets", "Targets"},
    {"FORMATTING", "Formatting"},
    {"OUTPUT", "Output"},
    {"FORMATS", "Output formats"},
    {"RULES", "Rules, profiles and warnings"},
    {"EXIT STATUS", "Exit status"},
    {"ENVIRONMENT", "Environment"},
    {"EXAMPLES", nullptr},
    {"NOTES", "On Windows"},
    {"SEE ALSO", nullptr},
};

// The manual's tables whose rows the page must name too.
const std::set<std::string> DefiningTables = {"option", "kind", "status", "rule"};

class ManualAndManPage : public ::testing::Test {
 protected:
  void SetUp() override {
    Man = ManSections(ReadWhole(Source / "doc" / "vorlane.1.in"));
    Manual = ManualSections(ReadWhole(Source / "doc" / "manual.md"));
    ASSERT_FALSE(Man.empty());
    ASSERT_FALSE(Manual.empty());
  }
  const TManualSection* ManualSection(const std::string& name) const {
    for (const TManualSection& section : Manual)
      if (section.Name == name) return &section;
    return nullptr;
  }
  std::vector<TManSection> Man;
  std::vector<TManualSection> Manual;
};

TEST_F(ManualAndManPage, EverySectionOfThePageHasItsSectionInTheManualInTheSameOrder) {
  std::vector<std::string> pageOrder, wanted;
  for (const TManSection& section : Man) pageOrder.push_back(section.Name);
  for (const TSectionPair& pair : Sections) wanted.push_back(pair.Man);
  EXPECT_EQ(pageOrder, wanted) << "a section of the manual page that is new, gone or moved needs its entry here";

  std::vector<std::string> manualOrder, expected;
  for (const TManualSection& section : Manual) manualOrder.push_back(section.Name);
  for (const TSectionPair& pair : Sections) {
    if (!pair.Manual) continue;
    EXPECT_NE(ManualSection(pair.Manual), nullptr) << "the manual has no section \"" << pair.Manual << "\"";
    expected.push_back(pair.Manual);
  }
  std::vector<std::string> found;
  for (const std::string& name : manualOrder)
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) found.push_back(name);
  EXPECT_EQ(found, expected) << "the manual's sections should come in the manual page's order";
}

TEST_F(ManualAndManPage, EachSectionNamesWhatTheOtherDefines) {
  for (const TSectionPair& pair : Sections) {
    if (!pair.Manual) continue;
    SCOPED_TRACE(std::string(pair.Man) + " / " + pair.Manual);
    const TManSection* man = nullptr;
    for (const TManSection& section : Man)
      if (section.Name == pair.Man) man = &section;
    const TManualSection* manual = ManualSection(pair.Manual);
    ASSERT_NE(man, nullptr);
    ASSERT_NE(manual, nullptr);
    const std::set<std::string> used = ManualTerms(manual->Text);
    for (const std::string& term : man->Terms)
      EXPECT_TRUE(used.count(term)) << "the manual page defines '" << term << "', which the manual's section does not name";
    for (const std::string& term : TableTerms(manual->Text, DefiningTables))
      EXPECT_TRUE(HoldsWord(man->Text, term)) << "the manual's table has '" << term << "', which the manual page does not name";
  }
}

// The checks above read what they should: a term the page defines and a row
// of the manual are found, a made-up one is not.
TEST(ManualAndManPageReaders, FindTheTermsOfBothSides) {
  const std::vector<TManSection> man =
      ManSections(".SH OPTIONS\n.TP\n.BI \\-\\-format= FORMAT\\fR,\\fP \" \\-\\-format \" FORMAT\nThe format.\n"
                  ".TP\n.BR \\-\\-help \", \" \\-h\nHelp.\n.SH \"EXIT STATUS\"\n.TP\n.B \\-1\nA failure.\n");
  ASSERT_EQ(man.size(), 2u);
  EXPECT_EQ(man[0].Terms, (std::vector<std::string>{"--format", "--help"}));
  EXPECT_EQ(man[1].Name, "EXIT STATUS");
  EXPECT_EQ(man[1].Terms, (std::vector<std::string>{"-1"}));

  const std::vector<TManualSection> manual = ManualSections(
      "# Title\n## Options\n\n| option | what |\n|---|---|\n| `--format=FORMAT`, `--format FORMAT` | the format |\n"
      "| `check` (first argument) | projects |\n\n| field | meaning |\n|---|---|\n| `files` | the files |\n"
      "### Sub\n```sh\n## not a heading\n```\n## Exit status\n\n| status | meaning |\n|---|---|\n| 0 | clean |\n");
  ASSERT_EQ(manual.size(), 3u);
  EXPECT_EQ(manual[0].Name, "Options");
  EXPECT_NE(manual[0].Text.find("## not a heading"), std::string::npos) << "a subsection's text is its section's too";
  EXPECT_EQ(TableTerms(manual[0].Text, DefiningTables), (std::vector<std::string>{"--format", "--format", "check"}));
  EXPECT_EQ(TableTerms(manual[2].Text, DefiningTables), (std::vector<std::string>{"0"}));
  const std::set<std::string> used = ManualTerms(manual[0].Text);
  EXPECT_TRUE(used.count("--format"));
  EXPECT_FALSE(used.count("--help"));

  EXPECT_TRUE(HoldsWord("Print the table of rules: --rules.", "--rules"));
  EXPECT_FALSE(HoldsWord("--rules-table", "--rules"));
  EXPECT_FALSE(HoldsWord("werror", "error"));
}

// --- Links between the documents ------------------------------------------

// The anchor a heading gets: lower case, blanks as hyphens, no punctuation.
std::string Anchor(const std::string& heading) {
  std::string anchor;
  for (unsigned char c : heading) {
    if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80) anchor += static_cast<char>(std::tolower(c));
    else if (c == ' ') anchor += '-';
  }
  return anchor;
}

std::set<std::string> Anchors(const std::string& text) {
  std::set<std::string> anchors;
  for (const TManualSection& section : ManualSections("# \n" + text)) anchors.insert(Anchor(section.Name));
  return anchors;
}

// Every relative link of the documents leads to a file of the tree, and a
// link to a part of a page to a heading of it.
TEST(DocumentLinks, LeadToFilesAndHeadingsThatExist) {
  EXPECT_EQ(Anchor("Rules, profiles and warnings"), "rules-profiles-and-warnings");
  EXPECT_EQ(Anchor("vorlane.toml"), "vorlanetoml");
  const std::regex link(R"(\]\(([^)\s]+)\))");
  for (const char* page : {"README.md", "doc/manual.md", "doc/language-server.md", "doc/building.md", "doc/testing.md",
                           "doc/design.md", "doc/benchmarks.md", "doc/performance-log.md", "editors/vscode/README.md",
                           "fuzz/README.md", "CHANGELOG.md"}) {
    SCOPED_TRACE(page);
    const fs::path from = Source / page;
    const std::string text = ReadWhole(from);
    ASSERT_FALSE(text.empty());
    for (std::sregex_iterator match(text.begin(), text.end(), link), end; match != end; ++match) {
      const std::string target = (*match)[1];
      if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const fs::path path = file.empty() ? from : from.parent_path() / file;
      if (!fs::exists(path)) {
        ADD_FAILURE() << target << ": no such file";
        continue;
      }
      if (hash != std::string::npos && !Anchors(ReadWhole(path)).count(target.substr(hash + 1)))
        ADD_FAILURE() << target << ": no such heading";
    }
  }
}

// --- The CI workflow ------------------------------------------------------

// The ready workflow's check runs as written on a project with faults: it
// prints annotations and fails; README quotes that step as it is.
TEST(GithubWorkflow, ItsCheckAnnotatesAProjectsFaultsAndFails) {
  const std::string workflow = ReadWhole(Source / "doc" / "github-workflow.yml");
  const std::size_t step = workflow.find("      - name: Check the scripts and maps\n");
  ASSERT_NE(step, std::string::npos);
  const std::string runLine = LinesOf(workflow.substr(step))[1];
  const std::string prefix = "        run: vorlane ";
  ASSERT_EQ(runLine.rfind(prefix, 0), 0u) << runLine;
  std::vector<std::string> args;
  std::istringstream words(runLine.substr(prefix.size()));
  for (std::string word; words >> word;) args.push_back(word);

  const TRunResult run = RunVorlane(args, Source / "tests" / "projects" / "basic");
  EXPECT_EQ(run.Status, 1) << run.Stdout << run.Stderr;
  EXPECT_NE(run.Stdout.find("::error file=maps/"), std::string::npos) << run.Stdout;
  const std::string readme = ReadWhole(Source / "README.md");
  EXPECT_NE(readme.find(workflow.substr(step, workflow.find('\n', workflow.find("run:", step)) + 1 - step)),
            std::string::npos)
      << "README's CI section should quote the workflow's step";
}

// --- Paths of a machine ----------------------------------------------------

// Where a machine keeps its own files; a path under one of these in a
// tracked file only holds on the machine that wrote it. Examples in the
// documents use the user `me` (`/home/me/maps/b.j`) or `/path/to/`, and
// are let through.
const std::regex MachinePath(R"((^|[^A-Za-z0-9_.~-])((/(work|home|root|Users|mnt|media|srv)/[^/\s"'`)]+)|([A-Za-z]:\\Users\\[^\\\s"']+)))");
bool IsExample(const std::string& path) {
  return path.rfind("/home/me", 0) == 0 || path.rfind("C:\\Users\\me", 0) == 0 || path.find(":\\Users\\me") == 1;
}

// The paths of a machine in a text, as "LINE: PATH": under one of the roots
// above, or under one of the folders `own`.
std::vector<std::string> MachinePaths(const std::string& text, const std::vector<std::string>& own) {
  std::vector<std::string> found;
  std::size_t number = 0;
  for (const std::string& line : LinesOf(text)) {
    ++number;
    for (std::sregex_iterator match(line.begin(), line.end(), MachinePath), end; match != end; ++match) {
      const std::string path = (*match)[2];
      if (!IsExample(path)) found.push_back(std::to_string(number) + ": " + path);
    }
    for (const std::string& path : own)
      if (line.find(path + "/") != std::string::npos) found.push_back(std::to_string(number) + ": " + path);
  }
  return found;
}

TEST(MachinePaths, TheCheckFindsThemAndLetsExamplesThrough) {
  // Each root is joined to the rest as the test runs, so that this file
  // holds no path of a machine itself.
  const std::string srv = std::string("/") + "srv", work = std::string("/") + "work", users = std::string("C:\\") + "Users";
  const std::vector<std::string> own = {srv + "/build/vorlane-clone"};
  EXPECT_EQ(MachinePaths("set(DIR \"" + work + "/shared/maps\")\n", own), (std::vector<std::string>{"1: " + work + "/shared"}));
  EXPECT_EQ(MachinePaths("a\nopen " + users + "\\ann\\maps\\x.j\n", own),
            (std::vector<std::string>{"2: " + users + "\\ann"}));
  EXPECT_EQ(MachinePaths("see /opt/x and " + srv + "/build/vorlane-clone/tests\n", own),
            (std::vector<std::string>{"1: " + srv + "/build", "1: " + srv + "/build/vorlane-clone"}));
  EXPECT_TRUE(MachinePaths("Cannot open file \"/home/me/maps/b.j\"\n/path/to/map.j\n"
                           "../shared/maps file:///nonexistent/x.j /usr/include/node ~/.cache/vorlane\n",
                           own)
                  .empty());
}

TEST(MachinePaths, NoTrackedFileHoldsOne) {
#ifdef _WIN32
  GTEST_SKIP() << "the tracked files are checked by the Linux build's run";
#else
  const std::string command = "git -C '" + Source.string() + "' ls-files -z 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string listing;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) listing.append(buffer, got);
  const int status = pclose(pipe);
  if (status != 0 || listing.empty()) GTEST_SKIP() << "the sources are not a git checkout (or git is missing): no list of tracked files";

  // The checkout's own folder and the user's home, wherever they are.
  std::vector<std::string> own = {fs::weakly_canonical(Source).string()};
  if (const char* home = std::getenv("HOME"); home && std::string(home).size() > 1) own.push_back(home);
  std::size_t files = 0;
  for (std::size_t start = 0, end; (end = listing.find('\0', start)) != std::string::npos; start = end + 1) {
    const std::string name = listing.substr(start, end - start);
    const std::string text = ReadWhole(Source / name);
    if (text.find('\0') != std::string::npos) continue;  // not a text
    ++files;
    for (const std::string& found : MachinePaths(text, own)) ADD_FAILURE() << name << ":" << found;
  }
  EXPECT_GT(files, 100u) << "the tracked files were not read";
#endif
}


// --- The VS Code extension's settings -------------------------------------

// The rule lists' settings complete the rule names: every group and every
// rule the checker raises, in the order of `vorlane --rules`, each with its
// summary as the rule table and the Chinese catalogue give it (package.nls
// and package.nls.zh-cn). A mismatch prints the entries wanted.
TEST(VsCodeSettings, TheRuleListsNameEveryRuleWithItsSummary) {
  using TJson = nlohmann::json;
  const fs::path extension = Source / "editors" / "vscode";
  const TJson package = TJson::parse(ReadWhole(extension / "package.json"));
  const TJson english = TJson::parse(ReadWhole(extension / "package.nls.json"));
  const TJson chinese = TJson::parse(ReadWhole(extension / "package.nls.zh-cn.json"));
  const TLanguage* zh = LanguageByTag("zh-CN");
  ASSERT_NE(zh, nullptr);
  TJson names = {"recommended", "map", "warnings", "all"};
  TJson descriptions = {"%rule.group.recommended%", "%rule.group.map%", "%rule.group.warnings%", "%rule.group.all%"};
  TJson wantedEnglish = TJson::object(), wantedChinese = TJson::object();
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
    if (!info.Raised) continue;
    const std::string key = "rule." + std::string(info.Code);
    names.push_back(info.Code);
    descriptions.push_back("%" + key + "%");
    wantedEnglish[key] = info.Description;
    wantedChinese[key] = zh->Rule(static_cast<TErrorKind>(kind)).Description;
  }
  const TJson properties = package.at("contributes").at("configuration").at("properties");
  for (const char* setting : {"vorlane.select", "vorlane.ignore", "vorlane.error", "vorlane.warn"}) {
    const TJson items = properties.value(setting, TJson::object()).value("items", TJson::object());
    EXPECT_EQ(items.value("enum", TJson()), names) << setting << " wants\n" << names.dump(2);
    EXPECT_EQ(items.value("enumDescriptions", TJson()), descriptions) << setting << " wants\n" << descriptions.dump(2);
  }
  for (const auto& [key, text] : wantedEnglish.items()) EXPECT_EQ(english.value(key, TJson()), text) << key;
  for (const auto& [key, text] : wantedChinese.items()) EXPECT_EQ(chinese.value(key, TJson()), text) << key;
  if (HasFailure()) std::cout << wantedEnglish.dump(2) << "\n" << wantedChinese.dump(2) << "\n";
}

// --- The design's layout table -----------------------------------------------

// Every folder of src/ has its row in doc/design.md's layout table, and every
// header of a folder is named in that row (as `Name`), so the table stays a
// map of the code.
TEST(DesignLayout, EveryHeaderOfSrcIsNamedInItsFoldersRow) {
  std::map<std::string, std::string> rows;  // "src/check/" -> the row
  for (const std::string& line : LinesOf(ReadWhole(Source / "doc" / "design.md"))) {
    static const std::regex row(R"(^\| `(src/[^`]+/)` \|(.*)$)");
    std::smatch match;
    if (std::regex_match(line, match, row)) rows[match[1]] = match[2];
  }
  ASSERT_FALSE(rows.empty()) << "no layout table in doc/design.md";
  std::vector<std::string> missing;
  for (const fs::directory_entry& folder : fs::directory_iterator(Source / "src")) {
    if (!folder.is_directory()) continue;
    const std::string key = "src/" + folder.path().filename().string() + "/";
    const auto row = rows.find(key);
    if (row == rows.end()) {
      missing.push_back(key + " (no row)");
      continue;
    }
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(folder.path())) {
      if (file.path().extension() != ".h") continue;
      const std::string name = file.path().stem().string();
      if (row->second.find("`" + name + "`") == std::string::npos) missing.push_back(key + name + ".h");
    }
  }
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(missing, std::vector<std::string>{}) << "name them in doc/design.md's layout table";
}

}  // namespace
