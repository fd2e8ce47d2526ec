/*
 * Turns what the check stored in a diagnostic into a hint and its edits, and works out the range
 * that an edit covers.
 */
#include "documents/Fixes.h"

#include "documents/Documents.h"
#include "documents/Language.h"
#include "types/Scopes.h"
#include "types/Suggestions.h"

bool FixOf(const TParseError& error, TDiagnosticFix& fix, const TLanguage& language) {
  if (error.Kind == ekUndeclaredIdentifier && error.Extra && error.Extra->Name) {
    const std::string name(error.Extra->Name, error.Extra->NameLength);
    fix.Hint = FillText(language, txDidYouMean, {{"name", name}});
    fix.Edits = {{TEditPlace::Whole, name}};
    return true;
  }
  // Zero means no conversion, and the upper bound keeps the index inside the table.
  if ((error.Kind == ekTypeMismatch || error.Kind == ekReturnInLoop) && error.Conversion > 0 &&
      error.Conversion < ConversionNativeCount) {
    const std::string native(ConversionNatives[error.Conversion].Name);
    fix.Hint = FillText(language, txConvertWith, {{"native", native}});
    // Two insertions leave the value itself untouched: x becomes I2S(x) for the native I2S.
    fix.Edits = {{TEditPlace::Start, native + "("}, {TEditPlace::End, ")"}};
    return true;
  }
  return false;
}

// Offset and line offset move together with the position, so the three stay in step for an empty
// range.
TTextRange EditRange(const TTextRange& diagnostic, TEditPlace place) {
  TTextRange range = diagnostic;
  if (place == TEditPlace::Start) {
    range.End = range.Start;
    range.EndOffset = range.StartOffset;
    range.EndLineOffset = range.StartLineOffset;
  } else if (place == TEditPlace::End) {
    range.Start = range.End;
    range.StartOffset = range.EndOffset;
    range.StartLineOffset = range.EndLineOffset;
  }
  return range;
}
