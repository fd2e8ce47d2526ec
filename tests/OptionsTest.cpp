// The command line: which arguments are options, which are files, and what
// --help, --version and a bad --format do through the real executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunVorlane.h"
#include "documents/Language.h"
#include "main/Options.h"

namespace {

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

void UnsetEnvironment(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

TOptions Parse(std::vector<std::string> args) {
  // The first entry stands for the program name, as in main, so that parsing starts with the entry
  // after it. The pointers refer to the strings in args, which live until this function returns.
  std::vector<const char*> argv{"vorlane"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

using TFiles = std::vector<std::string>;

TEST(Options, OptionsAnywhereAndFilesAsTyped) {
  struct TCase {
    std::vector<std::string> Args;
    TOutputFormat Format;
    TFiles Files;
  };
  const TCase cases[] = {
      {{"a.j", "b.j"}, TOutputFormat::Text, {"a.j", "b.j"}},
      {{"a.j", "--format=gcc", "b.j"}, TOutputFormat::Gcc, {"a.j", "b.j"}},
      {{"a.j", "--format", "json"}, TOutputFormat::Json, {"a.j"}},
      {{"--format=sarif", "--format=github", "a.j"}, TOutputFormat::Github, {"a.j"}},
      // Unknown options and near misses are files, as they always were.
      {{"--xyz", "-x", "--format-x=gcc", "--help=1", "-", "--jobs-x=2"}, TOutputFormat::Text,
       {"--xyz", "-x", "--format-x=gcc", "--help=1", "-", "--jobs-x=2"}},
      // "--" ends the options; a second "--" is a file.
      {{"--", "--format=gcc", "--help", "--"}, TOutputFormat::Text, {"--format=gcc", "--help", "--"}},
      {{"--format", "--", "x"}, TOutputFormat::Text, {}},  // "--" taken as the value: an error below
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    TOptions options = Parse(c.Args);
    if (c.Args[0] == "--format" && c.Args[1] == "--") {
      EXPECT_EQ(options.Error, "unknown format '--'; the formats are text, gcc, github, json, sarif");
      continue;
    }
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.Format, c.Format);
    EXPECT_EQ(options.Files, c.Files);
    EXPECT_FALSE(options.Help);
    EXPECT_FALSE(options.Version);
  }
}

TEST(Options, HelpVersionAndErrors) {
  EXPECT_TRUE(Parse({"a.j", "--help"}).Help);
  EXPECT_TRUE(Parse({"--version"}).Version);
  EXPECT_EQ(Parse({"--format=xml", "a.j"}).Error, "unknown format 'xml'; the formats are text, gcc, github, json, sarif");
  // An empty value is still a value and is refused as an unknown format. Only "--format" as the
  // last argument counts as having none.
  EXPECT_EQ(Parse({"--format="}).Error, "unknown format ''; the formats are text, gcc, github, json, sarif");
  EXPECT_EQ(Parse({"a.j", "--format"}).Error, "option '--format' needs a value");
}

TEST(Options, ProjectOptions) {
  EXPECT_TRUE(Parse({"-h"}).Help);
  EXPECT_EQ(Parse({"--", "-h"}).Files, TFiles{"-h"});
  TOptions check = Parse({"check", "maps", "--jobs", "3", "--config=x/vorlane.toml"});
  EXPECT_TRUE(check.Check);
  EXPECT_EQ(check.Files, TFiles{"maps"});
  EXPECT_EQ(check.Jobs, 3u);
  EXPECT_EQ(check.Config, "x/vorlane.toml");
  // "check" and "init" are commands only as the first argument that is no
  // option; options may come before them.
  struct TCommandCase {
    std::vector<std::string> Args;
    bool Check, Init;
    TFiles Files;
  };
  const TCommandCase commands[] = {
      {{"--format", "github", "check", "maps/"}, true, false, {"maps/"}},
      {{"--jobs=2", "--no-hints", "check"}, true, false, {}},
      {{"a.j", "check"}, false, false, {"a.j", "check"}},
      {{"check", "check"}, true, false, {"check"}},
      {{"--", "check"}, false, false, {"check"}},
      {{"--profile", "game", "init"}, false, true, {}},
      {{"init", "check"}, false, true, {"check"}},
  };
  for (const TCommandCase& c : commands) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    const TOptions options = Parse(c.Args);
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.Check, c.Check);
    EXPECT_EQ(options.Init, c.Init);
    EXPECT_EQ(options.Files, c.Files);
  }
  EXPECT_EQ(Parse({"--format", "github", "check"}).Format, TOutputFormat::Github);
  EXPECT_TRUE(Parse({"a.j", "--no-hints"}).NoHints);
  EXPECT_EQ(Parse({"--jobs=1"}).Jobs, 1u);
  for (const char* bad : {"0", "-1", "x", "", "12345", "2x"})
    EXPECT_EQ(Parse({std::string("--jobs=") + bad}).Error,
              std::string("--jobs needs a number from 1 to 9999, not '") + bad + "'");
  EXPECT_EQ(Parse({"--config"}).Error, "option '--config' needs a value");
}

TEST(Options, HelpNamesEveryOptionFormatAndStatus) {
  for (const TLanguage* language : {&English(), LanguageByTag("zh-CN")}) {
    std::string help = HelpText(*language);
    for (const char* text : {"--format=FORMAT", "--help", "--version", "--jobs=N", "--config=FILE", "--lang=LANG",
                             "--no-hints", "-h", "check", "init", "text", "gcc", "github", "json", "sarif", "255"})
      EXPECT_NE(help.find(text), std::string::npos) << language->Tag() << ": " << text;
  }
  EXPECT_NE(HelpText(English()).find("Exit status"), std::string::npos);
}

// --lang is found before the other options, so that what is said about them
// is in its language; the last one counts; "--" ends the options, and a
// value that is another option's stays that option's.
TEST(Options, TheLanguageOfTheCommandLine) {
  const TLanguage* chinese = LanguageByTag("zh-CN");
  struct TCase {
    std::vector<std::string> Args;
    const TLanguage* Language;
    TFiles Files;
  };
  const TCase cases[] = {
      {{"a.j"}, nullptr, {"a.j"}},
      {{"a.j", "--lang", "zh-CN"}, chinese, {"a.j"}},
      {{"--lang=zh-cn", "--lang=en", "a.j"}, &English(), {"a.j"}},
      {{"--", "--lang", "zh-CN"}, nullptr, {"--lang", "zh-CN"}},
      {{"--config", "--lang", "a.j"}, nullptr, {"a.j"}},
      {{"check", "--lang=zh-CN"}, chinese, {}},
  };
  for (const TCase& c : cases) {
    TOptions options = Parse(c.Args);
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.Language, c.Language) << c.Args[0];
    EXPECT_EQ(options.Files, c.Files) << c.Args[0];
  }
  EXPECT_EQ(Parse({"--format=xml", "--lang", "zh-CN"}).Error,
            "未知的格式 'xml'；可用的格式有 text, gcc, github, json, sarif");
  EXPECT_EQ(Parse({"--lang=zh-CN", "--explain=nope"}).Error, "未知的规则 'nope'；vorlane --rules 可列出所有规则");
  EXPECT_EQ(Parse({"a.j", "--lang"}).Error, "option '--lang' needs a value");
  EXPECT_EQ(Parse({"--lang", "de", "--format=xml"}).Error, "unknown language 'de'; the languages are en, zh-CN");
}

