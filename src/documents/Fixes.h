// What a diagnostic suggests, as the reports give it: a hint in words and
// the edits that carry it out. An undeclared name found near a declared one
// suggests that name ("did you mean 'BJDebugMsg'?", the name replaced); a
// type mismatch that a conversion native mends suggests the native ("convert
// it with I2S(...)", the value wrapped in it). The suggestions themselves are
// found by the check (types/Suggestions.h); this only puts them in words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "documents/Positions.h"

struct TParseError;
class TLanguage;

struct TFixEdit {
  TTextRange Range;          // what is replaced (empty: an insertion at its start)
  std::string Replacement;
};

struct TDiagnosticFix {
  std::string Hint;              // one line, without a period at the end
  std::vector<TFixEdit> Edits;   // applied together, in the order of the text
};

// The diagnostic's fix, when it has one, its hint in the language given;
// `range` is its DiagnosticRange.
bool FixOf(const TParseError& error, const TTextRange& range, TDiagnosticFix& fix, const TLanguage& language);
