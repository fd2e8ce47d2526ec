/*
 * Checks texts one after another against the parser's global state and turns each outcome into a
 * TFileResult for the callback. CheckInputs sets up the scopes and builtin types, CheckInput
 * parses one text and keeps its scope in TopScopes, and ReleaseRun frees the kept documents at the
 * end, whether the run finished or threw. TopScopes and CurrentToken are global, so runs must not
 * overlap or nest.
 */
#include "lsp/CoreRun.h"

#include <new>

#include "documents/Failure.h"
#include "parser/Statements.h"
#include "scanner/Scanner.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"

namespace {

TFileResult CollectDiagnostics(const TDocumentInfo& document, const char* text) {
  TFileResult result;
  for (const TParseError* error = document.FirstError; error; error = error->Next) {
    TCoreDiagnostic diagnostic;
    diagnostic.Start = static_cast<std::size_t>(error->TextStart - text);
    diagnostic.End = diagnostic.Start + error->TextLength;
    diagnostic.Code = DiagnosticCode(error->Kind);
    diagnostic.Message = ErrorMessage(*error);
    result.Diagnostics.push_back(std::move(diagnostic));
  }
  return result;
}

// Must be called before ResetParserState, because it reads CurrentToken to find the line the
// scanner had reached. The offset is 0 when there is no line start or when it lies before the
// text.
TFileResult FailureResult(const char* text, std::string kind, std::string message) {
  TFileResult result;
  result.Failed = true;
  result.FailureKind = std::move(kind);
  result.FailureMessage = std::move(message);
  const char* lineStart = CurrentToken.LineStart;
  result.FailureOffset = lineStart && lineStart >= text ? static_cast<std::size_t>(lineStart - text) : 0;
  return result;
}

// Checks one input; answers its result.
TFileResult CheckInput(const TRunInput& input) {
  TDocumentInfo* document = nullptr;
  try {
    TScope* scope = NewDocumentScope();
    document = OpenDocument(input.Text);
    scope->Document = document;
    document->Name = input.Name;
    ParseDocument(*scope);
    TFileResult result = CollectDiagnostics(*document, input.Text);
    // Only a completed parse gets here. From now on ReleaseRun frees the document; after a failure
    // the handlers below free it themselves, so no document is freed twice.
    TopScopes.push_back(scope);
    return result;
  } catch (const TFailure& failure) {
    TFileResult result = FailureResult(input.Text, failure.Kind, failure.Message);
    ResetParserState();
    if (document) FreeDocument(document);
    return result;
  } catch (const std::bad_alloc&) {
    TFileResult result = FailureResult(input.Text, "EOutOfMemory", "Out of memory");
    ResetParserState();
    if (document) FreeDocument(document);
    return result;
  }
}

void ReleaseRun() {
  for (std::size_t i = 1; i < TopScopes.size(); ++i) {
    if (TopScopes[i]->Document) FreeDocument(TopScopes[i]->Document);
    // Cleared right after the free, so the scope holds no dangling document pointer while its
    // symbols and then the scopes are released.
    TopScopes[i]->Document = nullptr;
    FreeScopeSymbols(*TopScopes[i]);
  }
  ReleaseScopes();
}

}  // namespace

void CheckInputs(const std::vector<TRunInput>& inputs, const TFileCallback& callback) {
  static bool handlersReady = false;
  if (!handlersReady) {
    InitCharHandlers();
    handlersReady = true;
  }
  InitScopes();
  try {
    InitBuiltinTypes();
    for (std::size_t i = 0; i < inputs.size(); ++i) callback(i, CheckInput(inputs[i]));
  } catch (...) {
    // The callback can throw as well as the checker; the run is released before the exception
    // travels on.
    ReleaseRun();
    throw;
  }
  ReleaseRun();
}

const char* DiagnosticCode(TErrorKind kind) {
  static const char* const Codes[] = {
      "invalid-character",      "numeral-identifier",       "expected-token",
      "unexpected-token",       "document-has-errors",      "already-declared",
      "wrong-identifier-kind",  "undeclared-identifier",    "constant-needs-init",
      "unexpected-identifier",  "parameter-count",          "return-mismatch",
      "single-equals",          "exitwhen-outside-loop",    "invalid-float",
      "invalid-hex",            "invalid-octal",            "raw-id-not-terminated",
      "raw-id-size",            "string-not-terminated",    "invalid-escape",
      "late-local",             "arithmetic-type",          "type-mismatch",
      "logic-type",             "used-in-own-declaration",  "used-before-init",
      "variable-not-constant",  "user-function-in-globals", "array-initialized",
      "function-not-constant",  "unknown",                  "assign-in-constant-function",
      "not-an-array",           "is-an-array",              "code-array",
      "constant-local",         "code-with-parameters",     "recursive-in-locals",
      "call-without-parens",
  };
  // This checks the number of codes, not their order: each code must stand at the index of its
  // enumerator. The 40 entries need ekCallWithoutParens to be 39.
  static_assert(sizeof Codes / sizeof Codes[0] == ekCallWithoutParens + 1);
  return kind <= ekCallWithoutParens ? Codes[kind] : "unknown";
}
