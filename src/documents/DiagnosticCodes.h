// A short, stable code for every kind of diagnostic (for example
// "type-mismatch"), and a one-line description of what the kind means, for
// the output formats that name rules. Codes never change once released:
// scripts and editors filter on them.
#pragma once

#include <string_view>

#include "documents/Documents.h"

struct TDiagnosticKindInfo {
  std::string_view Code;
  std::string_view Description;
  bool Raised;  // whether any check reports this kind
};

// The entry of a kind; an unknown kind answers the entry of ekUnknown.
const TDiagnosticKindInfo& DiagnosticKindInfo(TErrorKind kind);
inline std::string_view DiagnosticCode(TErrorKind kind) { return DiagnosticKindInfo(kind).Code; }

// The number of kinds (values 0 to DiagnosticKindCount - 1).
inline constexpr int DiagnosticKindCount = ekCallWithoutParens + 1;
