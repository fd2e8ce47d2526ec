/*
 * Turns a parse error into a record, leaving its UTF-16 columns at 0.
 */
#include "report/RecordedDiagnostic.h"

TRecordedDiagnostic RecordDiagnostic(const TParseError& error, const char* text, const TLanguage& language) {
  TRecordedDiagnostic recorded;
  recorded.Kind = error.Kind;
  recorded.Severity = error.Severity;
  recorded.Message = ErrorMessage(error, language);
  // Lines count from 0 here: 0 becomes 1.
  recorded.TextLine = std::uint64_t{error.Line} + 1;
  recorded.Range = DiagnosticRange(error, text);
  FixOf(error, recorded.Fix, language);
  return recorded;
}
