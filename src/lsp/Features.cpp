/*
 * Turns the results of a check into the JSON an editor asks for. Diagnostics, whether straight
 * from one check or merged from several targets, pass through one list builder that writes the
 * protocol entry and, when asked, a stored twin with byte offsets for quick fixes. Definition and
 * hover first resolve the cursor to a declaration through the document's symbol index, then use
 * the text and lines of the file that declares it. The outline walks the same index. Ranges stay
 * byte offsets until the last step, where the line index converts them to lines and characters in
 * the client's encoding.
 */
#include "lsp/Features.h"

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Fixes.h"
#include "documents/Language.h"
#include "documents/Positions.h"
#include "lsp/Protocol.h"
#include "lsp/RuleDocFiles.h"
#include "lsp/TargetView.h"
#include "report/Summary.h"

namespace {

// The outline of a large map shows every function and global, and locals
// only up to this many: an editor shows a few thousand entries at once, not
// every local of a map.
constexpr std::size_t MaxOutlineLocals = 2000;

// The document itself is the last file of its run, after the files whose declarations it sees.
// NoFile means there was no run, so callers must test for it before indexing RunFiles.
std::uint32_t TargetOf(const TOpenDocument& document) {
  return document.RunFiles.empty() ? NoFile : static_cast<std::uint32_t>(document.RunFiles.size() - 1);
}

// The declaration named at a position of the document, or null.
const TDeclaration* DeclarationAt(const TOpenDocument& document, TPosition position, TPositionEncoding encoding,
                                  std::size_t& useStart, std::size_t& useEnd) {
  // useStart and useEnd are set only when a declaration is returned; on null they stay as the
  // caller left them.
  std::uint32_t target = TargetOf(document);
  if (target == NoFile) return nullptr;
  const TLineIndex& lines = *document.RunFiles[target].Lines;
  std::size_t offset = lines.OffsetOf(position, encoding);
  std::int64_t index = document.Symbols.DeclarationAt(offset, target);
  if (index < 0) return nullptr;
  const TDeclaration& declaration = document.Symbols.Declarations[static_cast<std::size_t>(index)];
  // The range of the name under the cursor.
  useStart = offset;
  // Start from an empty range at the cursor. It stays empty if no use is recorded there and the
  // declaration lies in another file.
  useEnd = offset;
  if (const TUse* use = document.Symbols.UseAt(offset, target)) useStart = use->Start, useEnd = use->Start + use->Length;
  // No use covers the cursor, so it stands on the declaration's own name: take that name as the
  // range.
  if (useStart == useEnd && declaration.File == target) {
    useStart = declaration.Start;
    useEnd = declaration.Start + declaration.Length;
  }
  return &declaration;
}

// An outline entry; its range runs from its line's start to `rangeEnd`,
// except a parameter's, which is its name: the parameters of a function
// share its line, and an outline that orders entries by where they start
// (and entries that start alike by name) then keeps them in their order.
TJson SymbolJson(const TSymbolIndex& index, const TDeclaration& declaration, const TLineIndex& lines,
                 std::size_t rangeEnd, TPositionEncoding encoding) {
  std::uint32_t line = lines.LineOf(declaration.Start);
  const bool parameter = declaration.Role == TDeclarationRole::Parameter;
  const std::size_t rangeStart = parameter ? declaration.Start : lines.LineStart(line);
  if (parameter) rangeEnd = declaration.Start + declaration.Length;
  // The protocol requires selectionRange to lie inside range, hence the max: a rangeEnd before the
  // end of the name is pushed out to it.
  TJson symbol = {
      {"name", declaration.Name.empty() ? std::string_view("?") : declaration.Name},
      {"detail", DescribeDeclaration(index, declaration)},
      {"kind", SymbolKindOf(declaration)},
      {"range", RangeJson(lines, rangeStart, std::max(rangeEnd, std::size_t{declaration.Start} + declaration.Length),
                          encoding)},
      {"selectionRange", RangeJson(lines, declaration.Start, declaration.Start + declaration.Length, encoding)},
  };
  return symbol;
}

// A flat outline entry, for clients that show no tree.
TJson SymbolInformationJson(const std::string& uri, const TDeclaration& declaration, const TLineIndex& lines,
                            std::size_t rangeEnd, const TDeclaration* container, TPositionEncoding encoding) {
  TJson symbol = {{"name", declaration.Name.empty() ? std::string_view("?") : declaration.Name},
                  {"kind", SymbolKindOf(declaration)},
                  {"location",
                   {{"uri", uri},
                    {"range", RangeJson(lines, lines.LineStart(lines.LineOf(declaration.Start)),
                                        std::max(rangeEnd, std::size_t{declaration.Start} + declaration.Length), encoding)}}}};
  if (container) symbol["containerName"] = container->Name;
  return symbol;
}

// What the check suggested for a diagnostic, as a quick fix: its title and
// its edits of the diagnostic's range.
void StoreSuggestion(TDiagnosticFix& fix, const TLanguage& language, TStoredDiagnostic& stored) {
  // Works by moving the replacements out of the fix, so the fix is spent afterwards. The stored
  // diagnostic must already hold its Start and End, since the edits are placed by them.
  if (fix.Edits.empty()) return;
  // The first edit decides the title: one that replaces the whole range reads as a change to
  // another name, anything else as wrapping the range in a call.
  const bool rename = fix.Edits.front().Place == TEditPlace::Whole;
  if (rename) {
    stored.SuggestionTitle = FillText(language, txFixChangeTo, {{"name", fix.Edits.front().Replacement}});
  } else {
    // This view points into the first edit's replacement, so the title has to be built before the
    // loop below moves that string away. An opening bracket at its end is dropped: "I2S(" is shown
    // as "I2S".
    std::string_view native = fix.Edits.front().Replacement;
    if (!native.empty() && native.back() == '(') native.remove_suffix(1);
    stored.SuggestionTitle = FillText(language, txFixConvertWith, {{"native", native}});
  }
  for (TFixEdit& edit : fix.Edits) {
    // Start and End edits become insertions with an empty range. For a diagnostic at 10 to 15,
    // Start gives 10 to 10, End gives 15 to 15 and Whole gives 10 to 15.
    const std::size_t start = edit.Place == TEditPlace::End ? stored.End : stored.Start;
    const std::size_t end = edit.Place == TEditPlace::Start ? stored.Start : stored.End;
    stored.SuggestionEdits.push_back({start, end, std::move(edit.Replacement)});
  }
}

// The publishDiagnostics entries of a file, one after the other, and (when
// asked) the same as stored diagnostics for the quick fixes.
class TDiagnosticList {
 public:
  // Keeps references to the line index and the language, which must outlive the list. With a null
  // `stored`, just the JSON is built.
  TDiagnosticList(const TLineIndex& lines, TPositionEncoding encoding, std::vector<TStoredDiagnostic>* stored,
                  const TLanguage& language)
      : Lines_(lines), Encoding_(encoding), Stored_(stored), Language_(language) {}