class OptionsRunTest : public testing::Test {
 protected:
  TRunResult Run(const std::vector<std::string>& args) {
    // Runs in the temporary folder, so relative file names in args are looked up there.
    TRunResult run = RunVorlane(args, std::filesystem::temp_directory_path());
    EXPECT_FALSE(run.TimedOut);
    return run;
  }
};

TEST_F(OptionsRunTest, HelpAndVersionCheckNothing) {
  TRunResult help = Run({"nope.j", "--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Stdout, HelpText(English()));
  EXPECT_EQ(help.Stderr, "");
  TRunResult version = Run({"--version", "nope.j"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Stdout, "vorlane " VORLANE_VERSION "\n");
}

// A --lang that names no language, huge or with bytes of any kind: one line
// on standard error that names it (control bytes by name) and the languages
// there are; nothing is checked.
TEST_F(OptionsRunTest, AnUnknownLanguageIsOneLine) {
  // Nearly as long as one argument may be (128 KiB on Linux; a whole
  // Windows command line is at most 32767 characters).
#ifdef _WIN32
  const std::string huge(30000, 'x');
#else
  const std::string huge(100000, 'x');
#endif
  struct TCase {
    std::string Value;
    std::string Shown;
  };
  const TCase cases[] = {
      {"fr", "fr"},
      {"zh-CN\n--help", "zh-CN<LF>--help"},
      {"\x1b[2J\x01\xe6\x97\xa0", "<ESC>[2J<SOH>\xe6\x97\xa0"},
#ifndef _WIN32
      // Bytes that are no UTF-8 (a Windows command line is UTF-16, which
      // cannot carry them).
      {"\x1b[2J\xff\xfe", "<ESC>[2J\xff\xfe"},
#endif
      {huge, huge},
  };
  for (const TCase& c : cases) {
    TRunResult run = Run({"nope.j", "--lang", c.Value});
    EXPECT_EQ(run.Status, 255);
    EXPECT_EQ(run.Stdout, "");
    EXPECT_TRUE(run.Stderr == "vorlane: unknown language '" + c.Shown + "'; the languages are en, zh-CN\n")
        << run.Stderr.substr(0, 100) << " (" << run.Stderr.size() << " bytes)";
  }
}

// The environment's locale is never read: a report is the same bytes
// whatever LANG and LC_ALL say, garbage included.
TEST_F(OptionsRunTest, TheLocaleOfTheEnvironmentChangesNothing) {
  const std::vector<std::string> args = {"nope.j", "--rules"};
  const TRunResult before = Run(args);
  const TRunResult missing = Run({"nope.j"});
  struct TSaved {
    const char* Name;
    std::string Value;
    bool Set;
  };
  std::vector<TSaved> saved;
  for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
    const char* value = std::getenv(name);
    saved.push_back({name, value ? value : "", value != nullptr});
  }
  for (const char* garbage : {"zh_CN.UTF-8", "\xff\x01garbage", "zh-CN"}) {
    for (const TSaved& variable : saved) SetEnvironment(variable.Name, garbage);
    const TRunResult rules = Run(args);
    EXPECT_EQ(rules.Stdout, before.Stdout) << garbage;
    const TRunResult check = Run({"nope.j"});
    EXPECT_EQ(check.Stdout, missing.Stdout) << garbage;
    EXPECT_EQ(check.Status, missing.Status);
  }
  for (const TSaved& variable : saved) {
    if (variable.Set)
      SetEnvironment(variable.Name, variable.Value.c_str());
    else
      UnsetEnvironment(variable.Name);
  }
  EXPECT_NE(missing.Stdout.find("Cannot open file"), std::string::npos);
}

TEST_F(OptionsRunTest, AnUnusableCommandLineChecksNothing) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"nope.j", "--format=xml"},
                                               std::vector<std::string>{"nope.j", "--format"}}) {
    TRunResult run = Run(args);
    // A command line error has its own status, 255, and leaves Stdout empty, so that a program
    // reading the results never finds the complaint among them.
    EXPECT_EQ(run.Status, 255);
    EXPECT_EQ(run.Stdout, "");
    // rfind with position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(run.Stderr.rfind("vorlane: ", 0), 0u) << run.Stderr;
    EXPECT_EQ(run.Stderr.back(), '\n');
  }
}

}  // namespace
