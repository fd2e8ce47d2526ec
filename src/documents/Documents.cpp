/*
 * Makes diagnostics, decides which are kept, and turns the kept ones into report lines. A record
 * is first allocated in its document's pool and noted in Making; AddError then judges it by the
 * severity in force and by the current token's latch, and either links it into the document's list
 * or rewinds the pool over it. The list operations work on CurrentToken.Document, so a record has
 * to be added or withdrawn while the current token is still in its document. Later, ErrorMessage
 * picks a template for a stored record and fills its slots, and PrintDocumentErrors walks the
 * list.
 */
#include "documents/Documents.h"

#include "check/Checker.h"

#include <string_view>

#include "documents/DiagnosticCodes.h"
#include "documents/Language.h"
#include "documents/Output.h"
#include "documents/Rules.h"
#include "documents/VisibleText.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"

namespace {

// The pointer must lie in this document's text; the difference is narrowed to 32 bits.
inline std::uint32_t OffsetIn(const TDocumentInfo* document, const char* p) {
  return static_cast<std::uint32_t>(p - document->Text);
}

// Identifiers and numbers are quoted in ekExpected and ekUnexpected.
inline bool QuotesItsText(TTokenKind kind) { return kind == ttIdentifier || kind == ttNumber; }

}  // namespace

// The mark is taken before the allocation, so rewinding to it gives back the record as well as
// what was put in the pool after it. Making holds a single record: making a second one before
// adding the first leaves the first beyond the reach of FreeError.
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

// Making must not outlive its document, or a later FreeError could rewind a pool that is gone.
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


// The span's pointers must lie in its document and End must not come before Start, or the unsigned
// length wraps.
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
  // RemoveError and WithdrawError do not lower this, so it can exceed the length of the lists.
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

