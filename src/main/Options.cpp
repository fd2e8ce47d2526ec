#include "main/Options.h"

#include <algorithm>
#include <string_view>

namespace {

struct TOptionRule {
  std::string_view Name;       // with its leading "--"
  std::string_view ValueName;  // empty for an option without a value
  std::string_view Help;
  void (*Apply)(TOptions& options, std::string_view value);
};

void ApplyFormat(TOptions& options, std::string_view value) {
  if (auto format = FormatByName(value)) {
    options.Format = *format;
    return;
  }
  options.Error = "unknown format '" + std::string(value) + "'; the formats are " + std::string(FormatNames());
}

void ApplyJobs(TOptions& options, std::string_view value) {
  unsigned jobs = 0;
  bool digits = !value.empty() && value.size() <= 4;
  for (char c : value) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) jobs = jobs * 10 + static_cast<unsigned>(c - '0');
  }
  if (!digits || jobs == 0) {
    options.Error = "--jobs needs a number from 1 to 9999, not '" + std::string(value) + "'";
    return;
  }
  options.Jobs = jobs;
}

void ApplyProfile(TOptions& options, std::string_view value) {
  options.RuleOptions.emplace_back("profile", value);
  if (auto profile = ProfileByName(value)) {
    options.Rules.Profile = *profile;
    return;
  }
  options.Error = "unknown profile '" + std::string(value) + "'; the profiles are strict, game";
}

constexpr const char* RuleActionName(TRuleAction action) {
  switch (action) {
    case TRuleAction::Select: return "select";
    case TRuleAction::Ignore: return "ignore";
    case TRuleAction::Error: return "error";
    case TRuleAction::Warn: break;
  }
  return "warn";
}

template <TRuleAction Action>
void ApplyRules(TOptions& options, std::string_view value) {
  options.RuleOptions.emplace_back(RuleActionName(Action), value);
  ApplyRuleList(options.Rules, Action, value, options.Error);
}

void ApplyExplain(TOptions& options, std::string_view value) {
  if (!RuleByName(value)) {
    options.Error = "unknown rule '" + std::string(value) + "'; vorlane --rules lists them";
    return;
  }
  options.Explain = value;
}

// The options, in the order --help lists them.
constexpr TOptionRule OptionRules[] = {
    {"--format", "FORMAT", "the report's format, below (also: --format FORMAT)",
     ApplyFormat},
    {"--profile", "PROFILE", "strict (the default) or game (what the game loads)", ApplyProfile},
    {"--select", "RULES", "turn rules on, opt-in warnings included", ApplyRules<TRuleAction::Select>},
    {"--ignore", "RULES", "turn rules off", ApplyRules<TRuleAction::Ignore>},
    {"--error", "RULES", "report rules as errors", ApplyRules<TRuleAction::Error>},
    {"--warn", "RULES", "report rules as warnings", ApplyRules<TRuleAction::Warn>},
    {"--warnings-as-errors", "", "report every warning as an error",
     [](TOptions& options, std::string_view) {
       options.Rules.WarningsAsErrors = true;
       options.RuleOptions.emplace_back("warnings-as-errors", "");
     }},
    {"--rules", "", "list the rules and exit", [](TOptions& options, std::string_view) { options.ListRules = true; }},
    {"--explain", "RULE", "explain a rule and exit", ApplyExplain},
    {"--config", "FILE", "the project file (default: vorlane.toml here or in the nearest folder above)",
     [](TOptions& options, std::string_view value) { options.Config = value; }},
    {"--jobs", "N", "check a project's scripts on N threads, at most 64 (default: one per CPU)", ApplyJobs},
    {"--lsp", "", "serve editors as a language server on standard input and output (no files)",
     [](TOptions& options, std::string_view) { options.Lsp = true; }},
    {"--help", "", "show this help and exit (also: -h)", [](TOptions& options, std::string_view) { options.Help = true; }},
    {"--version", "", "show the version and exit",
     [](TOptions& options, std::string_view) { options.Version = true; }},
};

const TOptionRule* FindOption(std::string_view name) {
  for (const TOptionRule& rule : OptionRules)
    if (rule.Name == name) return &rule;
  return nullptr;
}

}  // namespace

