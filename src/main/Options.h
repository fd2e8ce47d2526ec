// The command line: options and the files to check. An argument is an
// option only when it is one of the options in the table, wherever it
// stands; "--" ends the options; every other argument is a file to check,
// even one that begins with "--". "-h" is --help. When the first argument
// that is not an option is "check", it asks for the project mode (the files
// after it are the paths to check); "format", for the formatter (the files
// are the paths to format); "init", for writing a project file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "documents/Language.h"
#include "documents/Rules.h"
#include "report/Writers.h"

struct TOptions {
  TOutputFormat Format = TOutputFormat::Text;
  TRuleSettings Rules;    // the profile and the rules' severities
  bool Help = false;
  bool Version = false;
  bool Lsp = false;       // serve as a language server
  bool Check = false;     // "check" came first: the project mode, the files are its paths
  bool Init = false;      // "init" came first: write a project file here
  bool NoHints = false;   // --no-hints: no hint lines on standard error
  bool FormatCommand = false;  // "format" came first: the files are the paths to format
  bool FormatCheck = false;    // --check: change nothing, list what would change
  bool FormatDiff = false;     // --diff: change nothing, print the changes
  bool IncludeMaps = false;    // --include-maps: the war3map.j of map folders too
  std::string Config;     // --config: the project file; empty: looked for
  unsigned Jobs = 0;      // --jobs; 0: one per CPU
  // --target: the project's targets to check, in the order given; empty: all.
  std::vector<std::string> Targets;
  bool ListRules = false; // print the table of rules
  std::string Explain;    // the rule to explain, when asked
  const TLanguage* Language = nullptr;  // --lang; none when not given
  // The rule options as given, in order ("profile", "select", ... and their
  // values): a project run applies them over the project file's settings.
  std::vector<std::pair<std::string, std::string>> RuleOptions;
  std::vector<std::string> Files;
  std::string Error;  // why the command line is not usable; empty when it is
};

TOptions ParseOptions(int argc, const char* const* argv);

// What --help prints, in the language given.
std::string HelpText(const TLanguage& language);
// What --version prints: "vorlane " and the version.
std::string VersionText();
