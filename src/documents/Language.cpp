/*
 * Holds the English texts and builds the languages that messages are written in. A translation
 * starts as a full copy of English, and a catalogue's text replaces an English one when it names
 * the same slots, so a gap or a mismatch in a catalogue shows up as English. English and the
 * translations are built separately on first use and then shared for the rest of the run. Callers
 * get a TLanguage by tag, by locale or through English(), read a template from it, and fill the
 * template with FillText or the functions that take a diagnostic or a failure.
 */
#include "documents/Language.h"

#include <algorithm>

#include "documents/DiagnosticCodes.h"
#include "scanner/Tokens.h"

// The catalogues, one source file each in documents/languages/: adding a
// language is adding its file and its line here.
extern const TCatalogue ChineseSimplified;

namespace {

// A catalogue's position here fixes its place among the languages: entry 0 becomes language 1,
// after English. LanguageCount follows from the size of this list.
constexpr const TCatalogue* CatalogueList[] = {&ChineseSimplified};

// The English texts, in the order of TText.
constexpr TTextEntry EnglishTexts[] = {
    {txSuccess, "Parse successful: {lines} lines{warnings}: {name}"},
    {txSuccessWarningsOne, ", {count} warning"},
    {txSuccessWarningsMany, ", {count} warnings"},
    {txFileFailed, "{name} failed with {errors}{warnings}"},
    {txErrorsOne, "{count} error"},
    {txErrorsMany, "{count} errors"},
    {txAndWarningsOne, " and {count} warning"},
    {txAndWarningsMany, " and {count} warnings"},
    {txTotalFailed, "Parse failed: {errors}{warnings} total"},
    {txTotalName, "<total>"},
    {txReplacementNote, "checked in place of {file}"},
    {txReplacementNotice, "{name} is checked in place of {file}"},
    {txTargetName, "<target {name}>"},
    {txTargetFailed, "Parse failed: {errors}{warnings} on target {name}"},
    {txTargetSuffix, " [on {targets}]"},

    {txCannotOpen, "Cannot open file \"{path}\". {reason}"},
    {txCannotRead, "Cannot read file \"{path}\". {reason}"},
    {txTextTooLong, "The text of \"{name}\" is too long"},
    {txNestingTooDeep, "Expressions or blocks are nested more than {levels} levels deep"},
    {txOutOfMemory, "Out of memory"},
    {txOutputError, "Cannot write to standard output. {reason}"},
    {txCannotReadMap, "Cannot read map \"{path}\": {reason}"},
    {txNoScript, "Map \"{path}\" holds no script (war3map.j)"},
    {txLuaScript, "Map \"{path}\" has its script in Lua (war3map.lua), not in JASS"},
    {txDuplicateDeclaration, "{name} is already declared"},
    {txUntranslated, "{message}"},

    {txUnknownFormat, "unknown format '{format}'; the formats are {formats}"},
    {txUnknownProfile, "unknown profile '{profile}'; the profiles are strict, game"},
    {txUnknownRule, "unknown rule '{rule}'; vorlane --rules lists them"},
    {txUnknownLanguage, "unknown language '{language}'; the languages are {languages}"},
    {txBadJobs, "--jobs needs a number from 1 to 9999, not '{value}'"},
    {txNeedsValue, "option '{option}' needs a value"},
    {txLspTakesNoFiles, "--lsp takes no files; the editor opens them"},
    {txTargetNeedsNames, "--target needs the names of targets of the project, separated by commas"},
    {txTargetWithoutProject,
     "--target picks targets of a project ([targets.NAME] in vorlane.toml); the classic command line has none"},
    {txUnknownTarget, "unknown target '{name}'; the targets of {file} are {targets}"},
    {txUnknownTargetNone, "unknown target '{name}'; {file} has no targets ([targets.NAME])"},
    {txNativesHintMap,
     "{script} was checked without natives, so the game's types and functions are undeclared: a map script needs "
     "common.j and Blizzard.j before it (vorlane common.j Blizzard.j {script}); they come with the game and many "
     "public map projects keep copies (README: \"The natives files\")"},
    {txNativesHintAi,
     "{script} was checked without natives, so the game's types and functions are undeclared: an AI script needs "
     "common.j and common.ai before it (vorlane common.j common.ai {script}); they come with the game and many "
     "public map projects keep copies (README: \"The natives files\")"},
    {txNativesHintMapProject,
     "{script} was checked without natives, so the game's types and functions are undeclared: a map script needs "
     "common.j and Blizzard.j (map = [...] under [natives] in vorlane.toml); they come with the game and many "
     "public map projects keep copies (README: \"The natives files\")"},
    {txNativesHintAiProject,
     "{script} was checked without natives, so the game's types and functions are undeclared: an AI script needs "
     "common.j and common.ai (ai = [...] under [natives] in vorlane.toml); they come with the game and many "
     "public map projects keep copies (README: \"The natives files\")"},
    {txConsoleCodePage,
     "this console shows code page {codepage}, and Vorlane writes UTF-8: run \"chcp 65001\" first to read the "
     "messages"},

    {txProjectUnreadable, "{file}: cannot read the project file"},
    {txProjectTooLarge, "{file}: the project file is larger than 1 MiB"},
    {txKeyMustBeString, "'{key}' must be a string"},
    {txKeyMustBeStrings, "'{key}' must be a list of strings"},
    {txKeyMustBeBoolean, "'{key}' must be true or false"},
    {txKeyMustBeTable, "'{key}' must be a table"},
    {txUnknownKey, "unknown key '{key}'; the keys are {keys}, and the tables [natives], [files], [per-file], [targets], [format]"},
    {txUnknownNativesKey, "unknown key '{key}'; the keys of [natives] are map, ai"},
    {txUnknownFilesKey, "unknown key '{key}'; the keys of [files] are include, exclude"},
    {txUnknownPerFileKey, "unknown key '{key}'; a [per-file] entry takes {keys}"},
    {txProjectNestedTooDeep, "keys, tables and lists nested more than {levels} levels deep"},
    {txTableHeaderName, "a table header needs a name after '['"},
    {txPatternTooLong, "'{key}' holds a pattern longer than {bytes} bytes"},
    {txPerFilePatternTooLong, "a [per-file] pattern is longer than {bytes} bytes"},
    {txTargetBadName, "the target name '{name}' may hold only letters, digits, '-', '_' and '.' (at most 64)"},
    {txTargetBadPatch, "'{key}' is not a patch of the game: '{value}'; write one as 1.26, 1.24b or 2.0.3"},
    {txTargetNoPatch, "target '{name}' has no patch (patch = \"1.26\", for one)"},
    {txTargetNoNatives, "target '{name}' has no natives (natives = [\"common.j\", \"Blizzard.j\"])"},
    {txTargetNoNativesFile, "'{key}' names no natives file"},
    {txUnknownTargetKey, "unknown key '{key}'; the keys of a target are patch, natives, ai-natives, profile"},
    {txTargetsSameName, "targets '{name}' and '{other}' have the same name but for case"},
    {txTooManyTargets, "more than {count} targets; a project may have at most that many"},

    {txKeyMustBeIndentWidth, "'{key}' must be a whole number from 1 to {most}"},
    {txUnknownFormatKey, "unknown key '{key}'; the keys of [format] are {keys}"},

    {txFormatFormatted, "{name}: formatted"},
    {txFormatWouldChange, "{name}: would be formatted"},
    {txFormatNotFormatted, "{name}:{line}: not formatted: {reason}"},
    {txFormatNotFormattedFile, "{name}: not formatted: {reason}"},
    {txFormatZeroByte, "it holds a zero byte, so it is no script text"},
    {txFormatTooLong, "it is longer than {bytes} bytes"},
    {txFormatInvalidBytes, "'{word}' starts no token of the language"},
    {txFormatUnclosedString, "a string without its closing quote"},
    {txFormatUnclosedRawId, "a raw id without its closing quote"},
    {txFormatUnexpectedStart, "'{word}' cannot start a line here, so the blocks are not certain"},
    {txFormatUnmatchedEnd, "'{word}' closes no block that is open"},
    {txFormatWrongEnd, "'{word}' does not close the '{open}' of line {other}"},
    {txFormatUnclosedBlock, "the '{word}' here is never closed"},
    {txFormatTooDeep, "blocks nested more than {levels} levels deep"},
    {txFormatTooLarge, "formatted, it would be larger than {bytes} bytes"},
    {txFormatTokensChanged, "formatting would change its tokens (a fault of Vorlane: please report it)"},
    {txFormatCannotOpen, "it cannot be opened. {reason}"},
    {txFormatCannotRead, "it cannot be read. {reason}"},
    {txFormatNotRegular, "it is not a regular file"},
    {txFormatChangedMeanwhile, "it changed while it was being formatted, and is left as it is"},
    {txFormatCannotWrite, "it cannot be written. {reason}"},
    {txFormatMapArchive, "it is a map archive: formatting leaves maps alone"},
    {txFormatMapFolder, "it is a map folder: --include-maps formats its war3map.j"},
    {txFormatNeedsPaths,
     "vorlane format needs the files or folders to format, or a project (a vorlane.toml here or above)"},
    {txFormatOptionsOnly, "{option} is an option of vorlane format"},
    {txFormatStandardInputAlone, "'-' (standard input) cannot stand beside other paths"},

    {txHelpIntro,
     "Usage: vorlane [OPTION]... [FILE]...\n"
     "  or:  vorlane [OPTION]... check [OPTION]... [PATH]...\n"
     "  or:  vorlane format [--check] [--diff] [OPTION]... [PATH]...\n"
     "  or:  vorlane init\n"
     "Checks the syntax and the types of JASS scripts. The files are checked in\n"
     "order; the global declarations of each file are visible to the files after it.\n"
     "\n"
     "Project mode: with no files and a project file (vorlane.toml) here or above,\n"
     "with \"check\" before the paths, or with a folder among the files, every\n"
     "script of the project (or under the PATHs) is checked after the natives of\n"
     "its kind and without seeing the other scripts; the report lists the natives,\n"
     "then the scripts in the sorted order of their names. Without a project file,\n"
     "the natives are the common.j, Blizzard.j and common.ai found below the folder.\n"
     "\n"
     "init: finds the natives files below the current folder and writes a\n"
     "vorlane.toml for them (the game profile, the recommended warnings); an\n"
     "existing vorlane.toml is left as it is.\n"
     "\n"
     "format: lays out the scripts under the PATHs (or the project's) in the house\n"
     "style of Blizzard.j, in place: every line stays on its line and every token\n"
     "as it is; \"-\" formats standard input to standard output.\n"
     "\n"
     "Options (anywhere on the command line, before check too; \"--\" ends them,\n"
     "every argument after it is a file; any other argument is a file, even one\n"
     "beginning with \"--\"):\n"},
    {txHelpFormat, "the report's format, below (also: --format FORMAT)"},
    {txHelpProfile, "strict (the default) or game (what the game loads)"},
    {txHelpSelect, "turn rules on, opt-in warnings included"},
    {txHelpIgnore, "turn rules off"},
    {txHelpError, "report rules as errors"},
    {txHelpWarn, "report rules as warnings"},
    {txHelpWarningsAsErrors, "report every warning as an error"},
    {txHelpRules, "list the rules and exit"},
    {txHelpExplain, "explain a rule and exit"},
    {txHelpConfig, "the project file (default: vorlane.toml here or in the nearest folder above)"},
    {txHelpJobs, "check a project's scripts on N threads, at most 64 (default: one per CPU)"},
    {txHelpTarget, "check only these targets of the project (comma-separated)"},
    {txHelpLang, "the language of the messages: en (the default) or zh-CN"},
    {txHelpLsp, "serve editors as a language server on standard input and output (no files)"},
    {txHelpCheck, "with format: change nothing, list the files that would change"},
    {txHelpDiff, "with format: change nothing, print what would change as a diff"},
    {txHelpIncludeMaps, "with format: format the war3map.j of map folders too"},
    {txHelpHelp, "show this help and exit (also: -h)"},
    {txHelpVersion, "show the version and exit"},
    {txHelpMore,
     "\n"
     "Formats:\n"
     "  text    NAME:LINE: MESSAGE per diagnostic, a summary line per file and a\n"
     "          total line\n"
     "  gcc     NAME:LINE:COLUMN: error: MESSAGE [RULE] and a note: line for a\n"
     "          suggestion (did you mean ...), then the same summary lines\n"
     "  github  GitHub Actions ::error workflow commands, then the summary lines\n"
     "  json    one JSON document with every file's diagnostics and the totals\n"
     "  sarif   a SARIF 2.1.0 log\n"
     "Lines and columns count from 1; a column counts bytes (sarif: UTF-16 units).\n"
     "\n"
     "Rules: every diagnostic comes from a rule, an error or a warning. RULES is a\n"
     "comma-separated list of rule names, \"recommended\" (the warnings that find\n"
     "real faults and are quiet on working maps), \"map\" (the checks of a map's\n"
     "script against the map's own data), \"warnings\" (every opt-in warning) or\n"
     "\"all\"; the rule options apply in order, the last one naming a rule wins.\n"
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
     "Hints on standard error say what to try when a run looks wrong (natives\n"
     "missing, several maps on one command line, errors the game profile does not\n"
     "report); --no-hints, or hints = false in vorlane.toml, silences them.\n"
     "\n"
     "With --lsp, vorlane speaks the Language Server Protocol on standard input and\n"
     "output until the client sends exit (status 0 after shutdown, else 1); see\n"
     "README for the editor settings.\n"
     "\n"
     "Exit status:\n"
     "  0    no file had a problem (warnings aside)\n"
     "  1    the last problem reported was a file's errors; with format --check:\n"
     "       a file would be formatted\n"
     "  255  the last problem was a failure (a file that cannot be read, ...), or\n"
     "       the command line is not usable\n"},

    {txRulesRule, "rule"},
    {txRulesSeverity, "severity"},
    {txRulesProfile, "profile"},
    {txRulesSummary, "summary"},
    {txRulesFooter,
     "\"vorlane --explain RULE\" tells more; \"recommended\" names the warnings marked so, \"map\" the checks "
     "against a map's data, \"warnings\" every opt-in warning, \"all\" every rule."},
    {txSeverityError, "error"},
    {txSeverityWarning, "warning"},
    {txSeverityOptIn, "warning, opt-in"},
    {txSeverityRecommended, "warning, recommended"},
    {txProfileBoth, "both"},
    {txExplainNotRaised, "No check reports it; the name is kept so that it never means anything else."},
    {txExplainSeverity, "Severity: {severity}. Profile: {profile}."},
    {txExplainWhy, "Why: {why}"},
    {txExplainExample, "Example:"},
    {txExplainFix, "Fix: {fix}"},
    {txExplainOptIn, "Off unless selected: --select {rule} (or --select warnings)."},
    {txExplainOptInRecommended, "Off unless selected: --select {rule} (or --select recommended)."},
    {txExplainOptInMap, "Off unless selected: --select {rule} (or --select map)."},

    {txTokenNone, "none"},
    {txTokenExpression, "expression"},
    {txTokenNewLine, "newline"},
    {txTokenEnd, "end"},
    {txTokenIdentifier, "identifier"},
    {txTokenNumber, "number"},
    {txTokenOctal, "octal number"},
    {txTokenReal, "floating point"},
    {txTokenHex, "hex number"},
    {txTokenRawId, "raw id"},
    {txTokenString, "string"},
    {txTokenColon, "colon"},
    {txTokenComma, "comma"},
    {txTokenSemicolon, "semicolon"},
    {txTokenOpenCurly, "opening curly bracket"},
    {txTokenCloseCurly, "closing curly bracket"},
    {txTokenOpenParen, "opening parenthesis"},
    {txTokenCloseParen, "closing parenthesis"},
    {txTokenOpenSquare, "opening square bracket"},
    {txTokenCloseSquare, "closing square bracket"},
    {txTokenAssignment, "assignment"},
    {txTokenEqual, "equal"},
    {txTokenNotEqual, "not equal"},
    {txTokenLess, "less"},
    {txTokenLessEqual, "less or equal"},
    {txTokenGreater, "greater"},
    {txTokenGreaterEqual, "greater or equal"},
    {txTokenAddition, "addition"},
    {txTokenSubtraction, "subtraction"},
    {txTokenDivision, "division"},
    {txTokenMultiplication, "multiplication"},

    {txNameUnknown, "unknown"},
    {txNameUndeclared, "undeclared"},
    {txNameType, "type"},
    {txNameVariable, "variable"},
    {txNameFunction, "function"},

    {txHelpNoHints, "no hints on standard error (what to try when a run looks wrong)"},
    {txSeveralMapsHint,
     "{script} declares {name} again: several maps on one command line see each other's globals; vorlane check "
     "checks each map on its own (vorlane check FILE... or FOLDER, README: \"Projects\")"},
    {txStrictOnlyHintOne,
     "{count} of these errors is a rule the game does not have: {setting} reports what the game loads (README: "
     "\"Rules, profiles and warnings\")"},
    {txStrictOnlyHintMany,
     "{count} of these errors are rules the game does not have: {setting} reports what the game loads (README: "
     "\"Rules, profiles and warnings\")"},
    {txFileInProjectHint,
     "{file} lies in the project of {project}, whose settings a command line of files does not use: vorlane check "
     "{file} checks it with them"},
    {txNativesFoundHint,
     "no vorlane.toml here or above, so the natives are the files found by name: {found}{stopped}; vorlane init "
     "writes them into a vorlane.toml"},
    {txNativesFoundLists, "{map} for map scripts, {ai} for AI scripts"},
    {txNativesFoundNone, "none (no common.j, Blizzard.j or common.ai below this folder)"},
    {txNoNatives, "none"},
    {txSearchStopped, " (the search stopped after {count} entries)"},
    {txDidYouMean, "did you mean '{name}'?"},
    {txConvertWith, "convert it with {native}(...)"},
    {txInitTakesNoFiles, "init takes no files; it writes vorlane.toml into the current folder"},
    {txInitNoFolder, "init cannot tell the current folder: {reason}"},
    {txInitRootFolder, "init writes no vorlane.toml into the root folder {folder}; run it in the folder of your maps and scripts"},
    {txInitExists, "{file} is here already; init leaves it as it is (remove it to write a new one)"},
    {txInitCannotWrite, "init cannot write {file}: {reason}"},
    {txInitFound, "Found {path}."},
    {txInitFoundOfMany, "Found {path} (of {count} files named {name}; also {others})."},
    {txInitNotFound, "No {name} found."},
    {txInitTooLarge, "Passed over {path}: larger than the 64 MiB any natives file has."},
    {txInitUnreadable, "Could not read the folder {folder}."},
    {txInitMoreUnreadable, "Could not read {count} more folders."},
    {txInitStopped, "The search stopped after {count} files and folders."},
    {txInitCounts, "Found {scripts} and {maps} to check."},
    {txScriptsOne, "{count} script"},
    {txScriptsMany, "{count} scripts"},
    {txMapsOne, "{count} map"},
    {txMapsMany, "{count} maps"},
    {txInitWrote, "Wrote {file}:"},
    {txInitNext, "Next: {command}"},
    {txFixChangeTo, "Change to '{name}'"},
    {txFixConvertWith, "Convert with {native}(...)"},
    {txMapObjectCustom, "{kind}, custom, based on '{base}'"},
    {txMapObjectChanged, "{kind} of the game, changed by the map"},
    {txMapObjectTable, "{kind}, in the map's object tables"},
    {txObjectUnit, "unit"},
    {txObjectItem, "item"},
    {txObjectDestructable, "destructable"},
    {txObjectDoodad, "doodad"},
    {txObjectAbility, "ability"},
    {txObjectBuff, "buff"},
    {txObjectUpgrade, "upgrade"},
    {txTriggerStringOfMap, "Trigger string {number} of war3map.wts"},
};

// Together with the next check this lets EnglishTexts be indexed by a text's id. An id added to
// TText without its English form stops the build here.
static_assert(std::size(EnglishTexts) == TextCount, "every text has its English form");
// Lookups read EnglishTexts[id] without comparing Id, so two swapped rows would silently exchange
// their messages. Checking that row i has id i turns such a slip into a build error.
static_assert([] {
  for (std::size_t i = 0; i < std::size(EnglishTexts); ++i)
    if (EnglishTexts[i].Id != static_cast<TText>(i)) return false;
  return true;
}(), "the English texts are in the order of TText");

// Changes ASCII letters alone and does not depend on the C locale; other bytes, such as those of
// UTF-8 text, pass through.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first so that one index can run over both. "ZH-cn" equals "zh-CN", but
// "zh_CN" does not, since '_' and '-' are different bytes.
bool SameTag(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The number of times `{name}` stands in a template.
std::size_t SlotCount(std::string_view text, std::string_view name) {
  // Walks the template with a sink that discards the plain text and looks only at the slot names.
  // The comparison adds 0 or 1, so "{a} and {a}" gives 2 for a.
  std::size_t count = 0;
  PutTemplate([](std::string_view) {}, text, [&](std::string_view slot, auto&&) { count += slot == name; });
  return count;
}

// A translation is taken when it is there and names the English slots.
std::string_view Checked(std::string_view translated, std::string_view english) {
  // The decision is made for a single text, so one bad translation does not cost the rest of its
  // catalogue. An empty translation counts as absent.
  return !translated.empty() && SameSlots(translated, english) ? translated : english;
}

}  // namespace

// Compares which slots occur and how often, not their order, because a translation may need
// another word order. "{a} of {b}" matches "{b}: {a}", while "{a}" does not match "{a} {a}".
bool SameSlots(std::string_view a, std::string_view b) {
  bool same = true;
  // One pass visits just the slots of its first text, so both directions are needed: with a = "x"
  // and b = "{n}" the first pass finds nothing to compare, and the second one finds n once against
  // zero times.
  auto each = [&](std::string_view from, std::string_view other) {
    PutTemplate([](std::string_view) {}, from,
                [&](std::string_view slot, auto&&) { same = same && SlotCount(from, slot) == SlotCount(other, slot); });
  };
  each(a, b);
  each(b, a);
  // An unclosed brace would leave text that is no slot.
  auto unclosed = [](std::string_view text) {
    // Looking at the last opening brace is enough: when a closing one follows it, that one follows
    // the earlier opening braces as well.
    const std::size_t open = text.rfind('{');
    return open != std::string_view::npos && text.find('}', open) == std::string_view::npos;
  };
  // An unclosed brace is no mismatch by itself; the texts differ when one has it and the other
  // does not.
  return same && unclosed(a) == unclosed(b);
}

// Reads the table directly, so no language has to be built for it. An id past the end gives an
// empty text.
std::string_view EnglishText(TText id) { return id < TextCount ? EnglishTexts[id].Text : std::string_view(); }

// Makes the languages once: English, then each catalogue over it.
struct TLanguageBuilder {
  // Gathers two sources into one object: the general texts from EnglishTexts and the rule texts
  // from the table behind DiagnosticKindInfo. The result is the base that translations are copied
  // from and checked against, so it has to be complete before Translated runs.
  static void English(TLanguage& language) {
    language.Tag_ = "en";
    language.English_ = true;
    for (int id = 0; id < TextCount; ++id) language.Texts_[id] = EnglishTexts[id].Text;
    // Runs over the full range of kinds, so that TLanguage::Rule finds an entry for each value it
    // lets through.
    for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
      const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
      language.Rules_[kind] = {info.Code, info.Description, info.Message,
                               {info.Others[0], info.Others[1], info.Others[2]}, info.Why, info.Fix};
    }
  }