  // A failure has a line (1-based; 0: the first) and no column: the whole line.
  void Failure(std::uint64_t line, std::string_view kind, std::string message) {
    // Turns the 1-based line into an index and clamps it to the last line: in a text of 5 lines, 0
    // and 1 give index 0, and 7 gives index 4.
    auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(line ? line - 1 : 0, Lines_.LineCount() - 1));
    Add(Lines_.LineStart(last), Lines_.LineEnd(last), kind, std::move(message));
  }

  // A rule's diagnostic, with what it suggests (taken).
  void Rule(std::size_t start, std::size_t end, TErrorKind kind, TSeverity severity, std::string message,
            TDiagnosticFix* fix) {
    // The reference points into List_ and holds until the next Add. Add also appends to Stored_,
    // so Stored_->back() below is the twin of this entry.
    TJson& diagnostic = Add(start, end, DiagnosticCode(kind), std::move(message));
    if (Stored_ && fix) StoreSuggestion(*fix, Language_, Stored_->back());
    // Add writes every entry as an error; a warning is corrected here in both the JSON and the
    // stored twin.
    if (severity == TSeverity::Warning) {
      diagnostic["severity"] = dsWarning;
      if (Stored_) Stored_->back().Warning = true;
    }
    if (DiagnosticKindInfo(kind).Unnecessary) diagnostic["tags"] = {dtUnnecessary};
    // An empty URI means there is no page to link for this code, and the field is left out.
    std::string documentation = RuleDocumentUri(DiagnosticCode(kind), Language_);
    if (!documentation.empty()) diagnostic["codeDescription"] = {{"href", documentation}};
  }

