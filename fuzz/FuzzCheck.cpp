// libFuzzer target: runs the whole check on the input bytes, taken as a
// script checked after a small natives document, the way the driver checks
// two files given in that order. Every diagnostic's message is built, as the
// report would, and everything is released afterwards. Inputs of odd size
// are checked in the game profile with every rule on, suppression comments
// applied in both.
//
// A failure (TFailure: input nested too deeply, for instance) is a legitimate
// outcome of a check and is caught here as the driver catches it; anything
// else that goes wrong is for the sanitizers to report.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "check/Checker.h"
#include "documents/Documents.h"
#include "documents/Failure.h"
#include "documents/Rules.h"
#include "documents/Suppressions.h"
#include "parser/Statements.h"
#include "scanner/Scanner.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"

namespace {

constexpr char NativesText[] =
    "type agent extends handle\n"
    "type actor extends agent\n"
    "type hero extends actor\n"
    "type clock extends agent\n"
    "type faction extends handle\n"
    "native CreateClock takes nothing returns clock\n"
    "native ClockStart takes clock whichClock, real timeout, boolean periodic, code handlerFunc returns nothing\n"
    "native GetActorOwner takes actor whichActor returns faction\n"
    "native GetFactionId takes faction whichFaction returns integer\n"
    "native IntToStr takes integer i returns string\n"
    "native Log takes string message returns nothing\n"
    "constant native GetTriggeringActor takes nothing returns actor\n";

std::size_t MessageBytes = 0;

void BuildMessages(const TDocumentInfo& document) {
  for (const TParseError* error = document.FirstError; error; error = error->Next)
    MessageBytes += ErrorMessage(*error).size();
}

// Checks one zero-terminated text as the next document. A document whose
// check failed is released at once and, as in the driver, its scope is not
// kept for later documents.
void CheckText(TChecker& checker, const char* text) {
  TScope* scope = checker.NewDocumentScope();
  TDocumentInfo* document = checker.OpenDocument(text);
  scope->Document = document;
  try {
    checker.ParseDocument(*scope);
  } catch (const TFailure&) {
    checker.ResetParserState();
    checker.FreeDocument(document);
    return;
  } catch (const std::bad_alloc&) {
    checker.ResetParserState();
    checker.FreeDocument(document);
    return;
  }
  checker.ApplySuppressions(*document);
  BuildMessages(*document);
  checker.TopScopes.push_back(scope);
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy with one zero byte after it, so that a read past the
  // end of the text is caught by the address sanitizer.
  std::unique_ptr<char[]> text(new char[size + 1]);
  if (size) std::memcpy(text.get(), data, size);
  text[size] = '\0';

  // Inputs of odd size are checked in the game profile with every rule on.
  static const TRuleSettings Strict;
  static const TRuleSettings GameWithEverything = [] {
    TRuleSettings rules;
    rules.Profile = TProfile::Game;
    std::string unused;
    ApplyRuleList(rules, TRuleAction::Select, "all", unused);
    return rules;
  }();
  TChecker checker;
  checker.BeginCheckRun();
  checker.UseRuleSettings(size & 1 ? GameWithEverything : Strict);
  CheckText(checker, NativesText);
  CheckText(checker, text.get());
  return 0;
}
