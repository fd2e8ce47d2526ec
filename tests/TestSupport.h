// Shared helpers for the unit tests: scanning a text in memory and reading
// back the tokens and the diagnostics it produced.
#pragma once

#include <string>
#include <vector>

#include "documents/Documents.h"
#include "scanner/Scanner.h"

// Sets up the scanner tables and the symbol tables with the built-in types,
// as the driver does at start-up. Safe to call before every test.
void ResetChecker();

struct TScannedToken {
  TTokenKind Kind;
  std::string Text;
  std::uint32_t Line;
};

// Owns a text and its document while a test scans or parses it.
class TTestDocument {
 public:
  explicit TTestDocument(std::string text);
  ~TTestDocument();
  TTestDocument(const TTestDocument&) = delete;
  TTestDocument& operator=(const TTestDocument&) = delete;

  TDocumentInfo* Document() const { return Document_; }

  // Scans every remaining token up to and including ttEnd.
  std::vector<TScannedToken> ScanAll();

  // The printed lines of the document's diagnostics, as "line: message".
  std::vector<std::string> Messages() const;

 private:
  std::string Text_;
  TDocumentInfo* Document_;
};
