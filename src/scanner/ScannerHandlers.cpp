// The character handlers: one routine per class of first byte. Each consumes
// one token (or something to skip), sets its kind and end, keeps the line
// count and records the scanner's own diagnostics.
#include <cstring>

#include "check/Checker.h"
#include "documents/Documents.h"
#include "documents/Rules.h"
#include "documents/Suppressions.h"
#include "scanner/ByteRuns.h"
#include "scanner/LevelHandlers.h"
#include "scanner/Scanner.h"

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }
inline bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

inline void TChecker::SkipDigits() {
  while (IsDigit(*Cursor)) ++Cursor;
}

// Ends the current token at the cursor with the given kind.
inline void TChecker::Finish(TTokenKind kind) {
  CurrentToken.Kind = kind;
  CurrentToken.End = Cursor;
}

inline void TChecker::Single(TTokenKind kind) {
  ++Cursor;
  Finish(kind);
}

// One character, or two when "=" follows.
inline void TChecker::WithEquals(TTokenKind alone, TTokenKind withEquals) {
  ++Cursor;
  if (*Cursor == '=') {
    ++Cursor;
    Finish(withEquals);
  } else {
    Finish(alone);
  }
}

inline void TChecker::Report(TErrorKind kind) {
  if (!Streaming) AddError(NewError(kind));
}

// After the point of a number: digits make a real, none make a faulty one,
// except after digits in the game profile, where "1." is the real 1.0.
void TChecker::FinishFloat(bool digitsBefore) {
  if (IsDigit(*Cursor)) {
    SkipDigits();
    Finish(ttFloat);
  } else {
    Finish(ttFloat);
    if (!(digitsBefore && GameProfile) && !Streaming) {
      TParseError* error = NewError(ekInvalidFloat);
      error->StrictOnly = digitsBefore;
      AddError(error);
    }
  }
}

// After "$", "0x" or "0X": the hex digits.
void TChecker::FinishHex() {
  bool any = IsHexDigit(*Cursor);
  while (IsHexDigit(*Cursor)) ++Cursor;
  Finish(ttHexNumber);
  if (!any) Report(ekInvalidHex);
}

// Steps over one line break (CR, LF or CR LF) inside the current token and
// counts it.
inline void TChecker::StepOverLineBreak() {
  if (*Cursor == '\r' && Cursor[1] == '\n') ++Cursor;
  ++Cursor;
  ++CurrentToken.Line;
  CurrentToken.LineStart = Cursor;
}

void TChecker::HandleEndOfText() { Finish(ttEnd); }

void TChecker::HandleNewLine() {
  Finish(ttNewLine);
  CurrentToken.Start = CurrentToken.LineStart;
  StepOverLineBreak();
}

void TChecker::HandleWhitespace() {
  do ++Cursor; while (IsWhitespace(*Cursor));
  CurrentToken.Kind = ttNone;
}

template <class TRuns>
[[gnu::always_inline]] inline void TChecker::HandleSlash() {
  ++Cursor;
  if (*Cursor != '/') {
    Finish(ttDivide);
    return;
  }
  Cursor = TRuns::LineEnd(Cursor + 1, RunLimit);
  if (Streaming) [[unlikely]]
    return Finish(ttComment);
  CurrentToken.Kind = ttNone;
  // "// vorlane: ..." is a suppression comment.
  const char* body = CurrentToken.Start + 2;
  while (body < Cursor && (*body == ' ' || *body == '\t')) ++body;
  if (Cursor - body >= 8 && std::memcmp(body, "vorlane:", 8) == 0) NoteSuppressionComment(CurrentToken.Start, Cursor);
}

void TChecker::HandleComma() { Single(ttComma); }
void TChecker::HandleOpenParen() { Single(ttOpenParen); }
void TChecker::HandleCloseParen() { Single(ttCloseParen); }
void TChecker::HandleOpenBracket() { Single(ttOpenBracket); }
void TChecker::HandleCloseBracket() { Single(ttCloseBracket); }
void TChecker::HandlePlus() { Single(ttAdd); }
void TChecker::HandleMinus() { Single(ttSubtract); }
void TChecker::HandleStar() { Single(ttMultiply); }

void TChecker::HandleEquals() { WithEquals(ttAssign, ttEqual); }
void TChecker::HandleLess() { WithEquals(ttLess, ttLessEqual); }
void TChecker::HandleGreater() { WithEquals(ttGreater, ttGreaterEqual); }

