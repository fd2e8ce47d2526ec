// The languages Vorlane writes its texts for people in: English, whose rule
// texts are the rule table's (documents/DiagnosticCodes.h) and whose other
// texts are here, and one catalogue per further language
// (documents/languages/*.cpp, each listed once in Language.cpp). A text is a
// template with named slots (`{name}`), so that a translation puts them in
// the order its language needs. Quoted script text, file names, rule names,
// codes, option names and the keys of json and sarif are never translated.
//
// A catalogue that lacks a text, or whose text names other slots than the
// English one, falls back to the English text, text by text: a language
// never fails a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "documents/Documents.h"

// The texts outside the rule table. Token and name kinds run in the order
// of their tables (TokenKindNames, IdentifierKindNames).
enum TText : std::uint16_t {
  // Summary and total lines.
  txSuccess,             // "Parse successful: {lines} lines{warnings}: {name}"
  txSuccessWarningsOne,  // ", {count} warning"
  txSuccessWarningsMany,
  txFileFailed,          // "{name} failed with {errors}{warnings}"
  txErrorsOne,           // "{count} error"
  txErrorsMany,
  txAndWarningsOne,      // " and {count} warning"
  txAndWarningsMany,
  txTotalFailed,         // "Parse failed: {errors}{warnings} total"
  txTotalName,           // "<total>"
  txReplacementNote,     // "checked in place of {file}"
  txReplacementNotice,   // "{name} is checked in place of {file}"
  txTargetName,          // "<target {name}>", a target's total line
  txTargetFailed,        // "Parse failed: {errors}{warnings} on target {name}"
  txTargetSuffix,        // " [on {targets}]", a line of only some targets
  // Failures.
  txCannotOpen,
  txCannotRead,
  txTextTooLong,
  txNestingTooDeep,
  txOutOfMemory,
  txOutputError,
  txCannotReadMap,
  txNoScript,
  txLuaScript,
  txDuplicateDeclaration,
  txUntranslated,        // "{message}": a failure's message made elsewhere
  // The command line and standard error.
  txUnknownFormat,
  txUnknownProfile,
  txUnknownRule,
  txUnknownLanguage,
  txBadJobs,
  txNeedsValue,
  txLspTakesNoFiles,
  txTargetNeedsNames,
  txTargetWithoutProject,
  txUnknownTarget,
  txUnknownTargetNone,
  txNativesHintMap,
  txNativesHintAi,
  txNativesHintMapProject,
  txNativesHintAiProject,
  txConsoleCodePage,
  // The project file.
  txProjectUnreadable,
  txProjectTooLarge,
  txKeyMustBeString,
  txKeyMustBeStrings,
  txKeyMustBeBoolean,
  txKeyMustBeTable,
  txUnknownKey,
  txUnknownNativesKey,
  txUnknownFilesKey,
  txUnknownPerFileKey,
  txProjectNestedTooDeep,
  txTableHeaderName,
  txPatternTooLong,
  txPerFilePatternTooLong,
  txTargetBadName,
  txTargetBadPatch,
  txTargetNoPatch,
  txTargetNoNatives,
  txTargetNoNativesFile,
  txUnknownTargetKey,
  txTargetsSameName,
  txTooManyTargets,
  txKeyMustBeIndentWidth,
  txUnknownFormatKey,
  // vorlane format: a line per file, and why a file is not formatted.
  txFormatFormatted,       // "{name}: formatted"
  txFormatWouldChange,     // "{name}: would be formatted"
  txFormatNotFormatted,    // "{name}:{line}: not formatted: {reason}"
  txFormatNotFormattedFile,  // "{name}: not formatted: {reason}"
  txFormatZeroByte,
  txFormatTooLong,
  txFormatInvalidBytes,
  txFormatUnclosedString,
  txFormatUnclosedRawId,
  txFormatUnexpectedStart,
  txFormatUnmatchedEnd,
  txFormatWrongEnd,
  txFormatUnclosedBlock,
  txFormatTooDeep,
  txFormatTooLarge,
  txFormatTokensChanged,
  txFormatCannotOpen,
  txFormatCannotRead,
  txFormatNotRegular,
  txFormatChangedMeanwhile,
  txFormatCannotWrite,
  txFormatMapArchive,
  txFormatMapFolder,
  txFormatNeedsPaths,
  txFormatOptionsOnly,
  txFormatStandardInputAlone,
  // --help.
  txHelpIntro,
  txHelpFormat,
  txHelpProfile,
  txHelpSelect,
  txHelpIgnore,
  txHelpError,
  txHelpWarn,
  txHelpWarningsAsErrors,
  txHelpRules,
  txHelpExplain,
  txHelpConfig,
  txHelpJobs,
  txHelpTarget,
  txHelpLang,
  txHelpLsp,
  txHelpCheck,
  txHelpDiff,
  txHelpIncludeMaps,
  txHelpHelp,
  txHelpVersion,
  txHelpMore,
  // --rules and --explain.
  txRulesRule,
  txRulesSeverity,
  txRulesProfile,
  txRulesSummary,
  txRulesFooter,
  txSeverityError,
  txSeverityWarning,
  txSeverityOptIn,
  txSeverityRecommended,
  txProfileBoth,
  txExplainNotRaised,
  txExplainSeverity,     // "Severity: {severity}. Profile: {profile}."
  txExplainWhy,
  txExplainExample,
  txExplainFix,
  txExplainOptIn,
  txExplainOptInRecommended,
  txExplainOptInMap,
  // The names of token kinds that are not keywords (TokenKindNames).
  txTokenNone,
  txTokenExpression,
  txTokenNewLine,
  txTokenEnd,
  txTokenIdentifier,
  txTokenNumber,
  txTokenOctal,
  txTokenReal,
  txTokenHex,
  txTokenRawId,
  txTokenString,
  txTokenColon,
  txTokenComma,
  txTokenSemicolon,
  txTokenOpenCurly,
  txTokenCloseCurly,
  txTokenOpenParen,
  txTokenCloseParen,
  txTokenOpenSquare,
  txTokenCloseSquare,
  txTokenAssignment,
  txTokenEqual,
  txTokenNotEqual,
  txTokenLess,
  txTokenLessEqual,
  txTokenGreater,
  txTokenGreaterEqual,
  txTokenAddition,
  txTokenSubtraction,
  txTokenDivision,
  txTokenMultiplication,
  // The names of identifier kinds (IdentifierKindNames).
  txNameUnknown,
  txNameUndeclared,
  txNameType,
  txNameVariable,
  txNameFunction,
  // Hints on standard error, suggestions, init.
  txHelpNoHints,
  txSeveralMapsHint,
  txStrictOnlyHintOne,
  txStrictOnlyHintMany,
  txFileInProjectHint,
  txNativesFoundHint,    // "... {found}{stopped}; vorlane init ..."
  txNativesFoundLists,   // "{map} for map scripts, {ai} for AI scripts"
  txNativesFoundNone,
  txNoNatives,           // an empty list of natives: "none"
  txSearchStopped,       // " (the search stopped after {count} entries)"
  txDidYouMean,
  txConvertWith,
  txInitTakesNoFiles,
  txInitNoFolder,
  txInitRootFolder,
  txInitExists,
  txInitCannotWrite,
  txInitFound,
  txInitFoundOfMany,
  txInitNotFound,
  txInitTooLarge,
  txInitUnreadable,
  txInitMoreUnreadable,
  txInitStopped,
  txInitCounts,          // "Found {scripts} and {maps} to check."
  txScriptsOne,
  txScriptsMany,
  txMapsOne,
  txMapsMany,
  txInitWrote,
  txInitNext,
  // The language server's quick fixes.
  txFixChangeTo,         // "Change to '{name}'"
  txFixConvertWith,      // "Convert with {native}(...)"
  // The language server on a map's script: what the map's data says of an
  // object id (hover and completion) and of a trigger string.
  txMapObjectCustom,     // "{kind}, custom, based on '{base}'"
  txMapObjectChanged,    // "{kind} of the game, changed by the map"
  txMapObjectTable,      // "{kind}, in the map's object tables"
  txObjectUnit,          // the kinds of objects, in the order of TObjectKind
  txObjectItem,
  txObjectDestructable,
  txObjectDoodad,
  txObjectAbility,
  txObjectBuff,
  txObjectUpgrade,
  txTriggerStringOfMap,  // "Trigger string {number} of war3map.wts"
  TextCount,
};