  // Moves the list out, so this is the last call on the object.
  TJson Take() { return std::move(List_); }

 private:
  TJson& Add(std::size_t start, std::size_t end, std::string_view code, std::string message) {
    // The stored twin copies the message and must come first, because the JSON entry below moves
    // it.
    if (Stored_) Stored_->push_back({start, end, std::string(code), message, false, {}, {}});
    List_.push_back({{"range", RangeJson(Lines_, start, end, Encoding_)},
                     {"severity", dsError},
                     {"source", "vorlane"},
                     {"code", code},
                     {"message", std::move(message)}});
    return List_.back();
  }

  const TLineIndex& Lines_;
  TPositionEncoding Encoding_;
  // Not owned, and null when no quick fixes are wanted. Entries are appended; what the vector
  // already holds is kept.
  std::vector<TStoredDiagnostic>* Stored_;
  const TLanguage& Language_;
  TJson List_ = TJson::array();
};

}  // namespace

std::string MarkdownLines(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      // Two spaces before a line break make it a hard break in markdown; a bare one would join the
      // two lines into one paragraph.
      out += "  \n";
      continue;
    }
    if (std::string_view("\\`*_{}[]<>()#+-.!|~").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}


int SymbolKindOf(const TDeclaration& declaration) {
  switch (declaration.Role) {
    case TDeclarationRole::Type:
      return skClass;
    case TDeclarationRole::Function:
    case TDeclarationRole::Native:
      return skFunction;
    default:
      return declaration.Constant ? skConstant : skVariable;
  }
}

// Walks upwards from the line before the declaration while lines start with "//", collecting them
// bottom-up, then joins them in reverse. A blank line ends the comment. Of a comment longer than
// the limit, the lines nearest the declaration are kept.
std::string CommentsAbove(std::string_view text, const TLineIndex& lines, std::size_t declarationStart) {
  std::uint32_t line = lines.LineOf(std::min(declarationStart, text.size()));
  std::vector<std::string_view> found;
  // At most this many lines: a long comment is a file's header, not a note.
  constexpr std::size_t MaxLines = 40;
  while (line > 0 && found.size() < MaxLines) {
    --line;
    std::string_view content = text.substr(lines.LineStart(line), lines.LineEnd(line) - lines.LineStart(line));
    std::size_t start = content.find_first_not_of(" \t");
    if (start == std::string_view::npos || content.substr(start, 2) != "//") break;
    content.remove_prefix(start + 2);
    // Drops just one space, so deeper indentation inside the comment survives: "//   x" becomes "
    // x".
    if (!content.empty() && content[0] == ' ') content.remove_prefix(1);
    while (!content.empty() && (content.back() == ' ' || content.back() == '\t')) content.remove_suffix(1);
    found.push_back(content);
  }
  std::string comments;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    // Testing the joined text rather than the position also drops empty comment lines at the top,
    // while those between other lines stay.
    if (!comments.empty()) comments += '\n';
    comments += *it;
  }
  // A comment of nothing but rules or blank lines says nothing.
  if (comments.find_first_not_of("/=-*# \n") == std::string::npos) return {};
  return comments;
}

