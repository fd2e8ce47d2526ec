/*
 * Builds the settings a check runs with by laying one source of rules over another in place, so
 * the order of the calls decides which source wins. ApplyProjectRules is the common step for the
 * project's own rules, a per-file entry and a target's profile; ApplyRuleOptions goes on after it.
 * The functions that return settings have no way to report an error and drop the messages, so they
 * count on CheckPerFileRules having accepted the entries first.
 */
#include "project/ProjectRules.h"

#include <algorithm>

#include "documents/DiagnosticCodes.h"

#include "project/Glob.h"
#include "project/Paths.h"

#include "documents/Language.h"

namespace {

// Stops at the first name that is refused. Names before it stay applied, so on false the caller
// must not use the settings. The line in the message is the list's, whichever of its names is at
// fault.
bool ApplyList(const TProjectFile& project, const TProjectRuleList& list, TRuleAction action,
               TRuleSettings& settings, std::string& error, const TLanguage& language) {
  for (const std::string& name : list.Names) {
    std::string problem;
    if (!ApplyRuleList(settings, action, name, problem, language)) {
      error = Utf8Of(project.Path) + ":" + std::to_string(list.Line) + ": " + problem;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ApplyProjectRules(const TProjectFile& project, const TProjectRules& rules, TRuleSettings& settings,
                       std::string& error, const TLanguage& language) {
  if (!rules.Profile.empty()) {
    const std::optional<TProfile> profile = ProfileByName(rules.Profile);
    if (!profile) {
      error = Utf8Of(project.Path) + ":" + std::to_string(rules.ProfileLine) + ": " +
              FillText(language, txUnknownProfile, {{"profile", rules.Profile}});
      return false;
    }
    settings.Profile = *profile;
  }
  // The order is fixed, whatever the order of the keys in the file: a rule named under both ignore
  // and error gets the error action last.
  if (!ApplyList(project, rules.Select, TRuleAction::Select, settings, error, language) ||
      !ApplyList(project, rules.Ignore, TRuleAction::Ignore, settings, error, language) ||
      !ApplyList(project, rules.Error, TRuleAction::Error, settings, error, language) ||
      !ApplyList(project, rules.Warn, TRuleAction::Warn, settings, error, language))
    return false;
  // Tests whether a value was given, not the value: a given false replaces an earlier true, and a
  // missing one changes nothing.
  if (rules.WarningsAsErrors) settings.WarningsAsErrors = *rules.WarningsAsErrors;
  return true;
}

void ApplyRuleOptions(const TRuleOptions& options, TRuleSettings& settings) {
  for (const auto& [name, value] : options) {
    std::string ignored;
    if (name == "profile") {
      if (const std::optional<TProfile> profile = ProfileByName(value)) settings.Profile = *profile;
    } else if (name == "warnings-as-errors") {
      // The command line's option has no value; a client's setting may say "false".
      settings.WarningsAsErrors = value != "false";
    } else {
      // Any other name ends up as warn, so names must be checked before they get here.
      const TRuleAction action = name == "select"   ? TRuleAction::Select
                                 : name == "ignore" ? TRuleAction::Ignore
                                 : name == "error"  ? TRuleAction::Error
                                                    : TRuleAction::Warn;
      ApplyRuleList(settings, action, value, ignored);
    }
  }
}

bool CheckPerFileRules(const TProjectFile& project, std::string& error, const TLanguage& language) {
  for (const TPerFileRules& entry : project.PerFile) {
    // Fresh settings for each entry, thrown away after: only the names matter here, and no pattern
    // is matched, so an entry that fits no script is still checked.
    TRuleSettings scratch;
    if (!ApplyProjectRules(project, entry.Rules, scratch, error, language)) return false;
  }
  return true;
}

TRuleSettings ScriptRules(const TProjectFile& project, const TRuleSettings& base, const std::string& relative,
                          const TRuleOptions& options) {
  TRuleSettings settings = base;
  bool changed = false;
  for (const TPerFileRules& entry : project.PerFile) {
    if (!GlobMatches(entry.Pattern, relative)) continue;
    std::string ignored;
    ApplyProjectRules(project, entry.Rules, settings, ignored);
    changed = true;
  }
  // The entries may have overwritten what the options set, so the options go on again. With no
  // match the base is returned as it came, so it must already hold them.
  if (changed) ApplyRuleOptions(options, settings);
  return settings;
}

TRuleSettings NativesRuleSettings(const TRuleSettings& run) {
  TRuleSettings settings = run;
  for (int kind = 0; kind < DiagnosticKindCount; ++kind)
    if (DiagnosticKindInfo(static_cast<TErrorKind>(kind)).OptIn) settings.Severity[kind] = TSeverity::Off;
  return settings;
}

TRuleSettings NativesFileRules(const TProjectFile& project, const TRuleSettings& run, const std::string& relative) {
  // Opt-in warnings go off before the entries are applied; the other way round would undo an entry
  // that turns one on.
  TRuleSettings settings = NativesRuleSettings(run);
  for (const TPerFileRules& entry : project.PerFile) {
    if (!GlobMatches(entry.Pattern, relative)) continue;
    std::string ignored;
    ApplyProjectRules(project, entry.Rules, settings, ignored);
  }
  return settings;
}

bool PickTargets(const TProjectFile& project, const std::vector<std::string>& names,
                 std::vector<const TProjectTarget*>& picked, std::string& error, const TLanguage& language) {
  if (names.empty()) {
    for (const TProjectTarget& target : project.Targets) picked.push_back(&target);
    return true;
  }
  // Walking the project's targets, not the names, keeps the project's order and drops repeats:
  // names b, a, b give a, b. The pointers lead into project.Targets, which must outlive them
  // unchanged.
  for (const TProjectTarget& target : project.Targets)
    if (std::find(names.begin(), names.end(), target.Name) != names.end()) picked.push_back(&target);
  // A second pass looks for names without a target; on false, picked may already hold the ones
  // that matched.
  for (const std::string& name : names) {
    auto named = [&](const TProjectTarget& target) { return target.Name == name; };
    if (std::any_of(project.Targets.begin(), project.Targets.end(), named)) continue;
    std::string known;
    for (const TProjectTarget& target : project.Targets) known += (known.empty() ? "" : ", ") + target.Name;
    const std::string file = Utf8Of(project.Path.filename());
    error = known.empty() ? FillText(language, txUnknownTargetNone, {{"name", name}, {"file", file}})
                          : FillText(language, txUnknownTarget, {{"name", name}, {"file", file}, {"targets", known}});
    return false;
  }
  return true;
}

bool TargetRules(const TProjectFile& project, const TRuleSettings& projectRules, const TProjectTarget& target,
                 const TRuleOptions& options, TRuleSettings& rules, std::string& error, const TLanguage& language) {
  rules = projectRules;
  // The target's profile, as a project file's profile is read.
  TProjectRules own;
  // Only the profile is filled in, so the empty lists leave the project's rule choices to stand.
  own.Profile = target.Profile;
  own.ProfileLine = target.ProfileLine;
  if (!ApplyProjectRules(project, own, rules, error, language)) return false;
  ApplyRuleOptions(options, rules);
  rules.GamePatch = target.Patch.Number();
  return true;
}
