// Documents, diagnostics and the report. A document owns its diagnostics in
// the order they were reported; at most one diagnostic is kept per token
// (CurrentToken.ErrorLatch, cleared by NextToken).
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/Scanner.h"
#include "types/Arena.h"

struct TSymbol;

enum TErrorKind : std::uint8_t {
  ekInvalidCharacter, ekNumeralIdentifier, ekExpected, ekUnexpected,
  ekDocumentHasErrors, ekAlreadyDeclared, ekWrongIdentifierKind,
  ekUndeclaredIdentifier, ekConstantNeedsInit, ekUnexpectedIdentifier,
  ekParameterCount, ekReturnMismatch, ekSingleEquals, ekExitwhenOutsideLoop,
  ekInvalidFloat, ekInvalidHex, ekInvalidOctal, ekRawIdNotTerminated,
  ekRawIdSize, ekStringNotTerminated, ekInvalidEscape, ekLateLocal,
  ekArithmeticType, ekTypeMismatch, ekLogicType, ekUsedInOwnDeclaration,
  ekUsedBeforeInit, ekVariableNotConstant, ekUserFunctionInGlobals,
  ekArrayInitialized, ekFunctionNotConstant, ekUnknown,
  ekAssignInConstantFunction, ekNotAnArray, ekIsAnArray, ekCodeArray,
  ekConstantLocal, ekCodeWithParameters, ekRecursiveInLocals,
  ekCallWithoutParens,
  // Rules of the game profile and the opt-in warnings.
  ekLateDeclaration, ekShadowGlobal, ekShadowParam, ekCodeTakesParams,
  ekUninitLocal, ekReturnInLoop, ekUnusedSuppression,
  ekUninitGlobal, ekSleepInCallback, ekFilterReturn, ekInitUnsafeNative,
  ekExecuteFuncUnknown, ekAndOrMix, ekLongString, ekArrayIndexRange,
  ekIntRange, ekDivZero, ekUnusedLocal, ekUnusedParameter,
  ekUnreachableCode, ekEmptyBlock, ekLocalDesync, ekHandleLeak,
  ekLocalNotNulled,
  // A project's targets.
  ekMapTooNew,
  // The map checks: the script against its map's data (mapdata/MapChecks.h).
  ekUnknownTrigstr, ekUnknownObjectId, ekMissingImport,
};

// The number of kinds (values 0 to DiagnosticKindCount - 1).
inline constexpr int DiagnosticKindCount = ekMissingImport + 1;

// How a diagnostic is reported: errors fail the file, warnings do not
// (unless warnings are made errors); a rule that is off reports nothing.
enum class TSeverity : std::uint8_t { Off, Warning, Error };

// One diagnostic: 56 bytes, kept in its document's pool. Positions are
// offsets into the document's text (whose size the driver keeps below 4 GiB).
struct TParseError {
  std::uint32_t TextStart = 0;     // offset of the offending text
  std::uint32_t TextLength = 0;
  std::uint32_t Line = 0;
  std::uint32_t LineStart = 0;     // offset of the first character of that line
  TParseError* Next = nullptr;
  TParseError* Prev = nullptr;
  TErrorKind Kind = ekUnknown;
  std::uint8_t Param1 = 0;
  std::uint8_t Param2 = 0;
  TSeverity Severity = TSeverity::Error;  // set by AddError from the rules in force
  // Reported by the strict profile where the game profile reads the code
  // without this fault (a real written "1.", null compared with a number, a
  // local that hides a global array, ...): what the hint that points to
  // --profile game counts, with the rules of the strict profile alone.
  bool StrictOnly = false;
  // ekTypeMismatch, ekReturnInLoop: the conversion native that mends it
  // (an index into ConversionNatives, types/Suggestions.h), 0 for none.
  std::uint8_t Conversion = 0;
  // The kinds that quote a token's text are about no symbol, and those that
  // quote a Detail need no Extra, so each pair shares its room.
  union {
    const TSymbol* Subject = nullptr;
    std::uintptr_t SubjectCount;   // ekRawIdSize: the number of characters
    const char* Text;              // copy of the offending token's text, in the document's pool
  };
  union {
    const TSymbol* Extra = nullptr;  // ekTypeMismatch: the required type; ekUndeclaredIdentifier: the name suggested, if any
    std::intptr_t ExtraCount;        // ekParameterCount: the arguments found; ekUnknownTrigstr: the string's number
    const char* Detail;              // borrowed name quoted by the message
  };
};
static_assert(sizeof(TParseError) <= 56, "a diagnostic keeps to 56 bytes");

