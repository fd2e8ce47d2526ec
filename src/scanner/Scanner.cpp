/*
 * Turns the first byte of a token into the function that reads it. A 256-entry table is built at
 * compile time for each scan level, and choosing a level points the checker's Handlers at one of
 * them. Opening a document then sets the cursor, the run limit and the current token before it
 * reads the first token, so a level should be in place by then.
 */
#include "scanner/Scanner.h"

#include <cstring>

#include "check/Checker.h"
#include "documents/Documents.h"
#include "scanner/LevelHandlers.h"

namespace {

// Calls a handler of the checker: the table holds plain functions, each
// calling its member directly.
template <void (TChecker::*Handler)()>
void Call(TChecker& checker) {
  (checker.*Handler)();
}

// The handler table of one scan level: the same but for the handlers of
// the tokens whose bytes are long runs.
constexpr std::array<TChecker::TCharHandler, 256> BuildCharHandlers(TChecker::TCharHandler slash,
                                                                   TChecker::TCharHandler string) {
  std::array<TChecker::TCharHandler, 256> table{};
  // This fill has to come first, since the lines below overwrite it. Bytes they leave out, such as
  // '#' and 127 to 255, keep this handler, so a lookup by any byte value finds a function to call.
  for (auto& handler : table) handler = Call<&TChecker::HandleInvalid>;
  auto set = [&](int from, int to, TChecker::TCharHandler handler) {
    for (int c = from; c <= to; ++c) table[c] = handler;
  };
  auto on = [&](char c, TChecker::TCharHandler handler) { table[static_cast<unsigned char>(c)] = handler; };
  table[0] = Call<&TChecker::HandleEndOfText>;
  set(1, 9, Call<&TChecker::HandleWhitespace>);
  set(11, 12, Call<&TChecker::HandleWhitespace>);
  set(14, 32, Call<&TChecker::HandleWhitespace>);
  // The whitespace ranges above skip 10 and 13 so that line ends get their own handler.
  on('\n', Call<&TChecker::HandleNewLine>);
  on('\r', Call<&TChecker::HandleNewLine>);
  on('!', Call<&TChecker::HandleExclamation>);
  on('"', string);
  on('$', Call<&TChecker::HandleDollar>);
  on('\'', Call<&TChecker::HandleRawId>);
  on('(', Call<&TChecker::HandleOpenParen>);
  on(')', Call<&TChecker::HandleCloseParen>);
  on('*', Call<&TChecker::HandleStar>);
  on('+', Call<&TChecker::HandlePlus>);
  on(',', Call<&TChecker::HandleComma>);
  on('-', Call<&TChecker::HandleMinus>);
  on('.', Call<&TChecker::HandlePoint>);
  on('/', slash);
  on('0', Call<&TChecker::HandleZero>);
  set('1', '9', Call<&TChecker::HandleDigit>);
  on('<', Call<&TChecker::HandleLess>);
  on('=', Call<&TChecker::HandleEquals>);
  on('>', Call<&TChecker::HandleGreater>);
  set('A', 'Z', Call<&TChecker::HandleIdentifier>);
  on('_', Call<&TChecker::HandleIdentifier>);
  set('a', 'z', Call<&TChecker::HandleIdentifier>);
  on('[', Call<&TChecker::HandleOpenBracket>);
  on(']', Call<&TChecker::HandleCloseBracket>);
  return table;
}

}  // namespace

// SetScanLevel indexes these rows by level, so their order must match the values of TScanLevel.
constinit const std::array<TChecker::TCharHandler, 256> TChecker::CharHandlerTables[ScanLevelCount] = {
    BuildCharHandlers(SlashScalar, StringScalar),
    BuildCharHandlers(SlashSse2, StringSse2),
    BuildCharHandlers(SlashAvx2, StringAvx2),
};
constinit const TChecker::TCharHandler TChecker::InvalidHandler = Call<&TChecker::HandleInvalid>;

// The level is not checked here: it must be below ScanLevelCount and one whose instructions the
// processor can run.
void TChecker::SetScanLevel(TScanLevel level) {
  ScanLevel_ = level;
  Handlers = CharHandlerTables[level].data();
}

// The end passed on lies just past the terminating zero: for "ab" it is text + 3.
TDocumentInfo* TChecker::OpenDocument(const char* text) { return OpenDocument(text, text + std::strlen(text) + 1); }

TDocumentInfo* TChecker::OpenDocument(const char* text, const char* readableEnd) {
  auto* document = NewDocument(text);
  CurrentDocument = document;
  Cursor = text;
  RunLimit = ScanBlockLimit(text, readableEnd);
  CurrentToken.Kind = ttNone;
  CurrentToken.Document = document;
  CurrentToken.Line = 0;
  CurrentToken.LineStart = text;
  try {
    NextToken();
  } catch (...) {
    // Out of memory on the first token: the caller never sees the document.
    CurrentDocument = CurrentToken.Document = nullptr;
    // Both pointers are cleared before this, so neither is left on a freed document.
    FreeDocument(document);
    throw;
  }
  return document;
}

// The copy is taken from the pool of the token's document, so that pointer must be set; a failed
// OpenDocument leaves it null in CurrentToken.
char* TokenText(const TToken& token) {
  return token.Document->Pool.Copy({token.Start, TokenLength(token)});
}
