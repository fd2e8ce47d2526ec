// The project mode through the real executable: golden project folders
// (tests/projects/NAME: a project with its expected text and JSON reports),
// the same bytes for any number of jobs, project files that cannot be used,
// hostile projects (thousands of scripts, failing scripts and natives,
// link loops, memory running out), and maps among the scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "FolderTest.h"
#include "RunVorlane.h"
#include "TempDir.h"
#include "archive/MpqCrypto.h"
#include "project/Glob.h"
#include "main/Wildcards.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file << text;
  ASSERT_TRUE(file.good()) << path;
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ProjectTest : public TFolderTest {
 protected:
  ProjectTest() : TFolderTest("vorlane-project-", 300) {}
};

const char* const Natives =
    "type agent extends handle\n"
    "type unit extends agent\n"
    "native KillUnit takes unit whichUnit returns nothing\n";

// Every folder under tests/projects is a project: checked in a copy of its
// own, with one job and with four, in text and in JSON.
TEST_F(ProjectTest, GoldenProjectFolders) {
  const fs::path root = fs::path(VORLANE_TEST_DATA) / "projects";
  std::size_t projects = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    ++projects;
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path copy = Dir / entry.path().filename();
    fs::copy(entry.path(), copy, fs::copy_options::recursive);
    const int status = std::stoi(ReadText(copy / "expected.status"));
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      TRunResult text = Run({"--jobs", jobs}, copy);
      EXPECT_EQ(text.Stdout, ReadText(copy / "expected.txt"));
      EXPECT_EQ(text.Status, status);
      TRunResult json = Run({"--format=json", "--jobs", jobs}, copy);
      EXPECT_EQ(json.Stdout, ReadText(copy / "expected.json"));
      EXPECT_EQ(json.Status, status);
    }
  }
  EXPECT_GT(projects, 0u);
}

// Each script's lines in a project are the lines the classic command line
// gives for its natives and that script alone.
TEST_F(ProjectTest, EachScriptAsIfCheckedAloneAfterItsNatives) {
  const fs::path copy = Dir / "basic";
  fs::copy(fs::path(VORLANE_TEST_DATA) / "projects" / "basic", copy, fs::copy_options::recursive);
  const std::string project = Run({}, copy).Stdout;
  for (const std::string script : {"maps/alpha.j", "maps/beta.j", "maps/sub/gamma.j", "ai/attack.ai"}) {
    SCOPED_TRACE(script);
    const bool ai = script.find(".ai") != std::string::npos;
    TRunResult alone = Run({"natives/common.j", ai ? "natives/common.ai" : "natives/Blizzard.j", script}, copy);
    std::istringstream lines(alone.Stdout);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("Parse ", 0) == 0 && line.find(script) == std::string::npos) continue;  // natives, total
      EXPECT_NE(project.find(line + "\n"), std::string::npos) << line;
    }
  }
}

// What a script changes in the natives' symbols (a global it sets, a
// function it uses as code) is gone for the next script: a warning that
// depends on it is the same whatever was checked before.
TEST_F(ProjectTest, ScriptsDoNotChangeTheNativesForTheScriptsAfterThem) {
  const fs::path project = Dir / "state";
  WriteText(project / "vorlane.toml", "select = [\"uninit-global\"]\n[natives]\nmap = [\"natives/common.j\"]\n");
  WriteText(project / "natives" / "common.j", "globals\n    integer level\nendglobals\n");
  WriteText(project / "maps" / "a.j", "function a takes nothing returns nothing\n    set level = 1\nendfunction\n");
  WriteText(project / "maps" / "b.j", "function b takes nothing returns integer\n    return level\nendfunction\n");
  const std::string alone = Run({"natives/common.j", "maps/b.j", "--select", "uninit-global"}, project).Stdout;
  ASSERT_NE(alone.find("maps/b.j:2: warning: Global variable 'level' is read"), std::string::npos) << alone;
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const std::string report = Run({"--jobs", jobs}, project).Stdout;
    EXPECT_NE(report.find("maps/b.j:2: warning: Global variable 'level' is read"), std::string::npos) << report;
  }
}

TEST_F(ProjectTest, SameBytesForAnyNumberOfJobsInEveryFormat) {
  WriteText(Dir / "vorlane.toml", "[natives]\nmap = [\"n/common.j\"]\n");
  WriteText(Dir / "n/common.j", Natives);
  for (int i = 0; i < 40; ++i) {
    std::string body = "function main takes nothing returns nothing\n";
    if (i % 3 == 0) body += "    call KillUnit(" + std::to_string(i) + ")\n";
    if (i % 7 == 0) body += "    call Missing()\n";
    body += "endfunction\n";
    WriteText(Dir / ("m" + std::to_string(i % 5)) / ("s" + std::to_string(i) + ".j"), body);
  }
  WriteText(Dir / "broken.j", std::string(2000, '(') + "\n");
  // Failures in more than one script: SARIF gathers their notifications
  // at the end of the log, and the run is not successful.
  for (const char* name : {"deep1.j", "m2/deep2.j"})
    WriteText(Dir / name, "function main takes nothing returns nothing\n    call Missing(" + std::string(1500, '(') + "\n");
  for (const char* format : {"text", "gcc", "github", "json", "sarif"}) {
    SCOPED_TRACE(format);
    const std::string option = std::string("--format=") + format;
    TRunResult one = Run({option, "--jobs", "1"});
    for (const char* jobs : {"2", "4", "16"}) {
      TRunResult many = Run({option, "--jobs", jobs});
      EXPECT_EQ(many.Stdout, one.Stdout) << "--jobs " << jobs;
      EXPECT_EQ(many.Status, one.Status);
    }
    EXPECT_NE(one.Stdout.find("broken.j"), std::string::npos);
    EXPECT_EQ(CountOf(one.Stdout, "ENestingTooDeep"), std::string(format) == "sarif" ? 4u : 2u) << one.Stdout;
  }
}

