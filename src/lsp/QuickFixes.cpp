/*
 * Turns a document's stored diagnostics into text edits and wraps them as quickfix code actions.
 * CodeActionsJson drives the work: for each diagnostic that touches the requested range it asks
 * FixFor, SuggestionFor and SuppressionFor, then converts the byte offsets of their edits into
 * protocol ranges. FixFor and SuppressionFor derive their edits from the text itself, while
 * SuggestionFor passes on what the check stored. Since edits are plain offsets, the text, the line
 * index and the diagnostics handed in must all describe the same state of the document.
 */
#include "lsp/QuickFixes.h"

#include <algorithm>

#include "lsp/Features.h"
#include "lsp/Protocol.h"
#include "scanner/LanguageFacts.h"
#include "scanner/TokenStream.h"

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view LineText(std::string_view text, const TLineIndex& lines, std::uint32_t line) {
  return text.substr(lines.LineStart(line), lines.LineEnd(line) - lines.LineStart(line));
}

// On a line of blanks alone the search gives npos, and the min turns that into the whole line.
std::string_view Indentation(std::string_view line) {
  return line.substr(0, std::min(line.find_first_not_of(" \t"), line.size()));
}

// The kind of a line's first token, `debug` before it left out (and
// `constant`, when asked).
TTokenKind HeadOf(TTokenStream& stream, std::size_t lineStart, bool skipConstant) {
  // One stream is shared by the whole upward search, so each call must first move it to its own
  // line.
  stream.Seek(lineStart);
  for (;;) {
    const TTokenKind kind = stream.Next().Kind;
    if (kind != ttDebug && !(skipConstant && kind == ttConstant)) return kind;
  }
}

// The indentation of the block that `closing` closes, found upwards from
// the line before `line`, counting the blocks of the same kind closed in
// between.
std::string ClosingIndentation(std::string_view text, const TLineIndex& lines, std::uint32_t line, TTokenKind opener,
                               TTokenKind closing) {
  TTokenStream stream(text);
  int depth = 0;
  for (std::uint32_t l = line; l-- > 0;) {
    // `constant` is skipped only when looking for a function, so that `constant function` counts
    // as an opener.
    const TTokenKind head = HeadOf(stream, lines.LineStart(l), opener == ttFunction);
    // Going upwards, a closing word is met before its opener, so it raises the depth and the next
    // opener only lowers it again. With `loop`, `loop`, `endloop` above, the depth goes to 1, the
    // inner `loop` brings it back to 0, and the outer one is returned.
    if (head == closing) ++depth;
    if (head == opener && depth-- == 0) return std::string(Indentation(LineText(text, lines, l)));
    // A function's head ends the search for an inner block, which keeps it from taking the
    // indentation of a block in an earlier function.
    if (head == ttFunction && opener != ttFunction) break;
  }
  // Without a matching opener the closing word is put at the start of its line, unindented.
  return {};
}

TQuickFix CloseBlock(std::string_view text, const TLineIndex& lines, std::size_t at, TTokenKind closing) {
  // Each closing word FixFor tries needs its pair here; without one the opener stays ttNone and
  // the search has no block to look for.
  static constexpr std::pair<TTokenKind, TTokenKind> Openers[] = {
      {ttEndFunction, ttFunction}, {ttEndIf, ttIf}, {ttEndLoop, ttLoop}, {ttEndGlobals, ttGlobals}};
  TTokenKind opener = ttNone;
  for (auto [close, open] : Openers)
    if (close == closing) opener = open;
  std::uint32_t line = lines.LineOf(at);
  std::size_t start = lines.LineStart(line);
  // The search starts above the line it is given, so `line + 1` includes the line of `at`: a text
  // that ends right after an `if` line without a break still finds that `if`.
  std::string insert = ClosingIndentation(text, lines, line + 1, opener, closing) + std::string(KeywordText(closing)) + "\n";
  // Expected at the end of the text: put after its last line.
  if (at >= text.size()) {
    start = text.size();
    // The last line has no break of its own, so the one at the end of the insertion moves to its
    // front: "endif\n" becomes "\nendif".
    if (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') insert = "\n" + insert.substr(0, insert.size() - 1);
  }
  return {"Insert '" + std::string(KeywordText(closing)) + "'", {{start, start, insert}}};
}

// The directive a suppression comment token holds after "//": its text from
// "vorlane:" on, or empty for another comment.
std::string_view Directive(std::string_view comment) {
  // The token must be a `//` comment, since its first two bytes are dropped unchecked. The result
  // is a view into the caller's text, which SuppressionFor relies on to compute an offset.
  comment.remove_prefix(2);
  std::size_t start = comment.find_first_not_of(" \t");
  if (start == std::string_view::npos || comment.substr(start, 8) != "vorlane:") return {};
  return comment.substr(start);
}

}  // namespace

