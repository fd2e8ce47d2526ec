#include "documents/Fixes.h"

#include "documents/Documents.h"
#include "documents/Language.h"
#include "types/Scopes.h"
#include "types/Suggestions.h"

bool FixOf(const TParseError& error, const TTextRange& range, TDiagnosticFix& fix, const TLanguage& language) {
  if (error.Kind == ekUndeclaredIdentifier && error.Extra && error.Extra->Name) {
    const std::string name(error.Extra->Name, error.Extra->NameLength);
    fix.Hint = FillText(language, txDidYouMean, {{"name", name}});
    fix.Edits = {{range, name}};
    return true;
  }
  if ((error.Kind == ekTypeMismatch || error.Kind == ekReturnInLoop) && error.Conversion > 0 &&
      error.Conversion < ConversionNativeCount) {
    const std::string native(ConversionNatives[error.Conversion].Name);
    fix.Hint = FillText(language, txConvertWith, {{"native", native}});
    TTextRange start = range, end = range;
    start.End = range.Start;
    start.EndOffset = range.StartOffset;
    start.EndLineOffset = range.StartLineOffset;
    end.Start = range.End;
    end.StartOffset = range.EndOffset;
    end.StartLineOffset = range.EndLineOffset;
    fix.Edits = {{start, native + "("}, {end, ")"}};
    return true;
  }
  return false;
}
