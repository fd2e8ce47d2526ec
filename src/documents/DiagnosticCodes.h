// The rules: every kind of diagnostic with its short, stable code (for
// example "type-mismatch", also the rule's name on the command line and in
// suppression comments), a one-line description, its severity, the profiles
// in which a check reports it, and the texts that `--explain` prints. Codes
// never change once released: scripts and editors filter on them.
#pragma once

#include <optional>
#include <string_view>

#include "documents/Documents.h"

// The profiles in which a check can report a kind.
enum class TRuleProfiles : std::uint8_t { Both, Strict, Game };

struct TDiagnosticKindInfo {
  std::string_view Code;
  std::string_view Description;
  bool Raised;                                // whether any check reports this kind
  TSeverity Natural = TSeverity::Error;       // its severity when it is on
  bool OptIn = false;                         // off unless selected
  TRuleProfiles Profiles = TRuleProfiles::Both;
  bool Unnecessary = false;                   // about code that does nothing (editors fade it)
  std::string_view Why = {};                  // why it matters
  std::string_view Example = {};              // a script that triggers it
  std::string_view Fix = {};                  // how to mend it
};

// The entry of a kind; an unknown kind answers the entry of ekUnknown.
const TDiagnosticKindInfo& DiagnosticKindInfo(TErrorKind kind);
inline std::string_view DiagnosticCode(TErrorKind kind) { return DiagnosticKindInfo(kind).Code; }
// The kind of a code; none for a text that is no code.
std::optional<TErrorKind> KindByCode(std::string_view code);

// The severity of a kind when no option changes it.
inline TSeverity DefaultSeverity(TErrorKind kind) {
  const TDiagnosticKindInfo& info = DiagnosticKindInfo(kind);
  return info.OptIn ? TSeverity::Off : info.Natural;
}

// Whether a kind takes part in the one-diagnostic-per-token rule: the
// checks whose nature is an error do; warnings are reported beside them and
// never hide an error (nor are hidden by one).
inline bool TakesTokenLatch(TErrorKind kind) { return DiagnosticKindInfo(kind).Natural == TSeverity::Error; }

// The kinds that existed before rules could be switched, which every run's
// list of rules (SARIF) names; the later ones are named when they are on.
inline constexpr int ClassicKindCount = ekCallWithoutParens + 1;
inline bool IsClassicKind(TErrorKind kind) { return kind < ClassicKindCount; }