TJson PositionJson(const TLineIndex& lines, std::size_t offset, TPositionEncoding encoding) {
  TPosition position = lines.PositionOf(offset, encoding);
  return {{"line", position.Line}, {"character", position.Character}};
}

TJson RangeJson(const TLineIndex& lines, std::size_t start, std::size_t end, TPositionEncoding encoding) {
  return {{"start", PositionJson(lines, start, encoding)}, {"end", PositionJson(lines, end, encoding)}};
}

TJson DiagnosticsJson(const TFileReport& file, const TLineIndex& lines, TPositionEncoding encoding,
                      std::vector<TStoredDiagnostic>* stored, const TLanguage& language) {
  TDiagnosticList list(lines, encoding, stored, language);
  // A failure stands in place of diagnostics: one entry, and the error list is not read.
  if (file.Failure) {
    std::string message;
    PutFailureMessage([&](std::string_view piece) { message += piece; }, language, *file.Failure);
    list.Failure(file.Failure->Line, file.Failure->Kind, std::move(message));
    return list.Take();
  }
  // The ranges are worked out from the file's text, which is why it must still be alive here.
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    TTextRange range = DiagnosticRange(*error, file.Text.data());
    TDiagnosticFix fix;
    // Put into words only for the quick fixes.
    const bool suggests = stored && FixOf(*error, fix, language);
    // The fix is handed over to be emptied, which is fine as each pass of the loop makes its own.
    list.Rule(range.StartOffset, range.EndOffset, error->Kind, error->Severity, ErrorMessage(*error, language),
              suggests ? &fix : nullptr);
  }
  return list.Take();
}

// Puts everything into words now, so that merging later works on finished messages. A failure
// returns early, leaving the diagnostics empty and the warning count untouched.
TRecordedFile RecordFile(const TFileReport& file, const TLanguage& language) {
  TRecordedFile recorded;
  recorded.Name = file.Name;
  recorded.Lines = file.Lines;
  if (file.Failure) {
    std::string message;
    PutFailureMessage([&](std::string_view piece) { message += piece; }, language, *file.Failure);
    recorded.Failure = TRecordedFailure{std::string(file.Failure->Kind), std::move(message), file.Failure->Line};
    return recorded;
  }
  for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
    recorded.Diagnostics.push_back(RecordDiagnostic(*error, file.Text.data(), language));
    // Warnings are counted among the recorded diagnostics, not kept apart from them.
    if (error->Severity == TSeverity::Warning) ++recorded.Warnings;
  }
  return recorded;
}

TJson MergedDiagnosticsJson(const TMergedFile& file, const std::vector<std::string>& targets, const TLineIndex& lines,
                            TPositionEncoding encoding, std::vector<TStoredDiagnostic>* stored,
                            const TLanguage& language) {
  TDiagnosticList list(lines, encoding, stored, language);
  // Unlike a single report, a merged one can hold both: the file may fail for one target and give
  // diagnostics for another. Failures are listed first.
  for (const TMergedFailure& failure : file.Failures)
    list.Failure(failure.Failure->Line, failure.Failure->Kind,
                 failure.Failure->Message + TargetSuffix(language, targets, file, failure.Targets));
  for (const TMergedDiagnostic& merged : file.Diagnostics) {
    const TRecordedDiagnostic& d = *merged.Diagnostic;
    // A copy, because storing the suggestion moves strings out of the fix while the recorded
    // diagnostic is const. An empty hint means there is nothing to suggest.
    TDiagnosticFix fix = d.Fix;
    list.Rule(d.Range.StartOffset, d.Range.EndOffset, d.Kind, d.Severity,
              d.Message + TargetSuffix(language, targets, file, merged.Targets), fix.Hint.empty() ? nullptr : &fix);
  }
  return list.Take();
}