  // The two languages must be different objects. The English one is read throughout as the measure
  // for the slots, and writing into it would have later entries checked against a translation.
  static void Translated(TLanguage& language, const TLanguage& english, const TCatalogue& catalogue) {
    // Copying first is what fills the gaps: a text or rule that the catalogue leaves out keeps its
    // English words.
    language = english;
    language.Tag_ = catalogue.Tag;
    language.English_ = false;
    // An id out of range is passed over, which keeps the write inside the array. If a catalogue
    // has two entries for one id, the later one decides, and when its slots do not fit, the text
    // goes back to English even if the earlier entry was good.
    for (const TTextEntry& entry : catalogue.Texts)
      if (entry.Id < TextCount) language.Texts_[entry.Id] = Checked(entry.Text, english.Texts_[entry.Id]);
    for (const TRuleTexts& rule : catalogue.Rules) {
      // Rules are matched by code, so a catalogue may list them in its own order. An entry whose
      // code names no rule is skipped, and the rest of the catalogue still counts.
      const std::optional<TErrorKind> kind = KindByCode(rule.Code);
      if (!kind) continue;
      const TRuleTexts& base = english.Rules_[*kind];
      TRuleTexts& into = language.Rules_[*kind];
      into.Description = Checked(rule.Description, base.Description);
      into.Message = Checked(rule.Message, base.Message);
      // The test for an empty English text is needed because Checked would accept a translation
      // without slots against it. It keeps a catalogue from giving a rule a message variant that
      // the rule itself lacks.
      for (int i = 0; i < 3; ++i)
        if (!base.Others[i].empty()) into.Others[i] = Checked(rule.Others[i], base.Others[i]);
      // Why and Fix follow the same principle: where English has none, the translation has none
      // either.
      if (!base.Why.empty()) into.Why = Checked(rule.Why, base.Why);
      if (!base.Fix.empty()) into.Fix = Checked(rule.Fix, base.Fix);
    }
  }
};

