// What a diagnostic suggests, as the reports give it: a hint in words and
// the edits that carry it out. An undeclared name found near a declared one
// suggests that name ("did you mean 'BJDebugMsg'?", the name replaced); a
// type mismatch that a conversion native mends suggests the native ("convert
// it with I2S(...)", the value wrapped in it). The suggestions themselves are
// found by the check (types/Suggestions.h); this only puts them in words.
// An edit always replaces the diagnostic's own range or inserts at one of
// its ends, so that every format gives its place in the units it gives the
// diagnostic's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "documents/Positions.h"

struct TParseError;
class TLanguage;

// What of the diagnostic's range an edit replaces.
enum class TEditPlace : std::uint8_t { Whole, Start, End };

struct TFixEdit {
  TEditPlace Place = TEditPlace::Whole;
  std::string Replacement;
};

struct TDiagnosticFix {
  std::string Hint;              // one line; empty: no fix
  std::vector<TFixEdit> Edits;   // applied together, in the order of the text
};

// The diagnostic's fix, when it has one, its hint in the language given.
bool FixOf(const TParseError& error, TDiagnosticFix& fix, const TLanguage& language);

// The range an edit replaces: the diagnostic's, or the empty range at its
// start or its end.
TTextRange EditRange(const TTextRange& diagnostic, TEditPlace place);
