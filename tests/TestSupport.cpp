/*
 * Opens a text as a checker's document and reads back its tokens and messages. The destructor
 * frees the document through the checker, which must therefore outlive it. Messages come from the
 * document's error list, so scan or parse first.
 */
#include "TestSupport.h"

TTestDocument::TTestDocument(TChecker& checker, std::string text) : Checker_(checker), Text_(std::move(text)) {
  Document_ = Checker_.OpenDocument(Text_.c_str());
}

TTestDocument::~TTestDocument() { Checker_.FreeDocument(Document_); }

std::vector<TScannedToken> TTestDocument::ScanAll() {
  std::vector<TScannedToken> tokens;
  const TToken& token = Checker_.CurrentToken;
  for (;;) {
    tokens.push_back({token.Kind, std::string(token.Start, token.End), token.Line});
    if (token.Kind == ttEnd) break;
    Checker_.NextToken();
  }
  return tokens;
}

std::vector<std::string> TTestDocument::Messages() const {
  std::vector<std::string> lines;
  for (const TParseError* error = Document_->FirstError; error; error = error->Next)
    lines.push_back(std::to_string(error->Line + 1) + ": " + ErrorMessage(*error));
  return lines;
}