std::optional<TQuickFix> SuppressionFor(std::string_view text, const TLineIndex& lines,
                                        const TStoredDiagnostic& diagnostic) {
  // Failures (their kinds start with a capital) and the report of a useless
  // suppression are not hidden by another one.
  if (diagnostic.Code.empty() || !(diagnostic.Code[0] >= 'a' && diagnostic.Code[0] <= 'z') ||
      diagnostic.Code == "unused-suppression")
    return std::nullopt;
  std::uint32_t line = lines.LineOf(std::min(diagnostic.Start, text.size()));
  std::size_t lineStart = lines.LineStart(line), lineEnd = lines.LineEnd(line);
  std::string_view content = text.substr(lineStart, lineEnd - lineStart);
  // A blank line has no token to put a comment after.
  if (content.find_first_not_of(" \t") == std::string_view::npos) return std::nullopt;
  // The line's last token.
  TTokenStream stream(text, lineStart);
  TStreamToken last;
  // Stops at the first token that starts at or past the line's end, leaving in `last` the final
  // one that starts on the line.
  for (const TStreamToken* token = &stream.Next(); token->Kind != ttEnd && token->Start < lineEnd; token = &stream.Next())
    last = *token;
  std::string title = "Ignore '" + diagnostic.Code + "' on this line";
  std::string comment = "// vorlane: ignore[" + diagnostic.Code + "]";
  if (last.Kind == ttNone) return std::nullopt;
  // A string that runs on over the line: no comment can end this line.
  if (last.Start + last.Length > lineEnd) return std::nullopt;
  if (last.Kind != ttComment) return TQuickFix{title, {{lineEnd, lineEnd, "  " + comment}}};
  std::string_view directive = Directive(text.substr(last.Start, last.Length));
  std::size_t close = directive.rfind(']');
  if (directive.substr(0, 8) == "vorlane:" && close != std::string_view::npos &&
      directive.find("ignore[") != std::string_view::npos) {
    // The line's own suppression: the rule joins its list.
    std::size_t at = static_cast<std::size_t>(directive.data() - text.data()) + close;
    return TQuickFix{title, {{at, at, "," + diagnostic.Code}}};
  }
  // Another comment ends the line: the suppression goes on a line of its
  // own above, which hides the line after it.
  return TQuickFix{title, {{lineStart, lineStart, std::string(Indentation(content)) + comment + "\n"}}};
}

std::optional<TQuickFix> FixFor(std::string_view text, const TLineIndex& lines, const TStoredDiagnostic& diagnostic) {
  // Both ends are brought into the text, with the end never before the start, so the substr and
  // the edits below stay in range.
  std::size_t start = std::min(diagnostic.Start, text.size());
  std::size_t end = std::clamp(diagnostic.End, start, text.size());
  std::string_view written = text.substr(start, end - start);
  if (diagnostic.Code == "invalid-float" && written.size() >= 2 && written.back() == '.' &&
      AllDigits(written.substr(0, written.size() - 1)))
    return TQuickFix{"Write '" + std::string(written) + "0'", {{end, end, "0"}}};
  if (diagnostic.Code == "single-equals" && written == "=")
    return TQuickFix{"Compare with '=='", {{start, end, "=="}}};
  if (diagnostic.Code != "expected") return std::nullopt;
  const std::string& message = diagnostic.Message;
  // An "expected" diagnostic is told apart by its message alone, so this prefix and the ones built
  // below must match the checker's wording exactly; a changed wording makes the fix disappear
  // without an error.
  if (message.rfind("Expected 'call', but found '", 0) == 0 && message.find("(identifier)") != std::string::npos)
    return TQuickFix{"Insert 'call'", {{start, start, "call "}}};
  for (TTokenKind closing : {ttEndFunction, ttEndIf, ttEndLoop, ttEndGlobals}) {
    std::string expected = "Expected '" + std::string(KeywordText(closing)) + "', but found";
    if (message.rfind(expected, 0) == 0) return CloseBlock(text, lines, start, closing);
  }
  return std::nullopt;
}

std::optional<TQuickFix> SuggestionFor(const TStoredDiagnostic& diagnostic) {
  // An empty title stands for no suggestion, even if edits are stored.
  if (diagnostic.SuggestionTitle.empty()) return std::nullopt;
  TQuickFix fix{diagnostic.SuggestionTitle, {}};
  for (const TStoredEdit& edit : diagnostic.SuggestionEdits) fix.Edits.push_back({edit.Start, edit.End, edit.Text});
  return fix;
}

TJson CodeActionsJson(const TTargetView& view, std::size_t from, std::size_t to, TPositionEncoding encoding) {
  TJson actions = TJson::array();
  for (const TStoredDiagnostic& diagnostic : view.Document.Diagnostics) {
    // Both ends count as touching: for a diagnostic over [10, 14), a cursor at 14 still gets its
    // actions.
    if (diagnostic.End < from || diagnostic.Start > to) continue;
    TJson diagnosticJson = {{"range", RangeJson(view.Lines, diagnostic.Start, diagnostic.End, encoding)},
                            {"severity", diagnostic.Warning ? dsWarning : dsError},
                            {"source", "vorlane"},
                            {"code", diagnostic.Code},
                            {"message", diagnostic.Message}};
    auto add = [&](const std::optional<TQuickFix>& fix, bool preferred) {
      if (!fix) return;
      TJson edits = TJson::array();
      for (const TTextEdit& edit : fix->Edits)
        edits.push_back({{"range", RangeJson(view.Lines, edit.Start, edit.End, encoding)}, {"newText", edit.NewText}});
      actions.push_back({{"title", fix->Title},
                         {"kind", "quickfix"},
                         {"isPreferred", preferred},
                         {"diagnostics", {diagnosticJson}},
                         {"edit", {{"changes", {{view.Document.Uri, std::move(edits)}}}}}});
    };
    const std::optional<TQuickFix> repairs[] = {FixFor(view.Text, view.Lines, diagnostic), SuggestionFor(diagnostic)};
    // With both a fix and a suggestion neither is preferred, as nothing here ranks one above the
    // other. The suppression is left out of the count, so it doesn't cost a lone repair its
    // preference.
    const bool onlyOne = std::count_if(std::begin(repairs), std::end(repairs), [](const auto& fix) { return fix.has_value(); }) == 1;
    for (const std::optional<TQuickFix>& repair : repairs) add(repair, onlyOne);
    add(SuppressionFor(view.Text, view.Lines, diagnostic), false);
  }
  return actions;
}
