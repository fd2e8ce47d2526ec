#include "documents/Suppressions.h"

#include <algorithm>
#include <bitset>
#include <string_view>

#include "check/Checker.h"
#include "documents/Rules.h"
#include "scanner/Scanner.h"

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Reads "ignore" or "ignore-file" and an optional "[RULE,...]" from the text
// after "vorlane:"; anything after them, past a blank, is a remark.
void ReadDirective(std::string_view text, TSuppression& suppression) {
  text = SkipBlanks(text);
  constexpr std::string_view Ignore = "ignore";
  constexpr std::string_view File = "-file";
  if (text.substr(0, Ignore.size()) != Ignore) {
    suppression.Malformed = true;
    return;
  }
  text.remove_prefix(Ignore.size());
  if (text.substr(0, File.size()) == File) {
    suppression.WholeFile = true;
    text.remove_prefix(File.size());
  }
  if (text.empty() || IsBlank(text.front())) {
    suppression.Rules.set();
    return;
  }
  std::size_t close = text.find(']');
  if (text.front() != '[' || close == std::string_view::npos) {
    suppression.Malformed = true;
    return;
  }
  // Every name that is a rule (or a group) counts; the first that is not is
  // kept for the report.
  ParseRuleList(text.substr(1, close - 1), suppression.Rules, suppression.Unknown);
}

// Unlinks a diagnostic from the document's list; its memory stays in the
// document's pool until the document's diagnostics are released.
void Unlink(TDocumentInfo& document, TParseError* error) {
  if (error->Prev)
    error->Prev->Next = error->Next;
  else
    document.FirstError = error->Next;
  if (error->Next)
    error->Next->Prev = error->Prev;
  else
    document.LastError = error->Prev;
}

// Whether a suppression hides the diagnostic; marks it used when it does.
bool Hides(TSuppression& suppression, const TParseError& error) {
  if (suppression.Malformed || !suppression.Rules.test(error.Kind)) return false;
  suppression.Used = true;
  return true;
}

// The rules the file's suppression comments hide, all of them together: one
// test per diagnostic however many comments the file has.
using TRuleSet = std::bitset<DiagnosticKindCount>;

// Whether the file-wide rules or a suppression of the diagnostic's line
// hide it; a line suppression that does is marked used, and the kinds the
// file-wide rules hid are gathered in `fileHid`.
bool IsSuppressed(TDocumentInfo& document, const TRuleSet& fileRules, TRuleSet& fileHid, const TParseError& error) {
  bool hidden = false;
  if (fileRules.test(error.Kind)) {
    fileHid.set(error.Kind);
    hidden = true;
  }
  // The line suppressions come in the order of the text, so their target
  // lines never go down: the ones for this line are found by halving.
  auto end = document.Suppressions.end();
  auto first = std::lower_bound(document.Suppressions.begin(), end, error.Line,
                                [](const TSuppression& s, std::uint32_t line) { return s.TargetLine < line; });
  for (auto it = first; it != end && it->TargetLine == error.Line; ++it) hidden = Hides(*it, error) || hidden;
  return hidden;
}

void ReportUnusedSuppression(TChecker& checker, const TSuppression& suppression, TDocumentInfo& document) {
  TSourceSpan span{document.Text + suppression.CommentStart + suppression.CommentLength,
                   document.Text + suppression.CommentStart, &document, suppression.CommentLine,
                   document.Text + suppression.CommentLineStart};
  TParseError* error = checker.NewErrorAtPosition(ekUnusedSuppression, span);
  if (!suppression.Unknown.empty()) error->Text = document.Pool.Copy(suppression.Unknown);
  error->Param1 = suppression.Malformed ? 1 : 0;
  checker.AddError(error);
}

}  // namespace

void TChecker::NoteSuppressionComment(const char* start, const char* end) {
  TDocumentInfo* document = CurrentToken.Document;
  TSuppression suppression;
  std::string_view text(start, static_cast<std::size_t>(end - start));
  text.remove_prefix(2);
  text = SkipBlanks(text);
  text.remove_prefix(std::string_view("vorlane:").size());
  ReadDirective(text, suppression);
  suppression.CommentStart = static_cast<std::uint32_t>(start - document->Text);
  suppression.CommentLength = static_cast<std::uint32_t>(end - start);
  suppression.CommentLine = CurrentToken.Line;
  suppression.CommentLineStart = static_cast<std::uint32_t>(CurrentToken.LineStart - document->Text);
  // On a line of its own, the comment is about the next line.
  const char* p = CurrentToken.LineStart;
  while (p < start && IsBlank(*p)) ++p;
  suppression.TargetLine = CurrentToken.Line + (p == start ? 1 : 0);
  (suppression.WholeFile ? document->FileSuppressions : document->Suppressions).push_back(std::move(suppression));
}

void TChecker::ApplySuppressions(TDocumentInfo& document) {
  if (document.Suppressions.empty() && document.FileSuppressions.empty()) return;
  TRuleSet fileRules, fileHid;
  for (const TSuppression& suppression : document.FileSuppressions)
    if (!suppression.Malformed) fileRules |= suppression.Rules;
  for (TParseError* error = document.FirstError; error;) {
    TParseError* next = error->Next;
    if (IsSuppressed(document, fileRules, fileHid, *error)) Unlink(document, error);
    error = next;
  }
  // A file-wide comment was used when it hides a kind that was hidden.
  for (TSuppression& suppression : document.FileSuppressions)
    if (!suppression.Malformed && (suppression.Rules & fileHid).any()) suppression.Used = true;
  if (!RuleIsOn(ekUnusedSuppression)) return;
  for (const auto* list : {&document.Suppressions, &document.FileSuppressions})
    for (const TSuppression& suppression : *list)
      if (!suppression.Used || suppression.Malformed || !suppression.Unknown.empty())
        ReportUnusedSuppression(*this, suppression, document);
}