inline constexpr int TranslatedTokenKinds = txTokenMultiplication - txTokenNone + 1;
inline constexpr int TranslatedNameKinds = txNameFunction - txNameUnknown + 1;

// What a catalogue gives for one rule (found by its code): its messages, in
// the order of the rule table's (Message, then Others), its summary, why it
// matters and its fix. The example stays script text.
struct TRuleTexts {
  std::string_view Code;
  std::string_view Description;
  std::string_view Message;
  std::string_view Others[3] = {};
  std::string_view Why = {};
  std::string_view Fix = {};
};

struct TTextEntry {
  TText Id;
  std::string_view Text;
};

// A catalogue: what one source file of documents/languages defines.
struct TCatalogue {
  std::string_view Tag;          // "zh-CN"
  std::span<const TRuleTexts> Rules;
  std::span<const TTextEntry> Texts;
};

// A language as the writers use it: every text present, the English one
// where its catalogue has none or a broken one.
class TLanguage {
 public:
  std::string_view Tag() const { return Tag_; }
  bool IsEnglish() const { return English_; }
  std::string_view Text(TText id) const { return id < TextCount ? Texts_[id] : std::string_view(); }
  // The rule's texts; the kind's message `which` (0: Message, 1 and 2: Others).
  const TRuleTexts& Rule(TErrorKind kind) const;
  std::string_view RuleMessage(TErrorKind kind, int which) const;
  // The name of a token kind or identifier kind in this language (keywords
  // stay as written).
  std::string_view TokenKindName(unsigned kind) const;
  std::string_view NameKindName(unsigned kind) const;