std::string Repeated(const std::string& part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

// A project file that cannot be used: one line on standard error naming the
// file, the line and the key; nothing checked; status 255.
TEST_F(ProjectTest, BadProjectFiles) {
  struct TCase {
    std::string Text;
    std::string Error;
  };
  const TCase cases[] = {
      {"profil = \"game\"\n", "vorlane.toml:1: unknown key 'profil'"},
      {"\n[natives]\nmapp = [\"a.j\"]\n", "vorlane.toml:3: unknown key 'natives.mapp'"},
      {"[natives]\nmap = \"common.j\"\n", "vorlane.toml:2: 'natives.map' must be a list of strings"},
      {"[natives]\nmap = [\"a.j\", 3]\n", "vorlane.toml:2: 'natives.map' must be a list of strings"},
      {"natives = 1\n", "vorlane.toml:1: 'natives' must be a table"},
      {"[files]\ninclude = [\"**/*.j\"]\nexcluded = []\n", "vorlane.toml:3: unknown key 'files.excluded'"},
      {"profile = 1\n", "vorlane.toml:1: 'profile' must be a string"},
      {"select = \"warnings\"\n", "vorlane.toml:1: 'select' must be a list of strings"},
      {"[per-file]\n\"legacy/**\" = { ignor = [\"x\"] }\n", "vorlane.toml:2: unknown key 'per-file.\"legacy/**\".ignor'"},
      {"[per-file]\n\"legacy/**\" = 3\n", "vorlane.toml:2: 'per-file.\"legacy/**\"' must be a table"},
      {"warnings-as-errors = \"yes\"\n", "vorlane.toml:1: 'warnings-as-errors' must be true or false"},
      {"[natives\n", "vorlane.toml:1: "},
      {"a = = 1\n", "vorlane.toml:1: "},
      {std::string("\xff\xfe\x00\x01 = 2\n", 9), "vorlane.toml:1: "},
      // Keys nested deeper than the reader's stack holds, each way TOML
      // nests them; a file far larger than any project file.
      {"[natives]\n[" + Repeated("a.", 100000) + "b]\n", "vorlane.toml:2: keys, tables and lists nested"},
      {Repeated("a.", 100000) + "b = 1\n", "vorlane.toml:1: keys, tables and lists nested"},
      {"x = [" + Repeated("{a.a.a = [", 20000) + "\n", "vorlane.toml:1: keys, tables and lists nested"},
      // Dots in comments and strings are no nesting.
      {"# " + Repeated(".", 1000) + "\n'" + Repeated(".", 1000) + "' = \"\"\"\n" + Repeated("{.", 1000) + "\"\"\"\n",
       "vorlane.toml:2: unknown key '" + Repeated(".", 1000) + "'"},
      {Repeated("# a comment\n", 100000), "vorlane.toml: the project file is larger than 1 MiB"},
      // A table header without a name, which the reader takes for granted.
      {"[natives]\n [[ \xc3\xbf]]\n", "vorlane.toml:2: a table header needs a name after '['"},
      {"[[#]]\n", "vorlane.toml:1: a table header needs a name after '['"},
      // Patterns longer than any path pattern: matching would cost their
      // length for every segment of every script.
      {"[files]\nexclude = [\"a\", \"" + Repeated("a/", 513) + "\"]\n",
       "vorlane.toml:2: 'files.exclude' holds a pattern longer than 1024 bytes"},
      {"[files]\ninclude = [\"" + Repeated("**/", 400) + "\"]\n",
       "vorlane.toml:2: 'files.include' holds a pattern longer than 1024 bytes"},
      {"[per-file]\n\"" + Repeated("*", 1025) + "\" = { ignore = [] }\n",
       "vorlane.toml:2: a [per-file] pattern is longer than 1024 bytes"},
  };
  WriteText(Dir / "a.j", "function f takes nothing returns nothing\nendfunction\n");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    WriteText(Dir / "vorlane.toml", c.Text);
    TRunResult run = Run({});
    EXPECT_EQ(run.Status, 255);
    EXPECT_EQ(run.Stdout, "");
    EXPECT_NE(run.Stderr.find(c.Error), std::string::npos) << run.Stderr;
    EXPECT_EQ(CountOf(run.Stderr, "\n"), 1u) << run.Stderr;
    // Named with --config, from another folder, the same.
    TRunResult named = Run({"--config", Utf8(Dir / "vorlane.toml")}, fs::path(VORLANE_TEST_DATA));
    EXPECT_EQ(named.Status, 255);
    EXPECT_NE(named.Stderr.find(c.Error.substr(c.Error.find(':'))), std::string::npos) << named.Stderr;
  }
}