TOptions ParseOptions(int argc, const char* const* argv) {
  TOptions options;
  bool optionsEnded = false;
  int first = 1;
  if (argc > 1 && std::string_view(argv[1]) == "check") {
    options.Check = true;
    first = 2;
  }
  for (int i = first; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!optionsEnded && arg == "-h") {
      options.Help = true;
      continue;
    }
    if (optionsEnded || arg.substr(0, 2) != "--") {
      options.Files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::size_t equals = arg.find('=');
    const TOptionRule* rule = FindOption(arg.substr(0, equals));
    // An unknown option, or a value given to one that takes none: a file.
    if (!rule || (rule->ValueName.empty() && equals != std::string_view::npos)) {
      options.Files.emplace_back(arg);
      continue;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (!rule->ValueName.empty()) {
      if (i + 1 == argc) {
        options.Error = "option '" + std::string(rule->Name) + "' needs a value";
        return options;
      }
      value = argv[++i];
    }
    rule->Apply(options, value);
    if (!options.Error.empty()) return options;
  }
  return options;
}

std::string HelpText() {
  std::string text =
      "Usage: vorlane [OPTION]... [FILE]...\n"
      "  or:  vorlane [check] [OPTION]... [PATH]...\n"
      "Checks the syntax and the types of JASS scripts. The files are checked in\n"
      "order; the global declarations of each file are visible to the files after it.\n"
      "\n"
      "Project mode: with no files and a project file (vorlane.toml) here or above,\n"
      "with \"check\" first, or with a folder among the files, every script of the\n"
      "project (or under the PATHs) is checked after the natives of its kind and\n"
      "without seeing the other scripts; the report lists the natives, then the\n"
      "scripts in the sorted order of their names.\n"
      "\n"
      "Options (anywhere on the command line; \"--\" ends them, every argument after\n"
      "it is a file; any other argument is a file, even one beginning with \"--\"):\n";
  for (const TOptionRule& rule : OptionRules) {
    std::string left = "  ";
    left += rule.Name;
    if (!rule.ValueName.empty()) {
      left += '=';
      left += rule.ValueName;
    }
    left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
    text += left;
    text += rule.Help;
    text += '\n';
  }
  text +=
      "\n"
      "Formats:\n"
      "  text    NAME:LINE: MESSAGE per diagnostic, a summary line per file and a\n"
      "          total line\n"
      "  gcc     NAME:LINE:COLUMN: error: MESSAGE, then the same summary lines\n"
      "  github  GitHub Actions ::error workflow commands, then the summary lines\n"
      "  json    one JSON document with every file's diagnostics and the totals\n"
      "  sarif   a SARIF 2.1.0 log\n"
      "Lines and columns count from 1; a column counts bytes (sarif: UTF-16 units).\n"
      "\n"
      "Rules: every diagnostic comes from a rule, an error or a warning. RULES is a\n"
      "comma-separated list of rule names, \"warnings\" (every opt-in warning),\n"
      "\"map\" (the checks of a map's script against the map's own data) or \"all\";\n"
      "the rule options apply in order, the last one naming a rule wins.\n"
      "Warnings print as NAME:LINE: warning: MESSAGE [RULE] and leave the exit\n"
      "status alone. \"// vorlane: ignore[RULE,...]\" at the end of a line (or on the\n"
      "line before) hides its diagnostics; \"// vorlane: ignore-file[RULE,...]\" a\n"
      "file's. vorlane --rules lists the rules, vorlane --explain RULE tells more.\n"
      "\n"
      "A map (.w3m, .w3x: an MPQ archive, told by its content) stands for its\n"
      "script war3map.j, checked under the map's name; natives the map carries\n"
      "(scripts\\common.j, scripts\\Blizzard.j) are checked in place of the files of\n"
      "the same name before it (a note line says so), or before the script. With\n"
      "--select map its script is also checked against the map's trigger strings\n"
      "(war3map.wts), objects and files.\n"
      "\n"
      "With --lsp, vorlane speaks the Language Server Protocol on standard input and\n"
      "output until the client sends exit (status 0 after shutdown, else 1); see\n"
      "README for the editor settings.\n"
      "\n"
      "Exit status:\n"
      "  0    no file had a problem (warnings aside)\n"
      "  1    the last problem reported was a file's errors\n"
      "  255  the last problem was a failure (a file that cannot be read, ...), or\n"
      "       the command line is not usable\n";
  return text;
}

std::string VersionText() { return "vorlane " VORLANE_VERSION "\n"; }
