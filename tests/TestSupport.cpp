/*
 * Rebuilds the checker's global tables and scans texts held in memory. ScanAll follows the global
 * CurrentToken, not Document_, so its document must be the one being scanned.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include "types/Scopes.h"
#include "types/TypesUtils.h"

void ResetChecker() {
  InitCharHandlers();
  ReleaseScopes();
  InitScopes();
  InitBuiltinTypes();
}

TTestDocument::TTestDocument(std::string text) : Text_(std::move(text)) {
  if (!CharHandlers[0]) InitCharHandlers();
  // Opens the member's buffer, not the parameter's: it lasts until the destructor has freed the
  // document.
  Document_ = OpenDocument(Text_.c_str());
}

TTestDocument::~TTestDocument() { FreeDocument(Document_); }

std::vector<TScannedToken> TTestDocument::ScanAll() {
  std::vector<TScannedToken> tokens;
  for (;;) {
    // OpenDocument has already scanned the first token, so storing comes before NextToken.
    tokens.push_back({CurrentToken.Kind, std::string(CurrentToken.Start, CurrentToken.End), CurrentToken.Line});
    if (CurrentToken.Kind == ttEnd) break;
    NextToken();
  }
  return tokens;
}

std::vector<std::string> TTestDocument::Messages() const {
  std::vector<std::string> lines;
  for (const TParseError* error = Document_->FirstError; error; error = error->Next)
    lines.push_back(std::to_string(error->Line + 1) + ": " + ErrorMessage(*error));
  return lines;
}

namespace {

// Releases what the last test left in the symbol tables, so that leak
// checkers see a clean exit.
class TReleaseAtExit : public testing::Environment {
 public:
  void TearDown() override { ReleaseScopes(); }
};

[[maybe_unused]] testing::Environment* const ReleaseAtExit =
    testing::AddGlobalTestEnvironment(new TReleaseAtExit);

}  // namespace