TJson DefinitionJson(const TOpenDocument& document, TPosition position, TPositionEncoding encoding) {
  std::size_t useStart, useEnd;
  const TDeclaration* declaration = DeclarationAt(document, position, encoding, useStart, useEnd);
  // A declaration that belongs to no file of the run has no place to jump to, so the answer is
  // null as for no name.
  if (!declaration || declaration->File == NoFile) return nullptr;
  const TRunFile& file = document.RunFiles[declaration->File];
  return {{"uri", file.Uri},
          {"range", RangeJson(*file.Lines, declaration->Start, declaration->Start + declaration->Length, encoding)}};
}

TJson HoverJson(const TOpenDocument& document, TPosition position, TPositionEncoding encoding) {
  std::size_t useStart, useEnd;
  const TDeclaration* declaration = DeclarationAt(document, position, encoding, useStart, useEnd);
  if (!declaration) return nullptr;
  // These are the lines of the document under the cursor, for the hover's range; the comments
  // below use the lines of the declaring file. The index is valid because DeclarationAt returns
  // null when there is no target.
  const TLineIndex& lines = *document.RunFiles[TargetOf(document)].Lines;
  std::string text = "```jass\n" + DescribeDeclaration(document.Symbols, *declaration) + "\n```";
  if (declaration->File != NoFile) {
    const TRunFile& file = document.RunFiles[declaration->File];
    std::string comments = CommentsAbove(*file.Text, *file.Lines, declaration->Start);
    // The comment lines as written, one paragraph line each.
    if (!comments.empty()) text += "\n\n" + MarkdownLines(comments);
  }
  return {{"contents", {{"kind", "markdown"}, {"value", text}}},
          {"range", RangeJson(lines, useStart, useEnd, encoding)}};
}

TJson DocumentSymbolsJson(const TOpenDocument& document, TPositionEncoding encoding, bool hierarchical) {
  TJson symbols = TJson::array();
  std::uint32_t target = TargetOf(document);
  if (target == NoFile) return symbols;
  const TLineIndex& lines = *document.RunFiles[target].Lines;
  const std::vector<TDeclaration>& all = document.Symbols.Declarations;
  // Top-level declarations in text order; a function's range runs to the
  // line before the next top-level declaration.
  std::vector<std::size_t> top;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].File == target && all[i].Container < 0) top.push_back(i);
  // One budget for the whole document, not per function. Once it is spent, later functions still
  // list their parameters but no locals.
  std::size_t localsLeft = MaxOutlineLocals;
  for (std::size_t k = 0; k < top.size(); ++k) {
    const TDeclaration& declaration = all[top[k]];
    std::size_t end = lines.LineEnd(lines.LineOf(declaration.Start));
    if (declaration.Role == TDeclarationRole::Function) {
      std::uint32_t nextLine = k + 1 < top.size() ? lines.LineOf(all[top[k + 1]].Start) : lines.LineCount();
      std::uint32_t lastLine = nextLine > lines.LineOf(declaration.Start) + 1 ? nextLine - 1 : lines.LineOf(declaration.Start);
      end = lines.LineEnd(lastLine);
    }
    if (!hierarchical) {
      symbols.push_back(SymbolInformationJson(document.Uri, declaration, lines, end, nullptr, encoding));
      continue;
    }
    TJson symbol = SymbolJson(document.Symbols, declaration, lines, end, encoding);
    TJson children = TJson::array();
    // A function's parameters and locals are declared right after it.
    std::size_t after = k + 1 < top.size() ? top[k + 1] : all.size();
    // Scans the entries up to the next top-level one; the container check skips those that belong
    // to something else.
    for (std::size_t i = top[k] + 1; i < after; ++i) {
      if (all[i].Container != static_cast<std::int32_t>(top[k])) continue;
      if (all[i].Role == TDeclarationRole::Local && localsLeft == 0) continue;
      if (all[i].Role == TDeclarationRole::Local) --localsLeft;
      children.push_back(SymbolJson(document.Symbols, all[i], lines, lines.LineEnd(lines.LineOf(all[i].Start)), encoding));
    }
    if (!children.empty()) symbol["children"] = std::move(children);
    symbols.push_back(std::move(symbol));
  }
  return symbols;
}
