/*
 * Turns the command line into a TOptions value, driven by one table of options. ParseOptions first
 * settles the language, so that later messages can use it, then walks the arguments, looks each
 * option up in the table and lets the row's Apply function store the value. A problem is left as
 * text in Error and ends the parsing, so a caller must look at Error before it uses the rest.
 * HelpText prints the same table, so a new row is parsed and listed at once.
 */
#include "main/Options.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "documents/VisibleText.h"

namespace {

// One row of the option table. Apply receives an empty value for an option that takes none, and
// reports a bad value only by setting Error.
struct TOptionRule {
  std::string_view Name;       // with its leading "--"
  std::string_view ValueName;  // empty for an option without a value
  TText Help;
  void (*Apply)(TOptions& options, std::string_view value);
};

// Falls back to English while no language is set, which is also the case after an unknown --lang.
const TLanguage& LanguageOf(const TOptions& options) { return options.Language ? *options.Language : English(); }

void SetError(TOptions& options, TText text, std::initializer_list<TSlotValue> values) {
  options.Error = FillText(LanguageOf(options), text, values);
}

void ApplyFormat(TOptions& options, std::string_view value) {
  if (auto format = FormatByName(value)) {
    options.Format = *format;
    return;
  }
  SetError(options, txUnknownFormat, {{"format", value}, {"formats", FormatNames()}});
}

// The language was found before the other options (FindLanguage).
void ApplyLanguage(TOptions&, std::string_view) {}

// Accepts 1 to 9999. The limit of four characters also keeps the sum from overflowing. One wrong
// character makes digits false for good, so 12x is refused; 0008 gives 8, and 0000 is refused as
// zero.
void ApplyJobs(TOptions& options, std::string_view value) {
  unsigned jobs = 0;
  bool digits = !value.empty() && value.size() <= 4;
  for (char c : value) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) jobs = jobs * 10 + static_cast<unsigned>(c - '0');
  }
  if (!digits || jobs == 0) {
    SetError(options, txBadJobs, {{"value", value}});
    return;
  }
  options.Jobs = jobs;
}

// A comma-separated list of names, blanks around them ignored; each once.
void ApplyTargets(TOptions& options, std::string_view value) {
  // Tells a value without names from one whose names are all in the list already: only the first
  // is an error. The value "a, b,,a" adds a and b, skips the empty part and drops the second a.
  // Repeated --target options add to the same list.
  bool named = false;
  for (;;) {
    // Without a comma this is npos, and substr then takes all that is left.
    const std::size_t comma = value.find(',');
    std::string_view name = value.substr(0, comma);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    named = named || !name.empty();
    if (!name.empty() && std::find(options.Targets.begin(), options.Targets.end(), name) == options.Targets.end())
      options.Targets.emplace_back(name);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  if (!named) SetError(options, txTargetNeedsNames, {});
}

void ApplyProfile(TOptions& options, std::string_view value) {
  // The raw value is recorded in command line order, besides being applied to Rules, and before it
  // is known to be valid.
  options.RuleOptions.emplace_back("profile", value);
  if (auto profile = ProfileByName(value)) {
    options.Rules.Profile = *profile;
    return;
  }
  SetError(options, txUnknownProfile, {{"profile", value}});
}

constexpr const char* RuleActionName(TRuleAction action) {
  switch (action) {
    case TRuleAction::Select: return "select";
    case TRuleAction::Ignore: return "ignore";
    case TRuleAction::Error: return "error";
    // Leaves the switch for the return below, so every path returns a name. Without a default
    // label, a compiler can warn when a new action has no case.
    case TRuleAction::Warn: break;
  }
  return "warn";
}

// The action is a template parameter because the table holds plain function pointers, which have
// no room for an extra argument. ApplyRuleList is handed Error itself, which ParseOptions tests
// after the call.
template <TRuleAction Action>
void ApplyRules(TOptions& options, std::string_view value) {
  options.RuleOptions.emplace_back(RuleActionName(Action), value);
  ApplyRuleList(options.Rules, Action, value, options.Error, LanguageOf(options));
}

// Only checks and stores the name, so an unknown rule stops the parsing here.
void ApplyExplain(TOptions& options, std::string_view value) {
  if (!RuleByName(value)) {
    SetError(options, txUnknownRule, {{"rule", value}});
    return;
  }
  options.Explain = value;
}

// The options, in the order --help lists them.
constexpr TOptionRule OptionRules[] = {
    {"--format", "FORMAT", txHelpFormat, ApplyFormat},
    {"--profile", "PROFILE", txHelpProfile, ApplyProfile},
    {"--select", "RULES", txHelpSelect, ApplyRules<TRuleAction::Select>},
    {"--ignore", "RULES", txHelpIgnore, ApplyRules<TRuleAction::Ignore>},
    {"--error", "RULES", txHelpError, ApplyRules<TRuleAction::Error>},
    {"--warn", "RULES", txHelpWarn, ApplyRules<TRuleAction::Warn>},
    {"--warnings-as-errors", "", txHelpWarningsAsErrors,
     [](TOptions& options, std::string_view) {
       options.Rules.WarningsAsErrors = true;
       options.RuleOptions.emplace_back("warnings-as-errors", "");
     }},
    {"--rules", "", txHelpRules, [](TOptions& options, std::string_view) { options.ListRules = true; }},
    {"--explain", "RULE", txHelpExplain, ApplyExplain},
    {"--config", "FILE", txHelpConfig, [](TOptions& options, std::string_view value) { options.Config = value; }},
    {"--jobs", "N", txHelpJobs, ApplyJobs},
    {"--no-hints", "", txHelpNoHints, [](TOptions& options, std::string_view) { options.NoHints = true; }},
    {"--target", "NAMES", txHelpTarget, ApplyTargets},
    {"--lang", "LANG", txHelpLang, ApplyLanguage},
    {"--lsp", "", txHelpLsp, [](TOptions& options, std::string_view) { options.Lsp = true; }},
    {"--check", "", txHelpCheck, [](TOptions& options, std::string_view) { options.FormatCheck = true; }},
    {"--diff", "", txHelpDiff, [](TOptions& options, std::string_view) { options.FormatDiff = true; }},
    {"--include-maps", "", txHelpIncludeMaps, [](TOptions& options, std::string_view) { options.IncludeMaps = true; }},
    {"--help", "", txHelpHelp, [](TOptions& options, std::string_view) { options.Help = true; }},
    {"--version", "", txHelpVersion, [](TOptions& options, std::string_view) { options.Version = true; }},
};

// Names must match exactly, with any "=value" cut off beforehand. The pointer refers to the
// constant table and stays valid; null means no such option.
const TOptionRule* FindOption(std::string_view name) {
  for (const TOptionRule& rule : OptionRules)
    if (rule.Name == name) return &rule;
  return nullptr;
}

// The language the command line asks for, so that every message about it
// is in that language: the last --lang before "--" counts. Answers false
// (with the error) for a language there is none of, or a --lang without a
// value.
bool FindLanguage(int first, int argc, const char* const* argv, TOptions& options) {
  for (int i = first; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    std::string_view value;
    if (arg.starts_with("--lang=")) {
      // Seven is the length of "--lang=".
      value = arg.substr(7);
    } else if (arg == "--lang") {
      if (i + 1 == argc) return false;  // ParseOptions reports it
      value = argv[++i];
    } else {
      // Another option's value may be "--lang": it is that option's.
      const TOptionRule* rule = FindOption(arg);
      // Skips the value, as ParseOptions will. For "--format=x" the whole argument matches no
      // name, so nothing is skipped, which is right because the value is attached.
      if (rule && !rule->ValueName.empty()) ++i;
      continue;
    }
    const TLanguage* language = LanguageByTag(value);
    if (!language) {
      // Drops a language that an earlier --lang may have set, so this error and the state left
      // behind agree on English.
      options.Language = nullptr;
      options.Error = FillText(English(), txUnknownLanguage,
                               {{"language", VisibleText(value)}, {"languages", LanguageTags()}});
      return false;
    }
    // The loop goes on, so a later --lang replaces this one.
    options.Language = language;
  }
  return true;
}

}  // namespace

