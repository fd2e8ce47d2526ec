// The rule settings of a project run: the project file's (its profile and
// lists), then, for a script, those of every [per-file] entry whose pattern
// matches it, in the file's order, then the rule options of the command
// line, which override them all.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "documents/Rules.h"
#include "project/ProjectFile.h"

using TRuleOptions = std::vector<std::pair<std::string, std::string>>;

// Applies a project file's rules over `settings`; answers false with a
// message naming the file, the line and the rule or profile not known.
// (in the language given).
bool ApplyProjectRules(const TProjectFile& project, const TProjectRules& rules, TRuleSettings& settings,
                       std::string& error, const TLanguage& language = English());

// Applies rule options, in order (they were checked when read): the command
// line's, or the settings a language client sends. "warnings-as-errors"
// turns the warnings into errors unless its value is "false".
void ApplyRuleOptions(const TRuleOptions& options, TRuleSettings& settings);

// Checks every [per-file] entry's rules; answers false as ApplyProjectRules.
bool CheckPerFileRules(const TProjectFile& project, std::string& error, const TLanguage& language = English());

// The settings for a script (its path relative to the project folder).
TRuleSettings ScriptRules(const TProjectFile& project, const TRuleSettings& base, const std::string& relative,
                          const TRuleOptions& options);

// The rules for a natives file (the game's own files are not linted): the
// run's, with every opt-in warning off.
TRuleSettings NativesRuleSettings(const TRuleSettings& run);

// The rules for a natives file of a project (its path relative to the
// project folder): NativesRuleSettings, then the [per-file] entries whose
// pattern matches it, which alone can turn a warning on for it.
TRuleSettings NativesFileRules(const TProjectFile& project, const TRuleSettings& run, const std::string& relative);

// The targets of a run: those named (every one of the project's when none
// is named), in the project's order; answers false with a message for a
// name the project has not (in the language given).
bool PickTargets(const TProjectFile& project, const std::vector<std::string>& names,
                 std::vector<const TProjectTarget*>& picked, std::string& error, const TLanguage& language = English());

// A target's rules: the project's (`projectRules`), the target's profile
// over them, the rule options over that, and the target's patch; answers
// false as ApplyProjectRules.
bool TargetRules(const TProjectFile& project, const TRuleSettings& projectRules, const TProjectTarget& target,
                 const TRuleOptions& options, TRuleSettings& rules, std::string& error,
                 const TLanguage& language = English());