namespace {

// The extra one is English, which has no catalogue and sits at index 0.
constexpr std::size_t LanguageCount = std::size(CatalogueList) + 1;

// English first, then the catalogues' languages. Each part is built on its
// first use (a run in English builds no other: checking every catalogue's
// texts against the English ones was most of the instructions of a run on
// an empty file); nothing here allocates.
TLanguage* AllLanguages() {
  // The array starts out unfilled. EnglishLanguage fills element 0 and Languages the others, so
  // readers must go through those two functions; taking an element from here directly could give a
  // language without texts.
  static TLanguage all[LanguageCount];
  return all;
}

const TLanguage* EnglishLanguage() {
  // The initializer of a local static runs once, even when several threads arrive together, and
  // the others wait until it is done. The pointer refers to the same element that Languages()
  // hands out at index 0.
  static const TLanguage* english = [] {
    TLanguageBuilder::English(AllLanguages()[0]);
    return &AllLanguages()[0];
  }();
  return english;
}

const TLanguage* Languages() {
  static const TLanguage* languages = [] {
    // English is requested first, so that element 0 is complete before it is copied into the
    // others and before the array is returned. The dependency goes one way: if EnglishLanguage
    // called Languages in turn, the initialization of the statics would re-enter itself.
    const TLanguage& english = *EnglishLanguage();
    TLanguage* all = AllLanguages();
    // Catalogue i goes to element i + 1, because element 0 is taken by English.
    for (std::size_t i = 0; i < std::size(CatalogueList); ++i)
      TLanguageBuilder::Translated(all[i + 1], english, *CatalogueList[i]);
    return all;
  }();
  return languages;
}

}  // namespace