// Without a project file and without files the command line is the classic
// one; a project file found above the current folder is used.
TEST_F(ProjectTest, ProjectFileFoundHereOrAbove) {
  TRunResult none = Run({});
  EXPECT_EQ(none.Stdout, "Parse successful:        0 lines: <total>\n");
  WriteText(Dir / "vorlane.toml", "[natives]\nmap = [\"n/common.j\"]\n");
  WriteText(Dir / "n/common.j", Natives);
  WriteText(Dir / "maps/a.j", "function main takes nothing returns nothing\n    call KillUnit(null)\nendfunction\n");
  WriteText(Dir / "maps/b.j", "function main takes nothing returns nothing\nendfunction\n");
  TRunResult above = Run({}, Dir / "maps");
  EXPECT_EQ(above.Stdout,
            "Parse successful:        3 lines: ../n/common.j\n"
            "Parse successful:        3 lines: a.j\n"
            "Parse successful:        2 lines: b.j\n"
            "Parse successful:        8 lines: <total>\n");
  EXPECT_EQ(above.Status, 0);
  // "check" with a path: only the scripts under it; a folder argument the same.
  TRunResult check = Run({"check", "maps/b.j"});
  EXPECT_EQ(check.Stdout,
            "Parse successful:        3 lines: n/common.j\n"
            "Parse successful:        2 lines: maps/b.j\n"
            "Parse successful:        5 lines: <total>\n");
  EXPECT_EQ(Run({"maps"}).Stdout, Run({"check"}).Stdout);
}

TEST_F(ProjectTest, HostileProjects) {
  WriteText(Dir / "vorlane.toml",
            "[natives]\nmap = [\"n/common.j\", \"n/missing.j\", \"n/bad.j\"]\nai = [\"n/common.j\"]\n");
  WriteText(Dir / "n/common.j", Natives);
  WriteText(Dir / "n/bad.j", "native Broken takes nothing returns nothing\nfunction f takes nothing returns nothing\n"
                            "    call Broken(" + std::string(1500, '(') + "\nendfunction\n");
  const int scripts = 2000;
  for (int i = 0; i < scripts; ++i)
    WriteText(Dir / ("s" + std::to_string(i / 100)) / ("x" + std::to_string(i) + ".j"),
              "function main takes nothing returns nothing\n    call KillUnit(null)\nendfunction\n");
  WriteText(Dir / "s7/deep.j", "function main takes nothing returns nothing\n    call KillUnit(" +
                                   std::string(1200, '(') + "\nendfunction\n");
  WriteText(Dir / "s7/after.j", "function main takes nothing returns nothing\n    call KillUnit(null)\nendfunction\n");
#ifndef _WIN32
  fs::create_directory_symlink("..", Dir / "s3" / "up");  // a loop: not followed
  fs::create_symlink("loop.j", Dir / "s4" / "loop.j");    // a file that loops: reported
  // A pipe (and a link to it) is no script: reading it would wait forever.
  ASSERT_EQ(mkfifo(Utf8(Dir / "s5" / "pipe.j").c_str(), 0600), 0);
  fs::create_symlink("pipe.j", Dir / "s5" / "pipe-link.j");
#endif
  TRunResult one = Run({"--jobs", "1"});
  TRunResult four = Run({"--jobs", "4"});
  EXPECT_EQ(one.Stdout, four.Stdout);
  EXPECT_EQ(one.Status, four.Status);
  const std::string& out = one.Stdout;
  // A file that cannot be opened names the line after the last one scanned
  // before it: for a script, always its natives' last.
  EXPECT_NE(out.find("n/missing.j:4: EFOpenError"), std::string::npos);
  EXPECT_NE(out.find("n/bad.j:3: ENestingTooDeep"), std::string::npos);
  EXPECT_NE(out.find("s7/deep.j:2: ENestingTooDeep"), std::string::npos);
  EXPECT_NE(out.find("Parse successful:        3 lines: s7/after.j\n"), std::string::npos);
#ifndef _WIN32
  const std::size_t loop = out.find("s4/loop.j:");
  ASSERT_NE(loop, std::string::npos);
  EXPECT_NE(out.substr(loop, out.find('\n', loop) - loop).find(": EFOpenError: "), std::string::npos);
  EXPECT_EQ(out.find("s3/up/"), std::string::npos);
  EXPECT_EQ(out.find("pipe"), std::string::npos);
#endif
  // Every file reported once: the natives (3), the scripts, deep.j, after.j
  // and the looping link.
#ifdef _WIN32
  const std::size_t links = 0;
#else
  const std::size_t links = 1;
#endif
  EXPECT_EQ(CountOf(out, " lines: ") - 0 + CountOf(out, " failed with "), 3u + scripts + 2 + links);
  EXPECT_EQ(CountOf(out, "x1999.j\n"), 1u);
}

