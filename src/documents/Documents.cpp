#include "documents/Documents.h"

#include "check/Checker.h"

#include <string_view>

#include "documents/DiagnosticCodes.h"
#include "documents/Output.h"
#include "documents/Rules.h"
#include "documents/VisibleText.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"

namespace {

inline std::uint32_t OffsetIn(const TDocumentInfo* document, const char* p) {
  return static_cast<std::uint32_t>(p - document->Text);
}

// Identifiers and numbers are quoted in ekExpected and ekUnexpected.
inline bool QuotesItsText(TTokenKind kind) { return kind == ttIdentifier || kind == ttNumber; }

}  // namespace

TParseError* TChecker::MakeError(TErrorKind kind, TDocumentInfo* document) {
  TArena::TMark mark = document->Pool.Mark();
  auto* error = document->Pool.New<TParseError>();
  error->Kind = kind;
  Making = {error, document, mark};
  return error;
}


TDocumentInfo* NewDocument(const char* text) {
  auto* document = new TDocumentInfo;
  document->Name = "Test";
  document->Text = text;
  return document;
}

void TChecker::FreeDocument(TDocumentInfo* document) {
  // The diagnostics and their texts go with the pool.
  if (Making.Document == document) Making = {};
  delete document;
}

TParseError* TChecker::NewErrorAtToken(TErrorKind kind, const TToken& token) {
  TParseError* error = MakeError(kind, token.Document);
  if (token.Kind == ttNewLine) {
    // Reported at the end of the line that the newline ends.
    error->TextStart = OffsetIn(token.Document, token.End);
    error->TextLength = 0;
    error->Line = token.Line - 1;
    error->LineStart = OffsetIn(token.Document, token.Start);
  } else {
    error->TextStart = OffsetIn(token.Document, token.Start);
    error->TextLength = TokenLength(token);
    error->Line = token.Line;
    error->LineStart = OffsetIn(token.Document, token.LineStart);
  }
  return error;
}


TParseError* TChecker::NewErrorAtPosition(TErrorKind kind, const TSourceSpan& span) {
  TParseError* error = MakeError(kind, span.Document);
  error->TextStart = OffsetIn(span.Document, span.Start);
  error->TextLength = static_cast<std::uint32_t>(span.End - span.Start);
  error->Line = span.Line;
  error->LineStart = OffsetIn(span.Document, span.LineStart);
  return error;
}

// Appends a diagnostic that is kept to the current document's list.
void TChecker::AppendError(TParseError* error) {
  KeepInPool(error);
  ++RecordedErrorCount;
  TDocumentInfo* document = CurrentToken.Document;
  error->Next = nullptr;
  error->Prev = document->LastError;
  if (document->LastError)
    document->LastError->Next = error;
  else
    document->FirstError = error;
  document->LastError = error;
}

bool TChecker::AddError(TParseError* error) {
  TSeverity severity = ActiveSeverity[error->Kind < DiagnosticKindCount ? error->Kind : ekUnknown];
  if (severity == TSeverity::Off) {
    // A rule that is off reports nothing and holds no token.
    FreeError(error);
    return false;
  }
  if (severity == TSeverity::Warning && ActiveWarningsAsErrors) severity = TSeverity::Error;
  error->Severity = severity;
  if (!TakesTokenLatch(error->Kind)) {
    AppendError(error);
    return true;
  }
  if (CurrentToken.ErrorLatch) {
    if (Withdrawable && LatchHolder == Withdrawable && !KeptForWithdrawable) {
      KeptForWithdrawable = error;
      KeepInPool(error);
    } else {
      FreeError(error);
    }
    return false;
  }
  CurrentToken.ErrorLatch = true;
  LatchHolder = error;
  AppendError(error);
  return true;
}

void TChecker::RemoveError(TParseError* error) {
  if (LatchHolder == error) LatchHolder = nullptr;
  TDocumentInfo* document = CurrentToken.Document;
  if (document->FirstError == error) document->FirstError = error->Next;
  if (document->LastError == error) document->LastError = error->Prev;
  if (error->Prev) error->Prev->Next = error->Next;
  if (error->Next) error->Next->Prev = error->Prev;
  FreeError(error);
}