const TRuleTexts& TLanguage::Rule(TErrorKind kind) const {
  // A kind beyond the table gets the texts of ekUnknown, the same substitute that AddError uses
  // for its severity.
  return Rules_[kind < DiagnosticKindCount ? kind : ekUnknown];
}

std::string_view TLanguage::RuleMessage(TErrorKind kind, int which) const {
  const TRuleTexts& rule = Rule(kind);
  // Takes the numbers that ChosenMessage returns: 0 is Message, and 2, for one, is Others[1].
  // Another value falls back to Message. A variant that the rule does not have comes back empty,
  // without a fallback, so the rule's Choice and its Others must agree.
  return which >= 1 && which <= 3 ? rule.Others[which - 1] : rule.Message;
}

std::string_view TLanguage::TokenKindName(unsigned kind) const {
  // Depends on the token texts standing in TText without gaps and in the order of the token kinds.
  // Kind 2 reads txTokenNone + 2, which is txTokenNewLine, "newline" in English. A kind inserted
  // in the middle needs its text at the same place.
  if (kind < static_cast<unsigned>(TranslatedTokenKinds)) return Texts_[txTokenNone + kind];
  // Kinds past the translated ones keep the scanner's name in every language. The leading :: is
  // essential: without it the name would resolve to this method, which would call itself without
  // end.
  return ::TokenKindName(kind);
}