// A script that fails is rewound completely: memory it took runs out for no
// script after it. Under a limit of the address space the small script after
// a big one that ran out of memory still checks, in both modes.
TEST_F(ProjectTest, AScriptThatRanOutOfMemoryLeavesNothingBehind) {
#if defined(_WIN32)
  GTEST_SKIP() << "no address-space limit on Windows";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
#endif
  {
    std::ofstream big(Dir / "big.j", std::ios::binary);
    big << "globals\n";
    for (int i = 0; i < 300000; ++i) big << "integer v" << i << " = " << i << "\n";
    big << "endglobals\n";
  }
  WriteText(Dir / "small.j", "function f takes nothing returns nothing\nendfunction\n");
  auto run = [&](int kilobytes, const std::string& args) {
    const std::string command = "cd '" + Dir.string() + "' && ulimit -v " + std::to_string(kilobytes) +
                                " && exec '" VORLANE_EXE "' " + args + " > out.txt 2>&1";
    std::system(command.c_str());
    return ReadText(Dir / "out.txt");
  };
  int base = 4000;
  while (base < 200000 && run(base, "small.j").find("Parse successful") == std::string::npos) base += 2000;
  ASSERT_LT(base, 200000) << "small.j never checked";
  // A project without natives takes no more room than the classic command
  // line (it marks no state it can reach by beginning anew).
  EXPECT_NE(run(base + 2000, "check small.j").find("Parse successful:        2 lines: small.j"), std::string::npos)
      << "limit " << base + 2000 << " KB";
  int failures = 0;
  for (int extra = 8000; extra <= 48000; extra += 8000)
    // One job: on two threads small.j would be checked while big.j holds
    // the memory, and run out beside it.
    for (const char* args : {"big.j small.j", "check --jobs 1 big.j small.j"}) {
      const std::string out = run(base + extra, args);
      if (out.find("big.j:") == std::string::npos || out.find("EOutOfMemory") == std::string::npos) continue;
      ++failures;
      EXPECT_NE(out.find("Parse successful:        2 lines: small.j"), std::string::npos)
          << "limit " << base + extra << " KB, " << args << ":\n" << out;
    }
  EXPECT_GT(failures, 0) << "big.j never ran out of memory";
#endif
}

#ifndef _WIN32
// The search holds one folder open at a time: a tree 100 folders deep is
// searched whole under a limit of 60 open files, and of 10. A folder that
// cannot be looked up (here: its path is longer than the system takes) is
// a failure line, status 255, never left out.
TEST_F(ProjectTest, SearchNeedsNoDescriptorPerLevelAndReportsFoldersItCannotOpen) {
  fs::path deep = Dir / "tree";
  for (int i = 0; i < 100; ++i) deep /= "d";
  WriteText(deep / "deep.j", "function f takes nothing returns nothing\nendfunction\n");
  WriteText(Dir / "tree" / "top.j", "function g takes nothing returns nothing\nendfunction\n");
  auto run = [&](int files, const std::string& folder) {
    const std::string command = "cd '" + Dir.string() + "' && (ulimit -n " + std::to_string(files) + " && exec '" VORLANE_EXE
                                "' check --jobs 1 " + folder + ") > out.txt 2>&1; echo $? > status.txt";
    std::system(command.c_str());
    return std::make_pair(ReadText(Dir / "out.txt"), std::stoi(ReadText(Dir / "status.txt")));
  };
  for (int files : {60, 10}) {
    SCOPED_TRACE(files);
    const auto [out, status] = run(files, "tree");
    EXPECT_NE(out.find("/d/deep.j\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Parse successful:        2 lines: tree/top.j\n"), std::string::npos) << out;
    EXPECT_EQ(status, 0) << out;
  }
  // A tree whose deepest folder's path is longer than PATH_MAX, made one
  // folder at a time from the one above.
  const std::string part(200, 'p');
  int at = open(Utf8(Dir).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  std::string path = Utf8(Dir);
  for (int i = 0; i < 24; ++i) {
    const std::string name = i == 0 ? "long" : part;
    ASSERT_EQ(mkdirat(at, name.c_str(), 0700), 0);
    const int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(at);
    ASSERT_GE(next, 0);
    at = next;
    path += "/" + name;
  }
  const int script = openat(at, "lost.j", O_WRONLY | O_CREAT, 0600);
  close(script);
  close(at);
  const auto [out, status] = run(60, "long");
  std::system(("rm -rf '" + Utf8(Dir / "long") + "'").c_str());
  EXPECT_NE(out.find(": EFOpenError: Cannot look up \"" + path.substr(0, 100)), std::string::npos) << out;
  EXPECT_NE(out.find("File name too long\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Parse failed: 1 error total"), std::string::npos) << out;
  EXPECT_EQ(status, 255);
}

// A link found in the project folder is read only when it leads to a file
// inside it and outside hidden folders; any other is a failure that names
// where it leads, and nothing of its target is read. Named on the classic
// command line, the same link is read.
TEST_F(ProjectTest, LinksLeadingOutOfTheProjectAreNotRead) {
  const fs::path project = Dir / "project";
  WriteText(project / ".git" / "config", "[credential]\n\ttoken = SECRET-TOKEN-1234\n");
  WriteText(Dir / "outside" / "x.j", "globals\nSECRET-OUTSIDE\nendglobals\n");
  WriteText(project / "maps" / "a.j", "function a takes nothing returns nothing\nendfunction\n");
  fs::create_symlink(".git/config", project / "config.j");
  fs::create_symlink("../outside/x.j", project / "out.j");
  fs::create_symlink("maps/a.j", project / "in.j");
  fs::create_symlink(project / "maps" / "a.j", project / "maps" / "absolute.j");
  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    const TRunResult run = Run({"check", std::string("--format=") + format}, project);
    EXPECT_EQ(run.Status, 255);
    EXPECT_EQ(run.Stdout.find("SECRET"), std::string::npos) << run.Stdout;
    EXPECT_EQ(CountOf(run.Stdout, "outside the project folder or in a hidden folder, and is not read"), 2u) << run.Stdout;
    if (std::string(format) == "text") {
      EXPECT_NE(run.Stdout.find("config.j:1: EFOpenError: Cannot open file \"" + Utf8(project / "config.j") +
                                "\". It is a link to \"" + Utf8(fs::canonical(project / ".git" / "config")) + "\""),
                std::string::npos)
          << run.Stdout;
      EXPECT_NE(run.Stdout.find("out.j failed with 1 error\n"), std::string::npos) << run.Stdout;
      EXPECT_NE(run.Stdout.find("Parse successful:        2 lines: in.j\n"), std::string::npos) << run.Stdout;
      EXPECT_NE(run.Stdout.find("Parse successful:        2 lines: maps/absolute.j\n"), std::string::npos) << run.Stdout;
    }
  }
  const TRunResult classic = Run({"out.j"}, project);
  EXPECT_NE(classic.Stdout.find("SECRET"), std::string::npos) << classic.Stdout;
}
#endif

