/*
 * Holds the scanner's global state, fills the table that picks a handler by a token's first byte,
 * and starts the scan of a document. InitCharHandlers has to run before OpenDocument, because
 * NextToken calls through the table. OpenDocument points the one shared cursor and current token
 * at the new text, so opening another document replaces the scan in progress.
 */
#include "scanner/Scanner.h"

#include <cstring>

#include "documents/Documents.h"
#include "scanner/ScannerHandlers.h"
#include "scanner/ScannerKeywordsJumpTable.h"

TToken CurrentToken{};
const char* Cursor = nullptr;
TDocumentInfo* CurrentDocument = nullptr;
TCharHandler CharHandlers[256];

void InitCharHandlers() {
  // Entries not overwritten below keep this default, such as '#', ';' and the bytes from 127 up.
  // HandleInvalid compares entries with it to find where a run ends.
  for (auto& handler : CharHandlers) handler = HandleInvalid;
  auto set = [](int from, int to, TCharHandler handler) {
    for (int c = from; c <= to; ++c) CharHandlers[c] = handler;
  };
  auto on = [](char c, TCharHandler handler) { CharHandlers[static_cast<unsigned char>(c)] = handler; };
  CharHandlers[0] = HandleEndOfText;
  set(1, 9, HandleWhitespace);
  set(11, 12, HandleWhitespace);
  set(14, 32, HandleWhitespace);
  on('\n', HandleLineFeed);
  on('\r', HandleCarriageReturn);
  on('!', HandleExclamation);
  on('"', HandleString);
  on('$', HandleDollar);
  on('\'', HandleRawId);
  on('(', HandleOpenParen);
  on(')', HandleCloseParen);
  on('*', HandleStar);
  on('+', HandlePlus);
  on(',', HandleComma);
  on('-', HandleMinus);
  on('.', HandlePoint);
  on('/', HandleSlash);
  on('0', HandleZero);
  set('1', '9', HandleDigit);
  on('<', HandleLess);
  on('=', HandleEquals);
  on('>', HandleGreater);
  set('A', 'Z', HandleIdentifier);
  on('_', HandleIdentifier);
  set('a', 'z', HandleIdentifier);
  on('[', HandleOpenBracket);
  on(']', HandleCloseBracket);
}

TDocumentInfo* OpenDocument(const char* text) {
  auto* document = NewDocument(text);
  CurrentDocument = document;
  Cursor = text;
  CurrentToken.Kind = ttNone;
  CurrentToken.Document = document;
  CurrentToken.Line = 0;
  CurrentToken.LineStart = text;
  try {
    NextToken();
  } catch (...) {
    // Out of memory on the first token: the caller never sees the document.
    CurrentDocument = CurrentToken.Document = nullptr;
    // Both global pointers are cleared before this, so neither is left on the freed document.
    FreeDocument(document);
    throw;
  }
  return document;
}

char* TokenText(const TToken& token) {
  return token.Document->Pool.Copy({token.Start, TokenLength(token)});
}