std::string_view TLanguage::NameKindName(unsigned kind) const {
  // The same arithmetic as for tokens: kind 3 reads the fourth text from txNameUnknown on,
  // "variable" in English. A kind beyond the translated ones reads the first, "unknown".
  return Texts_[txNameUnknown + (kind < static_cast<unsigned>(TranslatedNameKinds) ? kind : 0)];
}

// Does not touch the catalogues, so code that needs just English pays nothing for them. The object
// is static, and the reference may be kept.
const TLanguage& English() { return *EnglishLanguage(); }

// Goes through Languages(), so the first lookup builds the translations, even when the tag is that
// of English. The answer is null for a tag that no language has, and the caller has to handle
// that; LanguageForLocale is the one that falls back by itself.
const TLanguage* LanguageByTag(std::string_view tag) {
  const TLanguage* languages = Languages();
  for (std::size_t i = 0; i < LanguageCount; ++i)
    if (SameTag(languages[i].Tag(), tag)) return &languages[i];
  return nullptr;
}

// Accepts the forms that systems use for a locale: "zh_CN.UTF-8" becomes "zh-cn.utf-8" and is
// taken as Chinese by its prefix. For a locale that is not Chinese the answer is English, without
// building a translation.
const TLanguage& LanguageForLocale(std::string_view locale) {
  std::string lower;
  // The cut bounds the work on long input and cannot change the outcome, because the longest
  // prefix tested below has 7 characters.
  for (char c : locale.substr(0, 32)) lower += c == '_' ? '-' : Lower(c);
  // The hyphen belongs to the prefix, so that a longer language code which merely begins with "zh"
  // does not match. A bare "zh" is accepted by the first comparison.
  const bool chinese = lower == "zh" || lower.starts_with("zh-");
  // Locales of the traditional script get English rather than the simplified texts. The script tag
  // counts as well as the region: "zh-Hant" is excluded, while "zh-Hans-HK" is not, as it starts
  // with none of the four prefixes.
  const bool traditional = lower.starts_with("zh-tw") || lower.starts_with("zh-hk") || lower.starts_with("zh-mo") ||
                           lower.starts_with("zh-hant");
  if (chinese && !traditional) {
    // Should the list hold no language with this tag, control falls through to English, so the
    // function has a valid reference to return in any case.
    if (const TLanguage* found = LanguageByTag("zh-CN")) return *found;
  }
  return English();
}