TEST(Glob, Patterns) {
  struct TCase {
    const char* Pattern;
    const char* Path;
    bool Matches;
  };
  const TCase cases[] = {
      {"**/*.j", "a.j", true},          {"**/*.j", "maps/x/a.j", true}, {"**/*.j", "a.ai", false},
      {"*.j", "maps/a.j", false},       {"maps/*.j", "maps/a.j", true}, {"maps/*.j", "maps/x/a.j", false},
      {"natives/**", "natives/a.j", true}, {"natives/**", "natives/x/y.j", true},
      {"natives/**", "other/a.j", false},  {"**", "a/b/c", true},         {"a/**/b.j", "a/b.j", true},
      {"a/**/b.j", "a/x/y/b.j", true},     {"a/**/b.j", "a/x/y/c.j", false}, {"?.j", "a.j", true},
      {"?.j", "ab.j", false},           {"*a*b*", "xxaxxbxx", true},   {"*a*b*", "xxbxxaxx", false},
      {"legacy/**", "legacy", true},    {"", "", true},                 {"", "a", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(GlobMatches(c.Pattern, c.Path), c.Matches) << c.Pattern << " " << c.Path;
  // Many "**" and "*" cost no more than the square of the lengths.
  std::string pattern, path;
  for (int i = 0; i < 200; ++i) pattern += "**/";
  pattern += "z";
  for (int i = 0; i < 200; ++i) path += "a/";
  path += "y";
  EXPECT_FALSE(GlobMatches(pattern, path));
  EXPECT_FALSE(GlobMatches(std::string(300, '*') + "b", std::string(3000, 'a')));
}

// The documented meaning, written out here as a plain recursion: "**" as a
// whole segment takes any number of segments, "*" any run within one, "?"
// one character.
bool ReferenceSegment(std::string_view p, std::string_view t) {
  if (p.empty()) return t.empty();
  if (p[0] == '*') return ReferenceSegment(p.substr(1), t) || (!t.empty() && ReferenceSegment(p, t.substr(1)));
  return !t.empty() && (p[0] == '?' || p[0] == t[0]) && ReferenceSegment(p.substr(1), t.substr(1));
}

bool Reference(const std::vector<std::string>& p, std::size_t i, const std::vector<std::string>& s, std::size_t j) {
  if (i == p.size()) return j == s.size();
  if (p[i] == "**") return Reference(p, i + 1, s, j) || (j < s.size() && Reference(p, i, s, j + 1));
  return j < s.size() && ReferenceSegment(p[i], s[j]) && Reference(p, i + 1, s, j + 1);
}

std::vector<std::string> SplitSegments(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '/')
      parts.emplace_back();
    else
      parts.back().push_back(c);
  }
  return parts;
}

// Every pattern and path of up to four segments from a small alphabet:
// the matcher agrees with the recursion.
TEST(Glob, AgreesWithTheDocumentedMeaning) {
  const std::vector<std::string> patternParts = {"**", "*", "a", "?", "a*", "*b", ""};
  const std::vector<std::string> pathParts = {"a", "b", "ab", ""};
  std::vector<std::string> patterns = {""}, paths = {""};
  for (int depth = 0; depth < 3; ++depth) {
    const std::size_t count = patterns.size();
    for (std::size_t i = 0; i < count; ++i)
      for (const std::string& part : patternParts) patterns.push_back(patterns[i] + (depth ? "/" : "") + part);
    const std::size_t paths0 = paths.size();
    for (std::size_t i = 0; i < paths0; ++i)
      for (const std::string& part : pathParts) paths.push_back(paths[i] + (depth ? "/" : "") + part);
  }
  for (const std::string& pattern : patterns)
    for (const std::string& path : paths)
      ASSERT_EQ(GlobMatches(pattern, path), Reference(SplitSegments(pattern), 0, SplitSegments(path), 0))
          << pattern << " " << path;
}