TOptions ParseOptions(int argc, const char* const* argv) {
  TOptions options;
  bool optionsEnded = false;
  // A false answer without an error means --lang stands last without a value; the loop below then
  // meets it and reports it like any other missing value.
  if (!FindLanguage(1, argc, argv, options) && !options.Error.empty()) return options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!optionsEnded && arg == "-h") {
      options.Help = true;
      continue;
    }
    // After "--" every argument is a file, even --help. A lone "-" also comes here, as it does not
    // begin with two dashes.
    if (optionsEnded || arg.substr(0, 2) != "--") {
      // The first argument that is not an option may name a command.
      const bool first =
          options.Files.empty() && !options.Check && !options.Init && !options.FormatCommand && !optionsEnded;
      // Options may come before the command: "--jobs 2 check" still names it. Only the first such
      // word counts, so in "format check" the second word is a file, and so is check after "--".
      if (first && arg == "check")
        options.Check = true;
      else if (first && arg == "init")
        options.Init = true;
      else if (first && arg == "format")
        options.FormatCommand = true;
      else
        options.Files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Splits at the first equals sign, so "--config=a=b" gives the value a=b. Without one, substr
    // takes the whole argument.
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
        SetError(options, txNeedsValue, {{"option", rule->Name}});
        return options;
      }
      // The next argument is taken as the value even when it begins with "--".
      value = argv[++i];
    }
    rule->Apply(options, value);
    // Error is the only sign of failure that Apply gives, so it is tested after each option and
    // the first problem wins.
    if (!options.Error.empty()) return options;
    const bool ofFormat = rule->Name == "--check" || rule->Name == "--diff" || rule->Name == "--include-maps";
    // Tested when the option is met, so the command must come first: "format --check" is accepted
    // and "--check format" is refused.
    if (ofFormat && !options.FormatCommand) {
      SetError(options, txFormatOptionsOnly, {{"option", rule->Name}});
      return options;
    }
  }
  return options;
}

std::string HelpText(const TLanguage& language) {
  std::string text(language.Text(txHelpIntro));
  for (const TOptionRule& rule : OptionRules) {
    std::string left = "  ";
    left += rule.Name;
    if (!rule.ValueName.empty()) {
      left += '=';
      left += rule.ValueName;
    }
    // Help texts start at column 20, or two blanks after a longer name. "  --format=FORMAT" has 17
    // characters and is filled up to 20; "  --warnings-as-errors" has 22 and gets 24.
    left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
    text += left;
    text += language.Text(rule.Help);
    text += '\n';
  }
  text += language.Text(txHelpMore);
  return text;
}

// VORLANE_VERSION must be a string literal, since it is joined to its neighbours at compile time.
std::string VersionText() { return "vorlane " VORLANE_VERSION "\n"; }