std::string_view LanguageTags() {
  // Joined on the first call and kept in a static, which is why a view of it can be returned. This
  // also builds the translations, since the tags are read from the finished languages.
  static const std::string tags = [] {
    std::string joined;
    const TLanguage* languages = Languages();
    for (std::size_t i = 0; i < LanguageCount; ++i) {
      // The separator goes before a tag and is left out for index 0, so the list neither starts
      // nor ends with a comma.
      if (i) joined += ", ";
      joined += languages[i].Tag();
    }
    return joined;
  }();
  return tags;
}

// The span refers to a constant array, so it stays valid for the whole run. English is not among
// the entries, because it comes from the tables and not from a catalogue.
std::span<const TCatalogue* const> Catalogues() { return CatalogueList; }

// Puts a catalogue through the same slot checks as the listed ones, without adding it to the list:
// LanguageByTag and LanguageTags do not learn of it. The caller owns the result.
TLanguage LanguageFromCatalogue(const TCatalogue& catalogue) {
  TLanguage language;
  TLanguageBuilder::Translated(language, English(), catalogue);
  return language;
}

std::string FillText(std::string_view text, std::initializer_list<TSlotValue> values) {
  std::string out;
  // The 32 bytes are room for the slot values that spares most reallocations; longer values simply
  // make the string grow.
  out.reserve(text.size() + 32);
  // The span refers to the caller's list without copying it, which is fine because the list lives
  // until the call returns.
  PutText([&](std::string_view piece) { out += piece; }, text, std::span(values.begin(), values.size()));
  return out;
}

