// The command line: which arguments are options, which are files, and what
// --help, --version and a bad --format do through the real executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunVorlane.h"
#include "main/Options.h"

namespace {

TOptions Parse(std::vector<std::string> args) {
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
  std::string help = HelpText();
  for (const char* text : {"--format=FORMAT", "--help", "--version", "--jobs=N", "--config=FILE", "--no-hints", "-h", "check", "init", "text", "gcc", "github", "json", "sarif",
                           "Exit status", "255"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
}

class OptionsRunTest : public testing::Test {
 protected:
  TRunResult Run(const std::vector<std::string>& args) {
    TRunResult run = RunVorlane(args, std::filesystem::temp_directory_path());
    EXPECT_FALSE(run.TimedOut);
    return run;
  }
};

TEST_F(OptionsRunTest, HelpAndVersionCheckNothing) {
  TRunResult help = Run({"nope.j", "--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Stdout, HelpText());
  EXPECT_EQ(help.Stderr, "");
  TRunResult version = Run({"--version", "nope.j"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Stdout, "vorlane " VORLANE_VERSION "\n");
}

TEST_F(OptionsRunTest, AnUnusableCommandLineChecksNothing) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"nope.j", "--format=xml"},
                                               std::vector<std::string>{"nope.j", "--format"}}) {
    TRunResult run = Run(args);
    EXPECT_EQ(run.Status, 255);
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(run.Stderr.rfind("vorlane: ", 0), 0u) << run.Stderr;
    EXPECT_EQ(run.Stderr.back(), '\n');
  }
}

}  // namespace