TEST_F(ProjectTest, WildcardsExpandToTheMatchingFilesSorted) {
  for (const char* name : {"b.j", "A.j", "c.ai", "sub/d.j"}) WriteText(Dir / name, "");
  const std::string folder = Utf8(Dir) + "/";
  EXPECT_EQ(ExpandWildcardArguments({folder + "*.j"}), (std::vector<std::string>{folder + "A.j", folder + "b.j"}));
  EXPECT_EQ(ExpandWildcardArguments({folder + "?.AI", "x.j"}), (std::vector<std::string>{folder + "c.ai", "x.j"}));
  EXPECT_EQ(ExpandWildcardArguments({folder + "*.none"}), (std::vector<std::string>{folder + "*.none"}));
  EXPECT_EQ(ExpandWildcardArguments({folder + "*"}).size(), 3u);  // folders left out
  // ... but for map folders, which are maps.
  WriteText(Dir / "Saved.W3X" / "war3map.j", "");
  WriteText(Dir / "archive.w3x", "");
  WriteText(Dir / "notes.w3x.d" / "a.j", "");
  EXPECT_EQ(ExpandWildcardArguments({folder + "*.w3x"}),
            (std::vector<std::string>{folder + "Saved.W3X", folder + "archive.w3x"}));
}

// The first-run help: one line on standard error before the report of a
// script with undeclared names when no natives precede it; standard output
// unchanged. (b.ai declaring main again adds the hint about several maps.)
TEST_F(ProjectTest, NativesHintOnStandardErrorOnly) {
  WriteText(Dir / "map.j", "function main takes nothing returns nothing\n    call KillUnit(null)\nendfunction\n");
  WriteText(Dir / "b.ai", "function main takes nothing returns nothing\n    call KillUnit(null)\nendfunction\n");
  WriteText(Dir / "natives.j", Natives);
  const std::string report =
      "map.j:2: Undeclared identifier 'KillUnit'\nmap.j failed with 1 error\n"
      "b.ai:1: 'main' has already been declared as a function\nb.ai:2: Undeclared identifier 'KillUnit'\n"
      "b.ai failed with 2 errors\nParse failed: 3 errors total\n";
  TRunResult bare = Run({"map.j", "b.ai"});
  EXPECT_EQ(bare.Stdout, report);
  EXPECT_EQ(CountOf(bare.Stderr, "\n"), 2u);
  const std::string natives = bare.Stderr.substr(0, bare.Stderr.find('\n') + 1);
  EXPECT_EQ(natives.rfind("vorlane: map.j was checked without natives", 0), 0u) << natives;
  EXPECT_NE(natives.find("common.j and Blizzard.j"), std::string::npos);
  EXPECT_NE(natives.find("The natives files"), std::string::npos);
  EXPECT_NE(bare.Stderr.find("vorlane: b.ai declares main again"), std::string::npos);
  // Standard error and output in the order written: each hint before the
  // report of the file it is about.
  const TRunResult merged = RunVorlane({"map.j", "b.ai"}, Dir, TStdout::Merged);
  const std::string seen = bare.Stderr.substr(natives.size());
  EXPECT_EQ(merged.Stdout, natives + report.substr(0, report.find("b.ai:1")) + seen +
                               report.substr(report.find("b.ai:1")));
  EXPECT_EQ(Run({"natives.j", "map.j"}).Stderr, "");
  TRunResult project = Run({"check", "b.ai"});
  EXPECT_NE(project.Stderr.find("common.j and common.ai"), std::string::npos);
  EXPECT_NE(project.Stderr.find("vorlane.toml"), std::string::npos);
}

// Standard error quotes names as typed and pieces of vorlane.toml: in every
// format each message is one line that starts with the program's name,
// with control bytes by name, and in the github format none holds an older
// workflow command ("##[").
TEST_F(ProjectTest, StandardErrorShowsNamesAndProjectTextVisibly) {
  const std::string undeclared = "function main takes nothing returns nothing\n    call KillUnit(null)\nendfunction\n";
  struct TCase {
    std::string Toml;                // vorlane.toml in the folder, if any
    std::string Script;              // a script named so, checked without natives, if any
    std::vector<std::string> Args;   // after --format
    std::string Shown;               // what standard error must hold
  };
  std::vector<TCase> cases = {
      {"\"\\n::warning::INJECTED\" = 1\n", "", {}, "unknown key '<LF>::warning::INJECTED'"},
      {"\"##[error]INJECTED\" = 1\n", "", {}, "INJECTED'"},
      {"[per-file]\n\"\\u001b[2J\\r::error::x\" = { ignor = [] }\n", "", {}, "<ESC>[2J<CR>::error::x"},
      {"", "", {"--jobs", "\n::error::x"}, "not '<LF>::error::x'"},
      {"", "", {"--jobs", "##[error]x"}, "error]x'"},
      {"", "##[error]a.j", {"##[error]a.j"}, "error]a.j was checked without natives"},
      {"", "##[error]b.j", {"check", "##[error]b.j"}, "error]b.j was checked without natives"},
#ifndef _WIN32
      {"", "x\n::error file=README.md,line=1::INJECTED.j", {"x\n::error file=README.md,line=1::INJECTED.j"},
       "x<LF>::error file=README.md,line=1::INJECTED.j was checked"},
      {"", "\x1b]0;t\x07.j", {"check", "\x1b]0;t\x07.j"}, "<ESC>]0;t<BEL>.j was checked"},
#endif
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    std::error_code error;
    fs::remove(Dir / "vorlane.toml", error);
    if (!c.Toml.empty()) WriteText(Dir / "vorlane.toml", c.Toml);
    if (!c.Script.empty()) WriteText(Dir / fs::u8path(c.Script), undeclared);
    for (const char* format : {"text", "gcc", "github", "json", "sarif"}) {
      SCOPED_TRACE(format);
      std::vector<std::string> args = {std::string("--format=") + format};
      args.insert(args.end(), c.Args.begin(), c.Args.end());
      const TRunResult run = Run(args);
      ASSERT_FALSE(run.Stderr.empty());
      EXPECT_NE(run.Stderr.find(c.Shown), std::string::npos) << run.Stderr;
      std::istringstream lines(run.Stderr);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("vorlane: ", 0), 0u) << line;
        for (char byte : line) EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 && byte != '\t') << line;
        if (std::string(format) == "github") {
          EXPECT_EQ(line.find("##["), std::string::npos) << line;
        }
      }
      EXPECT_EQ(run.Stderr.back(), '\n');
    }
    if (!c.Script.empty()) fs::remove(Dir / fs::u8path(c.Script), error);
  }
}