// Counts the columns of UTF-8 text on a terminal, for aligning output where bytes and columns
// differ. "a中" has 4 bytes: 'a' takes one column, and E4 B8 AD decodes to U+4E2D, which lies in a
// wide range and takes two, 3 in total.
std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length. A continuation byte that stands alone (80 to BF) falls into
    // the last case and is treated as a single narrow unit.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three and
    // 0x07 for four. E4 in a sequence of three gives 4.
    std::uint32_t code = length == 1 ? byte : byte & (0x7Fu >> length);
    // Checked before the following bytes are read, so a character cut off by the end of the text
    // does not lead past it.
    bool whole = length > 1 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      // A continuation byte has the form 10xxxxxx. The loop stops at the first one that does not,
      // through the test of whole in its condition.
      whole = (next & 0xC0) == 0x80;
      // Each following byte adds six bits. For E4 B8 AD the code goes from 4 to 0x138 and then to
      // 0x4E2D.
      code = (code << 6) | (next & 0x3Fu);
    }
    if (length > 1 && !whole) code = 0;  // a byte that starts no whole character: one column
    // Hangul Jamo, CJK punctuation to Yi, Hangul syllables, CJK
    // compatibility, vertical and full-width forms.
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6);
    width += wide ? 2 : 1;
    // After a broken sequence just the lead byte is skipped, so the bytes behind it are examined
    // on their own: E4 followed by "ab" counts as three columns. The step is at least 1, which
    // guarantees that the loop ends.
    i += whole ? length : 1;
  }
  return width;
}
