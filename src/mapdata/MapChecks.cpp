/*
 * Judges a script's literals against the data of its map. Attach gives a script its own map data
 * and checks; Literal then takes one token at a time, sorts it by kind and first letter, and asks
 * the data only if the rule is on and the text has the right shape. A No from the data becomes a
 * diagnostic, a Yes nothing, and an Unknown one entry in the note for that rule. Diagnostic texts
 * are copied into the document's pool, since some come from strings local to the check.
 */
#include "mapdata/MapChecks.h"

#include "check/Checker.h"
#include "documents/DiagnosticCodes.h"
#include "mapdata/ImportList.h"
#include "mapdata/MapBytes.h"

namespace {

constexpr std::string_view TriggerStringPrefix = "TRIGSTR_";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

bool EndsWithFolded(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && StartsWithFolded(text.substr(text.size() - suffix.size()), suffix);
}

// The text between a string literal's quotes (the closing one is missing
// when it is not terminated).
std::string_view StringContent(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"') return {};
  literal.remove_prefix(1);
  if (literal.back() == '"') literal.remove_suffix(1);
  return literal;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the literal is joined to another operand with '+' (before or
// after it on its line): then it is only part of what it spells.
bool JoinedByPlus(const TToken& token) {
  // No end is tested here: the scan relies on a byte that is not blank after the token, such as
  // the zero that closes a source text.
  const char* after = token.End;
  while (IsBlank(*after)) ++after;
  if (*after == '+') return true;
  const char* before = token.Start;
  while (before > token.LineStart && IsBlank(before[-1])) --before;
  return before > token.LineStart && before[-1] == '+';
}

// The ids as a message names them: 'A000', 'a00A'.
std::string QuotedIds(const std::vector<std::uint32_t>& ids) {
  std::string text;
  for (std::uint32_t id : ids) {
    if (!text.empty()) text += ", ";
    text += '\'';
    // From the high byte down: 0x41303030 gives A000, the order in which RawId packed it.
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(id >> shift & 0xFF);
    text += '\'';
  }
  return text;
}

}  // namespace

std::optional<TTriggerStringLiteral> TriggerStringLiteral(std::string_view literal) {
  const std::string_view content = StringContent(literal);
  const std::optional<std::uint32_t> number = TriggerStringReference(content);
  if (!number) return std::nullopt;
  // The reference as written: the prefix, a minus sign, the digits.
  std::size_t end = TriggerStringPrefix.size();
  // For the content "TRIGSTR_012 gold" end goes from 8 to 11, so the reference is "TRIGSTR_012", a
  // view into the literal.
  if (end < content.size() && content[end] == '-') ++end;
  while (end < content.size() && IsDigit(content[end])) ++end;
  return TTriggerStringLiteral{*number, content.substr(0, end)};
}

std::optional<std::uint32_t> CustomObjectIdLiteral(std::string_view literal) {
  // Four characters between two quotes; the length is tested first, so the indexes below are in
  // range.
  if (literal.size() != 6 || literal.front() != '\'' || literal.back() != '\'') return std::nullopt;
  auto idChar = [](char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z'); };
  if (!IsLetter(literal[1]) || !IsDigit(literal[2]) || !idChar(literal[3]) || !idChar(literal[4])) return std::nullopt;
  return RawId(literal.data() + 1);
}

std::optional<std::string> ImportPathLiteral(std::string_view literal) {
  const std::string_view content = StringContent(literal);
  // The folder's name, then a separator: "\\", "\" or "/".
  constexpr std::string_view folder = ImportFolder.substr(0, ImportFolder.size() - 1);
  if (!StartsWithFolded(content, folder)) return std::nullopt;
  std::string path;
  path.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\\' || c == '/') {
      path += '\\';
      // An escaped backslash is one.
      if (c == '\\' && i + 1 < content.size() && content[i + 1] == '\\') ++i;
    } else {
      path += c;
    }
  }
  // The length test comes first, so that path[folder.size()] exists. It also turns down the bare
  // folder, and the separator test a longer folder name such as "war3mapImportedOld\a.blp".
  if (path.size() <= ImportFolder.size() || path[folder.size()] != '\\' || path.back() == '\\') return std::nullopt;
  return path;
}

bool HoldsImport(const TMapFileNames& files, std::string_view path) {
  if (files.Holds(path)) return true;
  if (!EndsWithFolded(path, ".mdl")) return false;
  std::string binary(path);
  binary.back() = 'x';
  return files.Holds(binary);
}

void TMapChecks::NoteSkipped(TErrorKind kind, std::size_t notesBefore) {
  // One bit per rule, counted from ekUnknownTrigstr, so a kind passed here must not come before
  // it. The bit keeps a rule that hundreds of literals ask for to one entry.
  const unsigned bit = 1u << (kind - ekUnknownTrigstr);
  if (Skipped_ & bit) return;
  Skipped_ |= bit;
  // Asking for no part reads nothing; it gives the facts as they stand. Notes from notesBefore on
  // are those the failed question added: with 1 before and 2 now, only notes[1] is named.
  const std::vector<TMapNote>& notes = Data_.Facts(0).Notes;
  if (!Note_.empty()) Note_ += "; ";
  Note_ += "cannot check ";
  Note_ += DiagnosticCode(kind);
  std::string_view separator = ": ";
  for (std::size_t i = notesBefore; i < notes.size(); ++i) {
    Note_ += separator;
    Note_ += notes[i].Text();
    separator = ", ";
  }
}

void TMapChecks::Literal(TChecker& checker, const TToken& token) {
  const std::string_view text(token.Start, static_cast<std::size_t>(token.End - token.Start));
  if (token.Kind == ttRawId) {
    if (!checker.RuleIsOn(ekUnknownObjectId)) return;
    if (const std::optional<std::uint32_t> id = CustomObjectIdLiteral(text)) CheckObjectId(checker, token, *id);
    return;
  }
  // A string: its first byte says which check may want it.
  if (text.size() < 2) return;
  // text[0] is the opening quote. The import folder is matched in any case, hence both letters
  // below, the trigger prefix only with a capital T.
  if (text[1] == 'T') {
    if (!checker.RuleIsOn(ekUnknownTrigstr)) return;
    if (const std::optional<TTriggerStringLiteral> literal = TriggerStringLiteral(text))
      CheckTriggerString(checker, token, *literal);
  } else if (text[1] == 'w' || text[1] == 'W') {
    if (!checker.RuleIsOn(ekMissingImport) || JoinedByPlus(token)) return;
    if (const std::optional<std::string> path = ImportPathLiteral(text)) CheckImport(checker, token, *path);
  }
}

void TMapChecks::CheckTriggerString(TChecker& checker, const TToken& token, const TTriggerStringLiteral& literal) {
  // Counted before the question, which may add notes; the difference is the reason NoteSkipped
  // gives.
  const std::size_t notes = Data_.Facts(0).Notes.size();
  const TMapAnswer answer = Data_.DefinesString(literal.Number);
  if (answer == TMapAnswer::Unknown) NoteSkipped(ekUnknownTrigstr, notes);
  if (answer != TMapAnswer::No) return;
  TParseError* error = checker.NewErrorAtToken(ekUnknownTrigstr, token);
  error->Text = token.Document->Pool.Copy(literal.Reference);
  error->ExtraCount = static_cast<std::intptr_t>(literal.Number);
  checker.AddError(error);
}

void TMapChecks::CheckObjectId(TChecker& checker, const TToken& token, std::uint32_t id) {
  const std::size_t notes = Data_.Facts(0).Notes.size();
  const TMapAnswer answer = Data_.DefinesObject(id);
  if (answer == TMapAnswer::Unknown) NoteSkipped(ekUnknownObjectId, notes);
  if (answer != TMapAnswer::No) return;
  TParseError* error = checker.NewErrorAtToken(ekUnknownObjectId, token);
  error->Text = token.Document->Pool.Copy(std::string_view(token.Start + 1, 4));
  // After a No every object is known.
  const std::vector<std::uint32_t> others = Data_.Facts(MapObjectsPart).Objects->OtherCase(id);
  if (!others.empty()) {
    error->Param1 = 1;
    error->Detail = token.Document->Pool.Copy(QuotedIds(others));
  }
  checker.AddError(error);
}

void TMapChecks::CheckImport(TChecker& checker, const TToken& token, const std::string& path) {
  const std::size_t notes = Data_.Facts(0).Notes.size();
  const TMapFacts& facts = Data_.Facts(MapFilesPart);
  if (!facts.Files) NoteSkipped(ekMissingImport, notes);
  // Without a list of files nothing can be called missing, so an unknown answer ends here as a
  // held file does.
  if (!facts.Files || HoldsImport(*facts.Files, path)) return;
  TParseError* error = checker.NewErrorAtToken(ekMissingImport, token);
  error->Text = token.Document->Pool.Copy(path);
  checker.AddError(error);
}

bool MapRulesOn(const TRuleSettings& rules) {
  for (TErrorKind kind : {ekUnknownTrigstr, ekUnknownObjectId, ekMissingImport})
    if (RuleCanReport(rules, kind)) return true;
  return false;
}

void TMapCheckRun::Attach(TCheckInput& script, const TRuleSettings& rules) {
  // A script's own rules win over those of the run. With no map rule on, no TMap is made, so
  // Literals stays as it was and the map is not opened for these checks.
  if (!MapRulesOn(script.Rules ? *script.Rules : rules)) return;
  // Kept behind a pointer because the script holds the address of Checks, and Checks a reference
  // to Data: both must stay put while the vector grows. The run object must outlive the checking
  // of its scripts.
  Maps_.push_back(std::make_unique<TMap>(script.Name));
  script.Literals = &Maps_.back()->Checks;
}

void TMapCheckRun::Attach(TExpandedInputs& expanded, const TRuleSettings& rules) {
  for (std::size_t place : expanded.MapScripts) Attach(expanded.Inputs[place], rules);
}