void TChecker::HandleExclamation() {
  if (Cursor[1] == '=') {
    Cursor += 2;
    Finish(ttNotEqual);
    return;
  }
  // A lone "!" starts a run of invalid bytes.
  ++Cursor;
  HandleInvalid();
}

void TChecker::HandlePoint() {
  ++Cursor;
  FinishFloat(false);
}

void TChecker::HandleDigit() {
  SkipDigits();
  if (*Cursor == '.') {
    ++Cursor;
    FinishFloat(true);
  } else {
    Finish(ttNumber);
  }
}

void TChecker::HandleZero() {
  ++Cursor;
  char c = *Cursor;
  if (c == '.') {
    ++Cursor;
    FinishFloat(true);
  } else if (IsDigit(c)) {
    while (IsOctalDigit(*Cursor)) ++Cursor;
    bool bad = *Cursor == '8' || *Cursor == '9';
    if (bad) SkipDigits();
    Finish(ttOctalNumber);
    if (bad) Report(ekInvalidOctal);
  } else if (c == 'x' || c == 'X') {
    ++Cursor;
    FinishHex();
  } else {
    Finish(ttNumber);
  }
}

void TChecker::HandleDollar() {
  ++Cursor;
  FinishHex();
}

void TChecker::HandleRawId() {
  ++Cursor;
  std::uint32_t count = 0;
  for (;;) {
    char c = *Cursor;
    if (c == '\0' || c == '\n' || c == '\r' || c == '\'') break;
    if (count > 4 && IsWhitespace(c)) {
      Finish(ttRawId);
      Report(ekRawIdNotTerminated);
      return;
    }
    ++count;
    ++Cursor;
  }
  if (*Cursor == '\'') {
    ++Cursor;
    Finish(ttRawId);
    if (count != 1 && count != 4 && !Streaming) {
      auto* error = NewError(ekRawIdSize);
      error->SubjectCount = count;
      AddError(error);
    }
    return;
  }
  Finish(ttRawId);
  Report(ekRawIdNotTerminated);
}

template <class TRuns>
[[gnu::always_inline]] inline void TChecker::HandleString() {
  ++Cursor;
  const std::uint32_t startLine = CurrentToken.Line;
  const char* const startLineStart = CurrentToken.LineStart;
  CurrentToken.Kind = ttString;
  for (;;) {
    // Up to the next byte that is not plain (the end, a line break, the
    // closing quote, an escape).
    Cursor = TRuns::StringStop(Cursor, RunLimit);
    switch (*Cursor) {
      case '\0':
        CurrentToken.End = Cursor;
        CurrentToken.Line = startLine;
        CurrentToken.LineStart = startLineStart;
        Report(ekStringNotTerminated);
        return;
      case '"':
        ++Cursor;
        CurrentToken.End = Cursor;
        return;
      case '\n':
      case '\r':
        StepOverLineBreak();
        break;
      case '\\': {
        char escape = Cursor[1];
        switch (escape) {
          case '\\': case 'b': case 'f': case 'n': case 'r': case 't':
            Cursor += 2;
            break;
          case '\0':
            ++Cursor;
            break;
          case '"':
            // The game reads \" as a double quote inside the string.
            if (GameProfile) {
              Cursor += 2;
              break;
            }
            [[fallthrough]];
          default: {
            if (!Streaming) {
              // The diagnostic covers the backslash and the escape character.
              const char* start = CurrentToken.Start;
              CurrentToken.Start = Cursor;
              CurrentToken.End = Cursor + 2;
              auto* error = NewError(ekInvalidEscape);
              error->Param1 = static_cast<std::uint8_t>(escape);
              error->StrictOnly = escape == '"';
              AddError(error);
              CurrentToken.Start = start;
            }
            ++Cursor;
            if (escape == '\n' || escape == '\r')
              StepOverLineBreak();
            else
              ++Cursor;
          }
        }
        break;
      }
    }
  }
}

VORLANE_LEVEL_HANDLERS(Slash, HandleSlash)
VORLANE_LEVEL_HANDLERS(String, HandleString)

void TChecker::HandleInvalid() {
  while (CharHandlerTables[slScalar][static_cast<unsigned char>(*Cursor)] == InvalidHandler) ++Cursor;
  if (Streaming) return Finish(ttInvalid);
  Finish(ttNone);
  auto* error = NewError(ekInvalidCharacter);
  error->Text = TokenText(CurrentToken);
  AddError(error);
}