// --- maps in a project -----------------------------------------------------

void PutWord(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// An archive of stored (uncompressed, unencrypted) files, as a map holds them.
std::string MapArchive(const std::vector<std::pair<std::string, std::string>>& files) {
  const std::uint32_t slots = 16;
  std::string bytes(32, '\0');
  PutWord(bytes, 0, 0x1A51504D);
  PutWord(bytes, 4, 32);
  bytes[14] = 3;  // 4096-byte sectors
  std::string hashes(slots * 16, '\xFF');
  std::string blocks(files.size() * 16, '\0');
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& [name, text] = files[i];
    std::uint32_t slot = MpqHash(name, THashKind::TableIndex) & (slots - 1);
    while (hashes[slot * 16 + 12] != '\xFF') slot = (slot + 1) & (slots - 1);
    PutWord(hashes, slot * 16, MpqHash(name, THashKind::NameA));
    PutWord(hashes, slot * 16 + 4, MpqHash(name, THashKind::NameB));
    PutWord(hashes, slot * 16 + 8, 0);
    PutWord(hashes, slot * 16 + 12, static_cast<std::uint32_t>(i));
    PutWord(blocks, i * 16, static_cast<std::uint32_t>(bytes.size()));
    PutWord(blocks, i * 16 + 4, static_cast<std::uint32_t>(text.size()));
    PutWord(blocks, i * 16 + 8, static_cast<std::uint32_t>(text.size()));
    PutWord(blocks, i * 16 + 12, 0x80000000);  // exists
    bytes += text;
  }
  MpqEncrypt(reinterpret_cast<unsigned char*>(hashes.data()), hashes.size() / 4, MpqHash("(hash table)", THashKind::FileKey));
  MpqEncrypt(reinterpret_cast<unsigned char*>(blocks.data()), blocks.size() / 4, MpqHash("(block table)", THashKind::FileKey));
  PutWord(bytes, 16, static_cast<std::uint32_t>(bytes.size()));
  bytes += hashes;
  PutWord(bytes, 20, static_cast<std::uint32_t>(bytes.size()));
  bytes += blocks;
  PutWord(bytes, 24, slots);
  PutWord(bytes, 28, static_cast<std::uint32_t>(files.size()));
  PutWord(bytes, 8, static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

// The report of the classic command line without its total line.
std::string WithoutTotal(const std::string& report) {
  const std::size_t last = report.size() < 2 ? std::string::npos : report.rfind('\n', report.size() - 2);
  return report.substr(0, last == std::string::npos ? 0 : last + 1);
}

// The real maps in a project: each is checked as its script after the
// project's natives, under its own name, exactly as the classic command line
// checks it, with any number of jobs.
TEST_F(ProjectTest, RealMapsAreCheckedAsTheirScripts) {
  const fs::path maps = VORLANE_MAPS_DIR;
  if (!fs::exists(maps / "example.w3x") || !fs::exists(maps / "ai-test.w3m")) GTEST_SKIP()
        << "no real maps in " << maps << " (looked in ../shared/maps beside the source tree; -DVORLANE_MAPS_DIR=DIR names another folder)";
  fs::create_directories(Dir / "natives");
  fs::create_directories(Dir / "maps");
  for (const char* name : {"common.j", "Blizzard.j"}) fs::copy_file(maps / "scripts" / name, Dir / "natives" / name);
  for (const char* name : {"example.w3x", "ai-test.w3m"}) fs::copy_file(maps / name, Dir / "maps" / name);
  WriteText(Dir / "vorlane.toml", "[natives]\nmap = [\"natives/common.j\", \"natives/Blizzard.j\"]\n");
  for (const char* format : {"--format=text", "--format=json"}) {
    SCOPED_TRACE(format);
    const TRunResult project = Run({format, "--jobs", "1"});
    EXPECT_EQ(Run({format, "--jobs", "2"}).Stdout, project.Stdout);
    EXPECT_EQ(project.Status, 1);
    if (std::string(format) == "--format=text") {
      const std::string natives = WithoutTotal(Run({"natives/common.j", "natives/Blizzard.j"}).Stdout);
      std::string expected = natives;
      for (const char* map : {"maps/ai-test.w3m", "maps/example.w3x"})
        expected += WithoutTotal(Run({"natives/common.j", "natives/Blizzard.j", map}).Stdout).substr(natives.size());
      EXPECT_EQ(WithoutTotal(project.Stdout), expected);
      EXPECT_NE(project.Stdout.find("maps/example.w3x:"), std::string::npos);
    } else {
      EXPECT_NE(project.Stdout.find("{\"name\":\"maps/example.w3x\",\"inner\":\"war3map.j\",\"diagnostics\":[{"),
                std::string::npos);
      EXPECT_NE(project.Stdout.find("{\"name\":\"maps/ai-test.w3m\",\"inner\":\"war3map.j\",\"diagnostics\":[]"),
                std::string::npos);
    }
  }
}

// A map that carries its own natives: they are checked for it in place of
// the project's files of the same name, the project's files after the first
// one replaced are checked again after them, and the map's part of the
// report is what the classic command line reports for the natives and the
// map, less the natives the project checked already. Nothing of them is
// left for the scripts after it, of either kind.
TEST_F(ProjectTest, AMapWithItsOwnNativesIsCheckedWithThem) {
  WriteText(Dir / "vorlane.toml",
            "[natives]\nmap = [\"n/common.j\", \"n/Blizzard.j\"]\nai = [\"n/common.j\", \"n/common.ai\"]\n");
  WriteText(Dir / "n/common.j", Natives);
  WriteText(Dir / "n/Blizzard.j", "function BJKill takes unit u returns nothing\n    call KillUnit(u)\nendfunction\n");
  WriteText(Dir / "n/common.ai", "native AiOnly takes nothing returns nothing\n");
  const std::string own = "type agent extends handle\ntype unit extends agent\n"
                          "native KillUnit takes unit whichUnit returns nothing\nnative MapOnly takes nothing returns nothing\n";
  const std::string script = "function main takes nothing returns nothing\n    call MapOnly()\n    call BJKill(null)\nendfunction\n";
  const std::string plain = "function main takes nothing returns nothing\n    call BJKill(null)\n    call MapOnly()\nendfunction\n";
  WriteText(Dir / "maps/a.w3x", MapArchive({{"war3map.j", plain}}));
  WriteText(Dir / "maps/own.w3x", MapArchive({{"war3map.j", script}, {"scripts\\common.j", own}}));
  WriteText(Dir / "maps/own2.w3m",
            MapArchive({{"scripts\\Blizzard.j", "function BJKill takes unit u returns nothing\nendfunction\n"},
                        {"war3map.j", script}}));
  WriteText(Dir / "maps/plain.j", plain);
  WriteText(Dir / "maps/z.ai", "function main takes nothing returns nothing\n    call AiOnly()\n    call MapOnly()\nendfunction\n");
  for (const char* format : {"text", "json", "sarif"}) {
    SCOPED_TRACE(format);
    const std::string option = std::string("--format=") + format;
    const TRunResult one = Run({option, "--jobs", "1"});
    for (const char* jobs : {"2", "4"}) EXPECT_EQ(Run({option, "--jobs", jobs}).Stdout, one.Stdout) << "--jobs " << jobs;
    EXPECT_EQ(one.Status, 1);
  }
  // The classic command line, piece by piece: the natives, then each map
  // less the project's natives before the first one it replaces.
  std::string expected = WithoutTotal(Run({"n/common.j", "n/Blizzard.j"}).Stdout);
  expected += WithoutTotal(Run({"n/common.ai"}).Stdout);
  const std::pair<const char*, std::vector<std::string>> maps[] = {{"maps/a.w3x", {"n/common.j", "n/Blizzard.j"}},
                                                                   {"maps/own.w3x", {}},
                                                                   {"maps/own2.w3m", {"n/common.j"}},
                                                                   {"maps/plain.j", {"n/common.j", "n/Blizzard.j"}}};
  for (const auto& [map, kept] : maps) {
    const std::string alone = WithoutTotal(Run({"n/common.j", "n/Blizzard.j", map}).Stdout);
    const std::string before = kept.empty() ? "" : WithoutTotal(Run(kept).Stdout);
    ASSERT_EQ(alone.substr(0, before.size()), before) << map;
    expected += alone.substr(before.size());
  }
  expected += WithoutTotal(Run({"n/common.j", "n/common.ai", "maps/z.ai"}).Stdout)
                  .substr(WithoutTotal(Run({"n/common.j", "n/common.ai"}).Stdout).size());
  const std::string report = Run({}).Stdout;
  EXPECT_EQ(WithoutTotal(report), expected);
  // What the map's natives change is the map's alone.
  EXPECT_NE(report.find("maps/own.w3x(scripts\\common.j): note: checked in place of n/common.j\n"
                        "Parse successful:        4 lines: maps/own.w3x(scripts\\common.j)\n"
                        "Parse successful:        3 lines: n/Blizzard.j\n"
                        "Parse successful:        4 lines: maps/own.w3x\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("maps/own2.w3m(scripts\\Blizzard.j): note: checked in place of n/Blizzard.j\n"), std::string::npos);
  for (const char* line : {"maps/own2.w3m:2: Undeclared identifier 'MapOnly'", "maps/plain.j:3: Undeclared identifier 'MapOnly'",
                           "maps/z.ai:3: Undeclared identifier 'MapOnly'", "Parse failed: 4 errors total\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line;
  EXPECT_EQ(report.find("maps/z.ai:2:"), std::string::npos);
  // Every file checked counts: 3 natives, 5 scripts, 2 natives of maps and
  // the project's one checked again.
  const std::string json = Run({"--format=json"}).Stdout;
  EXPECT_NE(json.find("{\"name\":\"maps/own.w3x(scripts\\\\common.j)\",\"inner\":\"scripts\\\\common.j\","
                      "\"replaces\":\"n/common.j\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"totals\":{\"files\":11,"), std::string::npos) << json.substr(json.rfind("\"totals\""));
}

}  // namespace
