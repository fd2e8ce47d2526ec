// The scanner core: the token record, the scanner's global state, the
// character handler table and the small token operations the parser uses.
//
// Tokens copy nothing: a token is a pair of pointers into the document's
// zero-terminated text, which must stay in place while tokens, spans or
// diagnostics of it are in use.
#pragma once

#include <cstdint>
#include <cstring>

#include "scanner/NameHash.h"
#include "scanner/Tokens.h"

struct TDocumentInfo;
struct TName;

struct TToken {
  TTokenKind Kind;
  std::uint8_t Hash;         // 8-bit byte sum of the last identifier or keyword
  const char* End;           // one past the token's last character
  const char* Start;         // the token's first character
  TDocumentInfo* Document;
  std::uint32_t Line;        // zero-based line the scanner is on
  const char* LineStart;     // first character of that line
  bool ErrorLatch;           // a diagnostic was already recorded for this token
  TName* Name;               // name-table entry of the last identifier or keyword
};

// A stretch of source text that a diagnostic can be placed on.
struct TSourceSpan {
  const char* End;
  const char* Start;
  TDocumentInfo* Document;
  std::uint32_t Line;
  const char* LineStart;
};

using TCharHandler = void (*)();

extern TToken CurrentToken;
extern const char* Cursor;
extern TDocumentInfo* CurrentDocument;
extern TCharHandler CharHandlers[256];

// Fills CharHandlers; called once before any document is opened.
void InitCharHandlers();

// Opens a document on a zero-terminated text and scans its first token.
TDocumentInfo* OpenDocument(const char* text);

// Whitespace bytes: 1 to 9, 11, 12 and 14 to 32.
struct TWhitespaceTable {
  bool Table[256];
  constexpr TWhitespaceTable() : Table() {
    for (int c = 1; c <= 32; ++c) Table[c] = c != '\n' && c != '\r';
  }
};
inline constexpr TWhitespaceTable WhitespaceBytes;

inline bool IsWhitespace(char c) { return WhitespaceBytes.Table[static_cast<unsigned char>(c)]; }

// Scans the next token into CurrentToken. Handlers that produce no token
// (comments, runs of invalid bytes) leave Kind as ttNone and the loop goes
// on, so long runs of them never deepen the call stack. Whitespace, the most
// common of them, is stepped over right here, exactly as HandleWhitespace
// would, without a call.
inline void NextToken() {
  do {
    while (IsWhitespace(*Cursor)) ++Cursor;
    CurrentToken.Start = Cursor;
    CurrentToken.ErrorLatch = false;
    CharHandlers[static_cast<unsigned char>(*Cursor)]();
  } while (CurrentToken.Kind == ttNone);
}

// Records ekExpected at the current token (see the documents module).
void ReportExpected(TTokenKind expected, bool advance);

// Checks that the current token has the given kind; reports ekExpected if not.
inline bool ExpectToken(TTokenKind kind, bool advanceOnMatch, bool skipOnMismatch) {
  if (CurrentToken.Kind != kind) {
    ReportExpected(kind, skipOnMismatch);
    return false;
  }
  if (advanceOnMatch) NextToken();
  return true;
}

// Takes the current token into the span and moves on.
inline void ExtendSpan(TSourceSpan& span) {
  span.End = CurrentToken.End;
  NextToken();
}

// The span of a token; a newline token stands for the empty place at the end
// of the line it ends.
inline TSourceSpan SpanOfToken(const TToken& token) {
  if (token.Kind == ttNewLine) return {token.End, token.End, token.Document, token.Line - 1, token.Start};
  return {token.End, token.Start, token.Document, token.Line, token.LineStart};
}
inline TSourceSpan CurrentSpan() { return SpanOfToken(CurrentToken); }

// A zero-terminated copy of the token's characters, kept in its document's
// pool (for the diagnostic that quotes it) and released with the document.
char* TokenText(const TToken& token);

inline std::uint32_t TokenLength(const TToken& token) {
  return static_cast<std::uint32_t>(token.End - token.Start);
}