// A "// vorlane: ignore" comment of the document: which rules it hides on
// which line (or in the whole file).
struct TSuppression {
  std::uint32_t TargetLine = 0;     // the line whose diagnostics it hides (zero-based)
  std::uint32_t CommentStart = 0;   // offset and length of the comment
  std::uint32_t CommentLength = 0;
  std::uint32_t CommentLine = 0;
  std::uint32_t CommentLineStart = 0;
  std::bitset<DiagnosticKindCount> Rules;  // every rule for a comment without a list
  bool WholeFile = false;
  bool Malformed = false;           // unreadable: hides nothing
  bool Used = false;                // has hidden a diagnostic
  std::string Unknown;              // the first name in its list that is no rule
};

struct TDocumentInfo {
  std::string Name;
  TParseError* FirstError = nullptr;
  TParseError* LastError = nullptr;
  const char* Text = nullptr;      // borrowed from the driver
  // The document's diagnostics and the token texts they quote, released
  // with the document. Blocks start small, so a clean document costs nothing.
  TArena Pool{4096};
  // Its suppression comments, in the order of the text: those of a line,
  // and those of the whole file.
  std::vector<TSuppression> Suppressions;
  std::vector<TSuppression> FileSuppressions;
};

// What a checker keeps to record diagnostics (part of the checker,
// check/Checker.h, which has the operations: NewError, AddError, ...).
struct TReportState {
  // The exit status of the run: 0 at start, 1 after diagnostics were
  // reported, -1 after a failure; the last value set wins.
  int ExitCode = 0;
  // The number of diagnostics AddError has recorded in this run.
  std::uint64_t RecordedErrorCount = 0;
  // The diagnostic that set the current token's latch (stale once NextToken
  // has cleared the latch; it is read only while the latch is set).
  TParseError* LatchHolder = nullptr;
  // The watched withdrawable diagnostic, and the first diagnostic dropped
  // while it held the latch.
  TParseError* Withdrawable = nullptr;
  TParseError* KeptForWithdrawable = nullptr;
  // The diagnostic being made: made by a New...Error, not yet added. When
  // the latch drops it, the pool is rewound to where it began, taking the
  // text it quotes along, so dropped diagnostics cost no memory.
  struct TMaking {
    TParseError* Error = nullptr;
    TDocumentInfo* Document = nullptr;
    TArena::TMark Mark{};
  } Making;
};

TDocumentInfo* NewDocument(const char* text);

class TLanguage;

// The one-line message of a diagnostic: its rule's message (the one the
// diagnostic takes, see TMessageChoice) with the slots filled in, in English
// or in the language given (documents/Language.h).
std::string ErrorMessage(const TParseError& error);
std::string ErrorMessage(const TParseError& error, const TLanguage& language);

struct TDiagnosticKindInfo;
// A message of a rule with its slots filled from the diagnostic (for
// messages in other words than the rule table's, with the same slots); the
// names of token and identifier kinds in the language's words.
std::string FillMessage(const TDiagnosticKindInfo& info, std::string_view message, const TParseError& error,
                        const TLanguage& language);

class TOutput;

// One diagnostic's line in the text format, without its line break:
// "NAME:LINE: MESSAGE", a warning "NAME:LINE: warning: MESSAGE [RULE]"
// (`name` as it is to be shown).
std::string DiagnosticLine(std::string_view name, std::uint64_t line, TSeverity severity, TErrorKind kind,
                           std::string_view message);

// Writes the document's diagnostics, one line each, adding the number of
// lines to the counter.
void PrintDocumentErrors(const TDocumentInfo& document, std::uint32_t& counter, TOutput& out,
                         const TLanguage& language);
