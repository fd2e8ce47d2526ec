// The rules: every kind of diagnostic with its short, stable code (for
// example "type-mismatch", also the rule's name on the command line and in
// suppression comments), a one-line description, its message with the slots
// a diagnostic fills, its severity, the profiles in which a check reports it,
// and the texts that `--explain` prints. Codes never change once released:
// scripts and editors filter on them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "documents/Documents.h"

// The profiles in which a check can report a kind.
enum class TRuleProfiles : std::uint8_t { Both, Strict, Game };

// Where the text of a message's slot comes from, in the diagnostic.
enum TSlotSource : std::uint8_t {
  ssText,            // the quoted token text (Text)
  ssVisibleText,     // the same with its control bytes by name (the text of a string literal)
  ssSubject,         // the name of the symbol or type it is about (Subject)
  ssSubjectCut,      // the same, cut to its first 255 characters
  ssExtra,           // the name of the second symbol or type (Extra)
  ssDetail,          // the borrowed name it quotes (Detail)
  ssDetailKind,      // the identifier kind whose name Detail is
  ssToken1,          // the display name of the token kind in Param1
  ssToken2,          // ... in Param2
  ssNameKind1,       // the name of the identifier kind (type, variable, function) in Param1
  ssNameKind2,       // ... in Param2
  ssSubjectKind,     // the identifier kind of the subject
  ssParameterCount,  // the number of parameters of the subject function
  ssArgumentCount,   // the number of arguments found (ExtraCount)
  ssCount,           // a count of characters or bytes (SubjectCount)
  ssIndex,           // an array index (ExtraCount)
  ssLastIndex,       // the last index of the array (SubjectCount less one)
  ssEscape,          // the character after a backslash (Param1), control bytes by name
  ssReturnType,      // the return type of the subject function
  ssNumber2,         // the number in Param2
  ssNumber,          // a number the message names (ExtraCount)
};

// A slot of a message: `{Name}` in its text stands for the text of Source.
struct TMessageSlot {
  std::string_view Name;
  TSlotSource Source = ssText;
};

// Which of a rule's messages a diagnostic takes: Message, or one of Others.
enum TMessageChoice : std::uint8_t {
  mcOne,             // always Message
  mcPlural,          // Others[0] when the quoted text is longer than one byte
  mcWithText,        // Others[0] when the diagnostic quotes no token text
  mcReturnsNothing,  // Others[0] unless the subject function returns nothing (or none is known)
  mcParameter,       // Others[0] when Param1 is set
  mcSuppression,     // Message for an unknown rule (a text), Others[0] when malformed (Param1), else Others[1]
  mcVariant,         // Param1 picks: 0 Message, 1 Others[0], 2 Others[1], 3 Others[2]
};

struct TDiagnosticKindInfo {
  std::string_view Code;
  std::string_view Description;
  // The one-line message, with its slots (see TMessageSlot), and the other
  // messages a diagnostic of the kind may take instead (Choice says which).
  std::string_view Message;
  std::string_view Others[3] = {};
  TMessageSlot Slots[3] = {};
  TMessageChoice Choice = mcOne;
  bool Raised = true;                         // whether any check reports this kind
  TSeverity Natural = TSeverity::Error;       // its severity when it is on
  bool OptIn = false;                         // off unless selected
  bool Recommended = false;                   // in the group "recommended": finds real faults, quiet on working maps
  bool MapRule = false;                       // compares the script with its map's data (the group "map")
  TRuleProfiles Profiles = TRuleProfiles::Both;
  bool Unnecessary = false;                   // about code that does nothing (editors fade it)
  std::string_view Why = {};                  // why it matters
  std::string_view Example = {};              // a script that triggers it
  std::string_view Fix = {};                  // how to mend it
};

// The names of the slots a message's text names, in the order they appear
// (`{name}`); a brace that does not close ends the list.
std::vector<std::string_view> MessageSlotNames(std::string_view message);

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
// The kinds that only a project's targets report, which a run without
// targets never lists.
inline bool IsTargetKind(TErrorKind kind) { return kind == ekMapTooNew; }
