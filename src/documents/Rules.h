// Which rules a check applies and how it reports them: the profile (the
// strict language, the default, or the language the game itself loads) and
// a severity per rule, set from the command line, a project or an editor.
// The settings of the input being checked are part of its checker's state
// (TRulesInForce): the few places where a rule differs by profile read
// GameProfile, and AddError reads the severities.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

#include "documents/Documents.h"

enum class TProfile : std::uint8_t { Strict, Game };
enum class TRuleAction : std::uint8_t { Select, Ignore, Error, Warn };

using TRuleSet = std::bitset<DiagnosticKindCount>;

// A patch of the game as the rules compare it: major * 1000 + minor (1.26
// is 1026, 2.0 is 2000); 0 when none is known, as outside a project's
// targets, where the profiles are as written down.
constexpr std::uint32_t GamePatchNumber(std::uint32_t major, std::uint32_t minor) { return major * 1000 + minor; }

struct TRuleSettings {
  TProfile Profile = TProfile::Strict;
  TSeverity Severity[DiagnosticKindCount];
  bool WarningsAsErrors = false;
  // The patch a project's target runs (GamePatchNumber), or 0.
  std::uint32_t GamePatch = 0;

  // The defaults: the strict profile, every check of the language an error,
  // every opt-in warning off.
  TRuleSettings();
  // Every member alike (a front end that keeps checked natives checks them
  // again under other settings).
  bool operator==(const TRuleSettings&) const = default;
};

// Whether a check can report the kind under the settings: some check
// reports it, the rule is on and belongs to the settings' profile.
bool RuleCanReport(const TRuleSettings& settings, TErrorKind kind);

// "strict" or "game"; none for another name.
std::optional<TProfile> ProfileByName(std::string_view name);
std::string_view ProfileName(TProfile profile);

// The kind a rule name (its code) stands for; none for an unknown name.
std::optional<TErrorKind> RuleByName(std::string_view name);

// Adds the rules that one name stands for (a code, "warnings",
// "recommended", "map" or "all"); answers false for an unknown name.
bool AddNamedRules(std::string_view name, TRuleSet& rules);

// Adds the rules a comma-separated list names: codes, "warnings" (every
// opt-in warning), "recommended" (the warnings that find real faults and are
// quiet on working maps), "map" (the checks against a map's data) or "all". Blanks around the names are ignored, empty names
// are skipped, and every known name counts. Answers false, with `unknown`
// set to the first unknown name, when there is one.
bool ParseRuleList(std::string_view list, TRuleSet& rules, std::string& unknown);

// Applies one option's list: select turns the rules on at their own
// severity (an opt-in warning as a warning, an ignored check as an error),
// ignore turns them off, error and warn set their severity. Options apply in
// the order given, so of two options naming one rule the later wins. Answers
// false, with a message naming the unknown rule, and changes nothing.
bool ApplyRuleList(TRuleSettings& settings, TRuleAction action, std::string_view list, std::string& error);
class TLanguage;
// The same, with the error in the language given.
bool ApplyRuleList(TRuleSettings& settings, TRuleAction action, std::string_view list, std::string& error,
                   const TLanguage& language);

// --- the rules in force for the input being checked --------------------------

// The rules in force in a checker (part of check/Checker.h's state).
struct TRulesInForce {
  bool GameProfile = false;
  TSeverity ActiveSeverity[DiagnosticKindCount];
  bool ActiveWarningsAsErrors = false;
  std::uint32_t GamePatch = 0;

  // The defaults in force.
  TRulesInForce() { UseRuleSettings(TRuleSettings{}); }
  // Makes the settings the ones in force.
  void UseRuleSettings(const TRuleSettings& settings);
  // Whether a kind is reported at all: lets a check skip work for a rule
  // that is off.
  bool RuleIsOn(TErrorKind kind) const { return ActiveSeverity[kind] != TSeverity::Off; }
  // Whether every return is checked on its own (the game profile), or only
  // the last of a function, as in the strict profile and as the game did
  // before patch 1.24 (the "return bug" that converted handles to integers).
  bool ChecksEveryReturn() const { return GameProfile && !(GamePatch && GamePatch < GamePatchNumber(1, 24)); }
  // The size of an array in the patch in force: 8192 up to 1.28, 32768 from
  // 1.29 (JASS_MAX_ARRAY_SIZE); 0 when no patch is known.
  std::int64_t PatchArraySize() const {
    if (!GamePatch) return 0;
    return GamePatch < GamePatchNumber(1, 29) ? 8192 : 32768;
  }
};