void TChecker::FreeError(TParseError* error) {
  if (error != Making.Error) return;
  Making.Document->Pool.RewindTo(Making.Mark);
  Making.Error = nullptr;
}

void TChecker::ReleaseErrors(TDocumentInfo& document) {
  if (Making.Document == &document) Making = {};
  document.FirstError = document.LastError = nullptr;
  document.Pool.Release();
}

void TChecker::WatchWithdrawable(TParseError* error) {
  if (KeptForWithdrawable) FreeError(KeptForWithdrawable);
  KeptForWithdrawable = nullptr;
  Withdrawable = error;
}

void TChecker::WithdrawError(TParseError* error) {
  TParseError* kept = error == Withdrawable ? KeptForWithdrawable : nullptr;
  if (kept) {
    // The kept diagnostic takes the withdrawn one's place in the list.
    TDocumentInfo* document = CurrentToken.Document;
    kept->Prev = error->Prev;
    kept->Next = error->Next;
    if (error->Prev)
      error->Prev->Next = kept;
    else
      document->FirstError = kept;
    if (error->Next)
      error->Next->Prev = kept;
    else
      document->LastError = kept;
    error->Prev = error->Next = nullptr;
    if (LatchHolder == error) LatchHolder = kept;
    FreeError(error);
  } else {
    RemoveError(error);
  }
  if (error == Withdrawable) {
    KeptForWithdrawable = nullptr;
    Withdrawable = nullptr;
  }
}

void TChecker::ReportExpected(TTokenKind expected, bool advance) {
  TParseError* error = NewError(ekExpected);
  error->Param1 = expected;
  error->Param2 = CurrentToken.Kind;
  if (QuotesItsText(CurrentToken.Kind)) error->Text = TokenText(CurrentToken);
  AddError(error);
  if (advance) NextToken();
}

void TChecker::ReportUnexpected(bool advance) {
  TParseError* error = NewError(ekUnexpected);
  error->Param1 = CurrentToken.Kind;
  if (QuotesItsText(CurrentToken.Kind)) error->Text = TokenText(CurrentToken);
  AddError(error);
  if (advance) NextToken();
}

void TChecker::ReportUnexpectedIdentifier(const TSymbol* symbol, bool advance) {
  TParseError* error = NewError(ekUnexpectedIdentifier);
  error->Subject = symbol;
  AddError(error);
  if (advance) NextToken();
}

namespace {

std::string_view NameOf(const TSymbol* symbol) {
  return symbol && symbol->Name ? std::string_view(symbol->Name) : std::string_view();
}

// Kinds 5, 25 and 26 quote the name cut to its first 255 characters.
std::string_view CutName(const TSymbol* symbol) { return NameOf(symbol).substr(0, 255); }

std::string_view Str(const char* text) { return text ? std::string_view(text) : std::string_view(); }

template <typename... Parts>
std::string Concat(const Parts&... parts) {
  std::string result;
  result.reserve((std::string_view(parts).size() + ...));
  (result.append(std::string_view(parts)), ...);
  return result;
}

}  // namespace

