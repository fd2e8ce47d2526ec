// Shared helpers for the unit tests: a checker of the test's own, scanning a
// text in memory and reading back the tokens and the diagnostics it produced.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/Checker.h"
#include "documents/Documents.h"
#include "scanner/Scanner.h"

// A test with a checker of its own, its run begun (the built-in types
// declared): the test's body uses the checker's state and operations
// directly (CurrentToken, NextToken, ParseDocument, ...).
class TCheckerTest : public testing::Test, public TChecker {
 protected:
  TCheckerTest() { BeginCheckRun(); }
};

struct TScannedToken {
  TTokenKind Kind;
  std::string Text;
  std::uint32_t Line;
};

// Owns a text and its document while a test scans or parses it with a checker.
class TTestDocument {
 public:
  TTestDocument(TChecker& checker, std::string text);
  ~TTestDocument();
  TTestDocument(const TTestDocument&) = delete;
  TTestDocument& operator=(const TTestDocument&) = delete;

  TDocumentInfo* Document() const { return Document_; }

  // Scans every remaining token up to and including ttEnd.
  std::vector<TScannedToken> ScanAll();

  // The printed lines of the document's diagnostics, as "line: message".
  std::vector<std::string> Messages() const;

 private:
  TChecker& Checker_;
  std::string Text_;
  TDocumentInfo* Document_;
};
