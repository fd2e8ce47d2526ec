// A diagnostic kept instead of written: its rule, severity, message and
// place, in the units every format gives, and what it suggests, so that the
// reports of one file checked for several targets can be merged
// (report/MergedReport.h) by the command line and the language server alike.
#pragma once

#include <cstdint>
#include <string>

#include "documents/Documents.h"
#include "documents/Fixes.h"
#include "documents/Language.h"
#include "documents/Positions.h"

struct TRecordedDiagnostic {
  TErrorKind Kind = ekUnknown;
  TSeverity Severity = TSeverity::Error;
  std::string Message;
  std::uint64_t TextLine = 0;  // the line the text format names (a string's last line)
  TTextRange Range;
  // 1-based columns in UTF-16 code units (sarif), when recorded with them.
  std::uint64_t Utf16Start = 0, Utf16End = 0;
  TDiagnosticFix Fix;  // what it suggests (no hint: nothing)
};

// A diagnostic recorded from the document whose text starts at `text`,
// its message in the language (without its UTF-16 columns).
TRecordedDiagnostic RecordDiagnostic(const TParseError& error, const char* text, const TLanguage& language);
