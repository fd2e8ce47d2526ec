// Tiny helpers shared by the parse routines: token tests and the common
// ways of recording a diagnostic.
#pragma once

#include <cstdint>

#include "documents/Documents.h"
#include "scanner/Scanner.h"

namespace parse {

inline bool Is(TTokenKind kind) { return CurrentToken.Kind == kind; }

// Sets of token kinds as bit masks (every kind is below 64).
constexpr std::uint64_t Bit(TTokenKind kind) { return std::uint64_t{1} << kind; }
inline bool InSet(std::uint64_t set, TTokenKind kind) { return (set >> kind) & 1; }

// Consumes the token if it is there, else reports it missing and consumes nothing.
inline void Expect(TTokenKind kind) { ExpectToken(kind, true, false); }

// Consumes the token if it is there; answers whether it was.
inline bool Accept(TTokenKind kind) {
  if (!Is(kind)) return false;
  NextToken();
  return true;
}

// Records a diagnostic about a symbol at a token (usually a saved copy).
inline void ReportAt(TErrorKind kind, const TToken& token, const TSymbol* subject = nullptr) {
  TParseError* error = NewErrorAtToken(kind, token);
  error->Subject = subject;
  AddError(error);
}

// Records a diagnostic about one or two symbols or types at a span.
inline void ReportAtSpan(TErrorKind kind, const TSourceSpan& span, const TSymbol* subject,
                         const TSymbol* extra = nullptr) {
  TParseError* error = NewErrorAtPosition(kind, span);
  error->Subject = subject;
  error->Extra = extra;
  AddError(error);
}

}  // namespace parse
