/*
 * Turns rule names into a severity for each rule, and answers whether a rule can report under
 * given settings. A list passes through ParseRuleList and AddNamedRules into a bit set indexed by
 * TErrorKind, and ApplyRuleList writes that set into TRuleSettings. UseRuleSettings then copies
 * the settings, so later changes to them reach the checker only when it is called again.
 */
#include "documents/Rules.h"

#include "documents/DiagnosticCodes.h"
#include "documents/Language.h"


// Severity has no initializer in the struct, so this loop has to fill every entry.
TRuleSettings::TRuleSettings() {
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) Severity[kind] = DefaultSeverity(static_cast<TErrorKind>(kind));
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Group names are matched before codes. Bits are only set, never cleared, so names that overlap or
// repeat do no harm.
bool AddNamedRules(std::string_view name, TRuleSet& rules) {
  if (name == "all") {
    // Kinds that are not Raised stay out of "all", though naming one by its code still sets its
    // bit.
    for (int kind = 0; kind < DiagnosticKindCount; ++kind)
      if (DiagnosticKindInfo(static_cast<TErrorKind>(kind)).Raised) rules.set(kind);
    return true;
  }
  if (name == "warnings") {
    for (int kind = 0; kind < DiagnosticKindCount; ++kind)
      if (DiagnosticKindInfo(static_cast<TErrorKind>(kind)).OptIn) rules.set(kind);
    return true;
  }
  if (name == "recommended") {
    for (int kind = 0; kind < DiagnosticKindCount; ++kind)
      if (DiagnosticKindInfo(static_cast<TErrorKind>(kind)).Recommended) rules.set(kind);
    return true;
  }
  if (name == "map") {
    for (int kind = 0; kind < DiagnosticKindCount; ++kind)
      if (DiagnosticKindInfo(static_cast<TErrorKind>(kind)).MapRule) rules.set(kind);
    return true;
  }
  std::optional<TErrorKind> kind = RuleByName(name);
  if (!kind) return false;
  rules.set(*kind);
  return true;
}

void TRulesInForce::UseRuleSettings(const TRuleSettings& settings) {
  GameProfile = settings.Profile == TProfile::Game;
  // Severities are copied whatever the profile, so RuleIsOn can hold for a rule that RuleCanReport
  // rejects as belonging to the other profile.
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) ActiveSeverity[kind] = settings.Severity[kind];
  ActiveWarningsAsErrors = settings.WarningsAsErrors;
  GamePatch = settings.GamePatch;
}

bool RuleCanReport(const TRuleSettings& settings, TErrorKind kind) {
  // The range test comes first because it guards the array index after it.
  if (kind >= DiagnosticKindCount || settings.Severity[kind] == TSeverity::Off) return false;
  if (!DiagnosticKindInfo(kind).Raised) return false;
  switch (DiagnosticKindInfo(kind).Profiles) {
    case TRuleProfiles::Strict: return settings.Profile == TProfile::Strict;
    case TRuleProfiles::Game: return settings.Profile == TProfile::Game;
    case TRuleProfiles::Both: break;
  }
  return true;
}

std::optional<TProfile> ProfileByName(std::string_view name) {
  if (name == "strict") return TProfile::Strict;
  if (name == "game") return TProfile::Game;
  return std::nullopt;
}

std::string_view ProfileName(TProfile profile) { return profile == TProfile::Game ? "game" : "strict"; }

std::optional<TErrorKind> RuleByName(std::string_view name) { return KindByCode(name); }

bool ParseRuleList(std::string_view list, TRuleSet& rules, std::string& unknown) {
  bool known = true;
  for (;;) {
    std::size_t comma = list.find(',');
    std::string_view name = Trimmed(list.substr(0, comma));
    // AddNamedRules runs before `known` is tested, so names after an unknown one still count: with
    // x and y unknown, "x,all,y" adds all the raised rules and reports x.
    if (!name.empty() && !AddNamedRules(name, rules) && known) {
      unknown = name;
      known = false;
    }
    if (comma == std::string_view::npos) return known;
    list.remove_prefix(comma + 1);
  }
}

bool ApplyRuleList(TRuleSettings& settings, TRuleAction action, std::string_view list, std::string& error) {
  return ApplyRuleList(settings, action, list, error, English());
}

bool ApplyRuleList(TRuleSettings& settings, TRuleAction action, std::string_view list, std::string& error,
                   const TLanguage& language) {
  TRuleSet rules;
  std::string unknown;
  // Parsing fills a local set, so a failure leaves the settings untouched.
  if (!ParseRuleList(list, rules, unknown)) {
    error = FillText(language, txUnknownRule, {{"rule", unknown}});
    return false;
  }
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    if (!rules.test(kind)) continue;
    TSeverity& severity = settings.Severity[kind];
    switch (action) {
      case TRuleAction::Select:
        // Only a rule that is off changes: Error then Select stays Error, while Error, Ignore,
        // Select ends at the natural severity.
        if (severity == TSeverity::Off) severity = DiagnosticKindInfo(static_cast<TErrorKind>(kind)).Natural;
        break;
      case TRuleAction::Ignore: severity = TSeverity::Off; break;
      case TRuleAction::Error: severity = TSeverity::Error; break;
      case TRuleAction::Warn: severity = TSeverity::Warning; break;
    }
  }
  return true;
}