std::string ErrorMessage(const TParseError& e) {
  switch (e.Kind) {
    case ekInvalidCharacter:
      return Concat(e.TextLength <= 1 ? "Invalid character '" : "Invalid characters '", Str(e.Text), "'");
    case ekNumeralIdentifier:
      return "Identifiers can't begin with numerals";
    case ekExpected:
      if (e.Text)
        return Concat("Expected '", TokenKindName(e.Param1), "', but found '", e.Text, "' (",
                      TokenKindName(e.Param2), ")");
      return Concat("Expected '", TokenKindName(e.Param1), "', but found '", TokenKindName(e.Param2), "'");
    case ekUnexpected:
      if (e.Text) return Concat("Unexpected '", e.Text, "' (", TokenKindName(e.Param1), ")");
      return Concat("Unexpected '", TokenKindName(e.Param1), "'");
    case ekDocumentHasErrors:
      return Concat(NameOf(e.Subject), " has errors");
    case ekAlreadyDeclared:
      return Concat("'", CutName(e.Subject), "' has already been declared as a ", Str(e.Detail));
    case ekWrongIdentifierKind:
      return Concat("Expected '", IdentifierKindName(e.Param1), "', but found '", Str(e.Detail), "' (",
                    IdentifierKindName(e.Param2), ")");
    case ekUndeclaredIdentifier:
      return Concat("Undeclared identifier '", Str(e.Text), "'");
    case ekConstantNeedsInit:
      return Concat("Constant variable '", Str(e.Text), "' needs initialization");
    case ekUnexpectedIdentifier:
      return Concat("Unexpected identifier '", NameOf(e.Subject), "' (",
                    IdentifierKindName(e.Subject ? e.Subject->Kind : ikUnknown), ")");
    case ekParameterCount: {
      auto* function = static_cast<const TFunction*>(e.Subject);
      return Concat("Function '", NameOf(function), "' needs ",
                    std::to_string(function ? function->Header.Params.Count : 0), " parameters, but found ",
                    std::to_string(static_cast<std::int32_t>(e.ExtraCount)));
    }
    case ekReturnMismatch: {
      auto* function = static_cast<const TFunction*>(e.Subject);
      if (function && IsNothing(function->Header.ReturnType))
        return Concat("Cannot return a value from function '", NameOf(function), "'");
      return Concat("Cannot return without a value from function '", NameOf(function), "'");
    }
    case ekSingleEquals:
      return "You need two equal signs to do a equality test";
    case ekExitwhenOutsideLoop:
      return "'exitwhen' without a loop";
    case ekInvalidFloat:
      return "Invalid floating point number";
    case ekInvalidHex:
      return "Invalid hex number";
    case ekInvalidOctal:
      return "Invalid octal number";
    case ekRawIdNotTerminated:
      return "The raw id was not terminated";
    case ekRawIdSize:
      return Concat("Raw id with size ", std::to_string(e.SubjectCount), " found, but the length must be 4 or 1");
    case ekStringNotTerminated:
      return "The string was not terminated";
    case ekInvalidEscape: {
      // A line break or another control byte after the backslash is shown
      // by its name, so the report line stays one line.
      char c = static_cast<char>(e.Param1);
      std::string_view shown = IsHiddenByte(e.Param1) ? HiddenByteName(e.Param1) : std::string_view(&c, 1);
      return Concat("'", shown, "' is not a valid string escape character");
    }
    case ekLateLocal:
      return "Local variable declarations must be at the start of a function";
    case ekArithmeticType:
      return Concat("Cannot perform arithmetic operations on type '", NameOf(e.Subject), "'");
    case ekTypeMismatch:
      return Concat("Unable to convert type '", NameOf(e.Subject), "' to type '", NameOf(e.Extra), "'");
    case ekLogicType:
      return Concat("Cannot perform logic operations on type '", NameOf(e.Subject), "'");
    case ekUsedInOwnDeclaration:
      return Concat("'", CutName(e.Subject), "' is used in it's own declaration");
    case ekUsedBeforeInit:
      return Concat("'", CutName(e.Subject), "' is used before it's initialized");
    case ekVariableNotConstant:
      return Concat("Variable '", NameOf(e.Subject), "' is not constant");
    case ekUserFunctionInGlobals:
      return Concat("User function '", NameOf(e.Subject), "' can't be used in globals");
    case ekArrayInitialized:
      return Concat("Array variable '", NameOf(e.Subject), "' can't be initialized");
    case ekFunctionNotConstant:
      return Concat("Function '", NameOf(e.Subject), "' is not constant");
    case ekUnknown:
      break;
    case ekAssignInConstantFunction:
      return Concat("Can't assign to variable '", NameOf(e.Subject), "' in a constant function");
    case ekNotAnArray:
      return Concat("Variable '", NameOf(e.Subject), "' is not an array");
    case ekIsAnArray:
      return Concat("Variable '", NameOf(e.Subject), "' is an array");
    case ekCodeArray:
      return "Type 'code' can't be used to create an array";
    case ekConstantLocal:
      return "Local variables can not be constant";
    case ekCodeWithParameters:
      return Concat("Function '", NameOf(e.Subject), "' passed as code can't have parameters");
    case ekRecursiveInLocals:
      return "Recursive function calls are not permitted in local declarations";
    case ekCallWithoutParens:
      return "Function calls must have a parameter list";
    case ekLateDeclaration:
      return Concat("'", TokenKindName(e.Param1), "' declarations must come before the first function");
    case ekShadowGlobal:
      return Concat("'", CutName(e.Subject), "' has the name of a global variable, which it hides");
    case ekShadowParam:
      return Concat("'", CutName(e.Subject), "' repeats the name of a parameter, which it hides");
    case ekCodeTakesParams:
      return Concat("Function '", NameOf(e.Subject), "' passed as code takes parameters, which will have no value");
    case ekUninitLocal:
      return Concat("'", CutName(e.Subject), "' is used before it's initialized");
    case ekReturnInLoop:
      return Concat("Unable to convert type '", NameOf(e.Subject), "' to type '", NameOf(e.Extra),
                    "' (a return inside a loop)");
    case ekUninitGlobal:
      return Concat("Global variable '", CutName(e.Subject), "' is read, but never given a value");
    case ekSleepInCallback:
      return Concat("Function '", NameOf(e.Subject),
                    "' waits (it calls TriggerSleepAction or PolledWait), which does not work in a callback");
    case ekFilterReturn: {
      auto* function = static_cast<const TFunction*>(e.Subject);
      const TTypeSymbol* type = function ? function->Header.ReturnType : nullptr;
      if (!type || IsNothing(type))
        return Concat("Function '", NameOf(function), "' used as a filter returns nothing, which counts as false");
      return Concat("Function '", NameOf(function), "' used as a filter returns '", NameOf(type), "', not a boolean");
    }
    case ekInitUnsafeNative:
      return Concat("Native '", NameOf(e.Subject), "' misbehaves when called in a global initializer");
    case ekExecuteFuncUnknown:
      // The name comes from a string literal, which may hold any byte.
      return e.Param1 ? Concat("ExecuteFunc runs '", VisibleText(Str(e.Text)), "', which takes parameters")
                      : Concat("ExecuteFunc names no function '", VisibleText(Str(e.Text)), "'");
    case ekAndOrMix:
      return "'and' and 'or' mixed without parentheses";
    case ekLongString:
      return Concat("String literal of ", std::to_string(e.SubjectCount),
                    " bytes is longer than the game's limit of 1023");
    case ekArrayIndexRange:
      return Concat("Array index ", std::to_string(e.ExtraCount), " is outside 0 to ",
                    std::to_string(static_cast<std::intptr_t>(e.SubjectCount) - 1));
    case ekIntRange:
      return "Integer literal outside 32 bits";
    case ekDivZero:
      return "Integer division by zero";
    case ekUnusedLocal:
      return Concat("Local variable '", CutName(e.Subject), "' is never read");
    case ekUnusedParameter:
      return Concat("Parameter '", CutName(e.Subject), "' is never read");
    case ekUnreachableCode:
      return "Unreachable code after 'return'";
    case ekEmptyBlock:
      return Concat("Empty '", TokenKindName(e.Param1), "' block");
    case ekUnusedSuppression:
      return e.Text ? Concat("Unknown rule '", VisibleText(e.Text), "' in a suppression comment")
                    : e.Param1 ? std::string("Malformed suppression comment")
                               : std::string("Suppression comment suppressed nothing");
  }
  return "Unknown Error";
}

void PrintDocumentErrors(const TDocumentInfo& document, std::uint32_t& counter, TOutput& out) {
  if (!document.FirstError) return;
  const std::string name = VisibleText(document.Name);
  for (const TParseError* error = document.FirstError; error; error = error->Next) {
    std::string line;
    if (error->Severity == TSeverity::Warning) {
      line = Concat(name, ":", std::to_string(error->Line + 1), ": warning: ", ErrorMessage(*error), " [",
                    DiagnosticCode(error->Kind), "]\n");
    } else {
      line = Concat(name, ":", std::to_string(error->Line + 1), ": ", ErrorMessage(*error), "\n");
    }
    out.Write(line);
    ++counter;
  }
}
