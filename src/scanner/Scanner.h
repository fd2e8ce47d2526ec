// The scanner core: the token record, the scanner's state (part of the
// checker, check/Checker.h, with the character handlers and NextToken) and
// the small token helpers that need no state.
//
// Tokens copy nothing: a token is a pair of pointers into the document's
// zero-terminated text, which must stay in place while tokens, spans or
// diagnostics of it are in use.
#pragma once

#include <cstdint>
#include <cstring>

#include "scanner/ByteRuns.h"
#include "scanner/LanguageFacts.h"
#include "scanner/NameHash.h"
#include "scanner/Tokens.h"

class TChecker;
struct TDocumentInfo;
struct TName;

// A character handler (check/Checker.h): scans the token its byte starts.
using TCharHandler = void (*)(TChecker&);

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

// The scanner's state in a checker: the token being scanned into (the only
// one) and where the scan has got to.
struct TScannerState {
  TToken CurrentToken{};
  const char* Cursor = nullptr;
  TDocumentInfo* CurrentDocument = nullptr;
  // Set while the scanner serves a token stream (scanner/TokenStream.h):
  // comments and runs of invalid bytes become tokens (ttComment, ttInvalid),
  // and no diagnostic and no suppression comment is recorded. Read only
  // where a comment ends and on the paths of faulty tokens, so a check pays
  // nothing for it.
  bool Streaming = false;
  // The handler table of the scan level in use (scanner/ByteRuns.h), and
  // the first address from which a block read would pass the end of the
  // document's buffer (ScanBlockLimit).
  const TCharHandler* Handlers = nullptr;
  const char* RunLimit = nullptr;
};

// Whitespace bytes: 1 to 9, 11, 12 and 14 to 32.
struct TWhitespaceTable {
  bool Table[256];
  constexpr TWhitespaceTable() : Table() {
    for (int c = 1; c <= 32; ++c) Table[c] = c != '\n' && c != '\r';
  }
};
inline constexpr TWhitespaceTable WhitespaceBytes;

inline bool IsWhitespace(char c) { return WhitespaceBytes.Table[static_cast<unsigned char>(c)]; }

// The span of a token; a newline token stands for the empty place at the end
// of the line it ends.
inline TSourceSpan SpanOfToken(const TToken& token) {
  if (token.Kind == ttNewLine) return {token.End, token.End, token.Document, token.Line - 1, token.Start};
  return {token.End, token.Start, token.Document, token.Line, token.LineStart};
}

// A zero-terminated copy of the token's characters, kept in its document's
// pool (for the diagnostic that quotes it) and released with the document.
char* TokenText(const TToken& token);

inline std::uint32_t TokenLength(const TToken& token) {
  return static_cast<std::uint32_t>(token.End - token.Start);
}
