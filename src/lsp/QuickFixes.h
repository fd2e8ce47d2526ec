// Quick fixes: code actions for the diagnostics whose repair is certain.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/TargetView.h"

using TJson = nlohmann::json;

// One text edit: text[Start, End) becomes NewText.
struct TTextEdit {
  std::size_t Start = 0;
  std::size_t End = 0;
  std::string NewText;
};

// A fix: its edits, applied together, in the order of the text.
struct TQuickFix {
  std::string Title;
  std::vector<TTextEdit> Edits;
};

// The certain fix of a diagnostic of the text, if it has one: a real
// written `1.` becomes `1.0`, a single `=` comparing becomes `==`, a call
// statement without `call` gets it, a block without its closing word gets
// it on the line where the checker expected it.
std::optional<TQuickFix> FixFor(std::string_view text, const TLineIndex& lines, const TStoredDiagnostic& diagnostic);

// The fix the check suggested for the diagnostic, if any: an undeclared
// name changed to the nearest declared one, a value wrapped in the
// conversion native that mends a type mismatch.
std::optional<TQuickFix> SuggestionFor(const TStoredDiagnostic& diagnostic);

// A suppression comment for the diagnostic's rule on its line: appended as
// "// vorlane: ignore[RULE]", or the rule added to the line's own
// suppression comment, or (when another comment ends the line) on a line of
// its own above it. None for a failure, or where no comment can go.
std::optional<TQuickFix> SuppressionFor(std::string_view text, const TLineIndex& lines,
                                        const TStoredDiagnostic& diagnostic);

// The code actions for the document's diagnostics that touch text[from,
// to]: a diagnostic's repair is preferred when it is its only one (each
// can be applied at once, by a key), its suppression comment never is.
TJson CodeActionsJson(const TTargetView& view, std::size_t from, std::size_t to, TPositionEncoding encoding);