 private:
  friend struct TLanguageBuilder;
  std::string_view Tag_;
  bool English_ = false;
  std::string_view Texts_[TextCount] = {};
  TRuleTexts Rules_[DiagnosticKindCount] = {};
};

const TLanguage& English();
// The language of a tag ("en", "zh-CN"; letters compared without regard to
// case); none for any other text.
const TLanguage* LanguageByTag(std::string_view tag);
// The language for a client's locale ("zh-cn", "zh-CN", "zh-Hans", "zh"...):
// Simplified Chinese for Chinese other than Traditional, else English.
const TLanguage& LanguageForLocale(std::string_view locale);
// The tags, separated by ", ", English first.
std::string_view LanguageTags();

// The catalogues there are, besides English (for the completeness test).
std::span<const TCatalogue* const> Catalogues();
// A language made from a catalogue over English, as LanguageByTag answers
// for the catalogues listed (and for a test's own catalogue).
TLanguage LanguageFromCatalogue(const TCatalogue& catalogue);
// Whether two templates name the same slots, each as often, in any order.
bool SameSlots(std::string_view a, std::string_view b);

// The English text of an id (the catalogue of texts outside the rules).
std::string_view EnglishText(TText id);

// A template's text with each `{slot}` handed to `slot(name, put)` and the
// rest to `put`, piece by piece, without allocating.
template <typename TPut, typename TSlot>
void PutTemplate(TPut&& put, std::string_view text, TSlot&& slot) {
  for (;;) {
    const std::size_t open = text.find('{');
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    if (open > 0) put(text.substr(0, open));
    slot(text.substr(open + 1, close - open - 1), put);
    text.remove_prefix(close + 1);
  }
  if (!text.empty()) put(text);
}

// A slot's value for FillText.
struct TSlotValue {
  std::string_view Name;
  std::string_view Value;
};

// A text with its slots filled from the values, piece by piece, without
// allocating (a slot without a value is left empty).
template <typename TPut>
void PutText(TPut&& put, std::string_view text, std::span<const TSlotValue> values) {
  PutTemplate(put, text, [&](std::string_view name, auto&& into) {
    for (const TSlotValue& value : values)
      if (value.Name == name) return into(value.Value);
  });
}

// A text with its slots filled from the values (a slot without a value is
// left empty).
std::string FillText(std::string_view text, std::initializer_list<TSlotValue> values);
inline std::string FillText(const TLanguage& language, TText id, std::initializer_list<TSlotValue> values) {
  return FillText(language.Text(id), values);
}

// The width of a text on a terminal: two columns for East Asian wide
// characters, one for any other character (or byte that is no UTF-8).
std::size_t DisplayWidth(std::string_view text);