// True means the diagnostic is in the list. After false the caller must not use the pointer again,
// since its memory may have been rewound.
bool TChecker::AddError(TParseError* error) {
  // A kind outside the table is judged as ekUnknown, which keeps the index in range.
  TSeverity severity = ActiveSeverity[error->Kind < DiagnosticKindCount ? error->Kind : ekUnknown];
  if (severity == TSeverity::Off) {
    // A rule that is off reports nothing and holds no token.
    FreeError(error);
    return false;
  }
  // Raised after the test for Off, so making warnings errors does not turn on a rule that is off.
  if (severity == TSeverity::Warning && ActiveWarningsAsErrors) severity = TSeverity::Error;
  error->Severity = severity;
  // These kinds are recorded even when the token already has a diagnostic, and they leave the
  // latch unset for a later one that needs it.
  if (!TakesTokenLatch(error->Kind)) {
    AppendError(error);
    return true;
  }
  if (CurrentToken.ErrorLatch) {
    // While the watched diagnostic holds the latch, the first one dropped is held back instead of
    // freed. Its severity is already set, so WithdrawError can link it in as it is. Later ones are
    // freed, and the answer is false either way because nothing entered the list.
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

// Forgets the holder but leaves the token's latch set, so the same token still takes no other
// latched diagnostic. Removing the sole entry sets both ends of the list to null.
void TChecker::RemoveError(TParseError* error) {
  if (LatchHolder == error) LatchHolder = nullptr;
  TDocumentInfo* document = CurrentToken.Document;
  if (document->FirstError == error) document->FirstError = error->Next;
  if (document->LastError == error) document->LastError = error->Prev;
  if (error->Prev) error->Prev->Next = error->Next;
  if (error->Next) error->Next->Prev = error->Prev;
  FreeError(error);
}

// The pool gives memory back by rewinding, so just the record still noted in Making can be freed;
// for another one this does nothing, and its memory stays until the pool is released.
void TChecker::FreeError(TParseError* error) {
  if (error != Making.Error) return;
  Making.Document->Pool.RewindTo(Making.Mark);
  Making.Error = nullptr;
}

// The document stays usable: its list is emptied because the records go with the pool.
void TChecker::ReleaseErrors(TDocumentInfo& document) {
  if (Making.Document == &document) Making = {};
  document.FirstError = document.LastError = nullptr;
  document.Pool.Release();
}

// A diagnostic held back for the previous watch is given up. Passing null ends the watch, as
// AddError tests Withdrawable first.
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

// The fields are filled before AddError, which may free the record. Without advance the token
// stays current and keeps its latch, so further latched diagnostics on it are dropped.
void TChecker::ReportExpected(TTokenKind expected, bool advance) {
  TParseError* error = NewError(ekExpected);
  error->Param1 = expected;
  error->Param2 = CurrentToken.Kind;
  // Taken after the record is made, so that a rewind to the record's mark covers the text too.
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
  // The symbol is stored as a pointer and its name is read when the message is written, so it must
  // live until then.
  error->Subject = symbol;
  AddError(error);
  if (advance) NextToken();
}

namespace {

std::string_view NameOf(const TSymbol* symbol) {
  return symbol && symbol->Name ? std::string_view(symbol->Name) : std::string_view();
}

std::string_view Str(const char* text) { return text ? std::string_view(text) : std::string_view(); }

template <typename... Parts>
std::string Concat(const Parts&... parts) {
  std::string result;
  // Summing the sizes first lets the string be allocated once. The fold over + needs at least one
  // part to compile.
  result.reserve((std::string_view(parts).size() + ...));
  (result.append(std::string_view(parts)), ...);
  return result;
}

// The cast is unchecked: use it only for kinds whose Subject is a function or null.
const TFunction* SubjectFunction(const TParseError& e) { return static_cast<const TFunction*>(e.Subject); }

// Which of its rule's messages a diagnostic takes (TMessageChoice): 0 for
// Message, 1 to 3 for Others.
int ChosenMessage(const TDiagnosticKindInfo& info, const TParseError& e) {
  switch (info.Choice) {
    case mcOne: break;
    case mcPlural:
      if (e.TextLength > 1) return 1;
      break;
    case mcWithText:
      if (!e.Text) return 1;
      break;
    case mcReturnsNothing: {
      // ekReturnMismatch names the function, ekFilterReturn too: whether
      // the function returns nothing picks the message.
      const TFunction* function = SubjectFunction(e);
      const TTypeSymbol* type = function ? function->Header.ReturnType : nullptr;
      // The two kinds treat a missing function differently: for ekReturnMismatch it counts as
      // returning something (message 1), for the other as returning nothing (message 0).
      const bool nothing = e.Kind == ekReturnMismatch ? function && IsNothing(type) : !type || IsNothing(type);
      if (!nothing) return 1;
      break;
    }
    case mcParameter:
      if (e.Param1) return 1;
      break;
    case mcSuppression:
      // With a text the result is 0; without one, a nonzero Param1 gives 1 and zero gives 2.
      if (!e.Text) return e.Param1 ? 1 : 2;
      break;
    case mcVariant:
      if (e.Param1 >= 1 && e.Param1 <= 3) return e.Param1;
      break;
  }
  return 0;
}

// The identifier kind whose English name a diagnostic's Detail is.
unsigned DetailKind(const char* detail) {
  for (unsigned kind = 0; kind < static_cast<unsigned>(TranslatedNameKinds); ++kind)
    if (Str(detail) == IdentifierKindName(kind)) return kind;
  return ikUnknown;
}

// Appends the text of a slot.
void AppendSlot(std::string& out, TSlotSource source, const TParseError& e, const TLanguage& language) {
  // Subject, SubjectCount and Text share storage, as do Extra, ExtraCount and Detail, so a rule's
  // slot must name the member that its kind fills.
  switch (source) {
    case ssText: out += Str(e.Text); return;
    case ssVisibleText: out += VisibleText(Str(e.Text)); return;
    case ssSubject: out += NameOf(e.Subject); return;
    // Kinds 5, 25 and 26 (and the warnings about names) quote the name cut
    // to its first 255 characters.
    case ssSubjectCut: out += NameOf(e.Subject).substr(0, 255); return;
    case ssExtra: out += NameOf(e.Extra); return;
    case ssDetail: out += Str(e.Detail); return;
    case ssDetailKind: out += language.NameKindName(DetailKind(e.Detail)); return;
    case ssToken1: out += language.TokenKindName(e.Param1); return;
    case ssToken2: out += language.TokenKindName(e.Param2); return;
    case ssNameKind1: out += language.NameKindName(e.Param1); return;
    case ssNameKind2: out += language.NameKindName(e.Param2); return;
    case ssSubjectKind: out += language.NameKindName(e.Subject ? e.Subject->Kind : ikUnknown); return;
    case ssParameterCount: {
      const TFunction* function = SubjectFunction(e);
      out += std::to_string(function ? function->Header.Params.Count : 0);
      return;
    }
    case ssArgumentCount: out += std::to_string(static_cast<std::int32_t>(e.ExtraCount)); return;
    case ssCount: out += std::to_string(e.SubjectCount); return;
    case ssIndex: out += std::to_string(e.ExtraCount); return;
    // Made signed before the subtraction, so a count of 0 gives -1 and not a huge number.
    case ssLastIndex: out += std::to_string(static_cast<std::intptr_t>(e.SubjectCount) - 1); return;
    case ssEscape: {
      // A line break or another control byte after the backslash is shown
      // by its name, so the report line stays one line.
      const char c = static_cast<char>(e.Param1);
      out += IsHiddenByte(e.Param1) ? HiddenByteName(e.Param1) : std::string_view(&c, 1);
      return;
    }
    case ssReturnType: {
      const TFunction* function = SubjectFunction(e);
      out += NameOf(function ? function->Header.ReturnType : nullptr);
      return;
    }
    case ssNumber2: out += std::to_string(e.Param2); return;
    case ssNumber: out += std::to_string(e.ExtraCount); return;
  }
}

}  // namespace

// Each round copies the text before a brace, fills the slot and drops what was consumed. Filled
// values are not scanned again, so braces in quoted text come out unchanged. A slot name the rule
// does not list yields nothing, and from an unclosed brace on the text is copied as it stands.
std::string FillMessage(const TDiagnosticKindInfo& info, std::string_view message, const TParseError& error,
                        const TLanguage& language) {
  std::string out;
  out.reserve(message.size() + 32);
  for (;;) {
    const std::size_t open = message.find('{');
    if (open == std::string_view::npos) break;
    const std::size_t close = message.find('}', open);
    if (close == std::string_view::npos) break;
    out += message.substr(0, open);
    const std::string_view name = message.substr(open + 1, close - open - 1);
    for (const TMessageSlot& slot : info.Slots)
      if (slot.Name == name) {
        AppendSlot(out, slot.Source, error, language);
        break;
      }
    message.remove_prefix(close + 1);
  }
  out += message;
  return out;
}

std::string ErrorMessage(const TParseError& error, const TLanguage& language) {
  const TDiagnosticKindInfo& info = DiagnosticKindInfo(error.Kind);
  return FillMessage(info, language.RuleMessage(error.Kind, ChosenMessage(info, error)), error, language);
}

std::string ErrorMessage(const TParseError& error) { return ErrorMessage(error, English()); }

std::string DiagnosticLine(std::string_view name, std::uint64_t line, TSeverity severity, TErrorKind kind,
                           std::string_view message) {
  // A warning that AddError raised to an error is stored as Error, so it prints without the word
  // and the rule name.
  if (severity == TSeverity::Warning)
    return Concat(name, ":", std::to_string(line), ": warning: ", message, " [", DiagnosticCode(kind), "]");
  return Concat(name, ":", std::to_string(line), ": ", message);
}

void PrintDocumentErrors(const TDocumentInfo& document, std::uint32_t& counter, TOutput& out,
                         const TLanguage& language) {
  if (!document.FirstError) return;
  const std::string name = VisibleText(document.Name);
  for (const TParseError* error = document.FirstError; error; error = error->Next) {
    // Stored lines count from zero and printed ones from one.
    std::string line =
        DiagnosticLine(name, error->Line + 1, error->Severity, error->Kind, ErrorMessage(*error, language));
    line += '\n';
    out.Write(line);
    ++counter;
  }
}
