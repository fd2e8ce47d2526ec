#include "check/Check.h"

#include "check/Checker.h"

#include <new>
#include <utility>

#include "documents/Documents.h"
#include "documents/Failure.h"
#include "documents/Rules.h"
#include "documents/Suppressions.h"
#include "check/SourceFile.h"
#include "documents/VisibleText.h"
#include "parser/Statements.h"
#include "parser/Warnings.h"
#include "scanner/Names.h"
#include "scanner/Scanner.h"
#include "types/Arena.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"

TChecker::TChecker() { SetScanLevel(BestScanLevel()); }

TChecker::~TChecker() { ReleaseCheckState(); }

// Puts the scanner, the parser, the symbol tables and the exit status back
// to their state before any input.
void TChecker::BeginCheckRun() {
  ReleaseCheckState();
  CurrentToken = TToken{};
  Cursor = nullptr;
  CurrentDocument = nullptr;
  ResetParserState();
  Warn.BeginRun();
  ExitCode = 0;
  InitScopes();
  InitBuiltinTypes();
}

namespace {

// Counts the document's diagnostics into the report, and its warnings.
void CountDiagnostics(const TDocumentInfo& document, TFileReport& report) {
  for (const TParseError* error = document.FirstError; error; error = error->Next) {
    ++report.Diagnostics;
    if (error->Severity == TSeverity::Warning) ++report.Warnings;
  }
}

// The text of an input: the one given in memory, or the file read whole.
// `readableEnd` is set to one past the last byte of its buffer.
const char* InputText(const TCheckInput& input, TSourceText& read, std::string& made, const char*& readableEnd) {
  auto inMemory = [&](const std::string& text) {
    readableEnd = text.c_str() + text.size() + 1;
    return text.c_str();
  };
  if (input.Source) {
    made = input.Source->Text();
    if (made.size() > MaxSourceSize) Fail("EReadError", txTextTooLong, {{"name", input.Name}});
    return inMemory(made);
  }
  if (input.Text) {
    // Positions inside a document are 32-bit, as for a file read from disk.
    if (input.Text->size() > MaxSourceSize)
      Fail("EReadError", txTextTooLong, {{"name", VisibleText(input.Name)}});
    return inMemory(*input.Text);
  }
  read = ReadSourceFile(input.Name.c_str());
  // The buffer holds the capacity and the zero byte after it (a mapped
  // text's last page, at least that).
  readableEnd = read.Bytes() + read.Capacity() + 1;
  return read.Bytes();
}

}  // namespace

// Checks one input and reports it; answers its report (diagnostics and
// warnings counted). A failure unwinds to the caller with the document
// already released and `written` set to the diagnostics the sink wrote before it.
TFileReport TChecker::CheckAndReport(const TCheckInput& input, TCheckSink& sink, std::uint32_t& written) {
  TSourceText read;
  std::string made;
  const char* readableEnd = nullptr;
  const char* text = InputText(input, read, made, readableEnd);
  // Room in TopScopes first, so that nothing can fail once the report is out.
  TopScopes.reserve(TopScopes.size() + 1);
  TScope* scope = NewDocumentScope();
  TDocumentInfo* document = OpenDocument(text, readableEnd);
  scope->Document = document;
  TFileReport report;
  try {
    document->Name = input.Name;
    ParseDocument(*scope);
    ApplySuppressions(*document);
    if (!input.Text && !input.Source) CheckTextWasRead(input.Name.c_str(), read);
    report.Name = input.Name;
    report.InnerName = input.InnerName;
    report.Replaces = input.Replaces;
    report.Lines = CurrentToken.Line;
    report.Document = document;
    // The parser stops only at the end of the text: the last token starts
    // on its zero byte, so the length is known without reading it again.
    report.Text = std::string_view(text, static_cast<std::size_t>(CurrentToken.Start - text));
    CountDiagnostics(*document, report);
    if (LiteralObserver) report.Note = LiteralObserver->Note();
    report.Written = &written;
    if (report.Errors()) ExitCode = 1;
    sink.ReportFile(report);
    // Once reported, the diagnostics are not needed any more; the symbols
    // they refer to stay for the inputs after it.
    ReleaseErrors(*document);
    TopScopes.push_back(scope);
    return report;
  } catch (...) {
    // The scope never joins TopScopes: its names must not lead to it.
    ForgetScopeNames(*scope);
    scope->Document = nullptr;
    FreeDocument(document);
    throw;
  }
}

// Puts the parser and the arenas back to where they were before an input
// that failed. What the arenas took for it goes back to the system, so that
// an input that ran out of memory leaves room for the next one.
void TChecker::ForgetFailedInput(const TArena::TMark& symbols, const TArena::TMark& locals) {
  ResetParserState();
  SymbolArena.RewindTo(symbols);
  LocalArena.RewindTo(locals);
  SymbolArena.GiveBackUnused();
  LocalArena.GiveBackUnused();
  Names.DropUnbound();
}

// Reports a failure of an input in place of its diagnostics.
void TChecker::ReportFailure(const TCheckInput& input, const TCheckFailure& parts, TCheckSink& sink) {
  ResetParserState();
  ExitCode = -1;
  TCheckFailure failure = parts;
  failure.Line = std::uint64_t{CurrentToken.Line} + 1;
  TFileReport report;
  report.Name = input.Name;
  report.InnerName = input.InnerName;
  report.Replaces = input.Replaces;
  report.Lines = CurrentToken.Line;
  report.Failure = &failure;
  sink.ReportFile(report);
}

// Checks one input under the per-input failure handling; answers its report
// for FinishFile (without document or text).
TFileReport TChecker::CheckNextInput(const TCheckInput& input, TCheckSink& sink, const TRuleSettings& rules) {
  ++InputCount_;
  UseRuleSettings(input.Rules ? *input.Rules : rules);
  TFileReport report;
  report.Name = input.Name;
  report.InnerName = input.InnerName;
  report.Replaces = input.Replaces;
  static const TCheckFailure Failed{};
  // What a failed input took from the arenas is given back: nothing outside
  // it refers to its symbols, since its scope never joins TopScopes.
  const TArena::TMark symbols = SymbolArena.Mark();
  const TArena::TMark locals = LocalArena.Mark();
  // Diagnostics written before a failure count as the input's problems too.
  std::uint32_t written = 0;
  // The input's literal observer in place of the checker's while it is checked.
  struct TObserverScope {
    TLiteralObserver*& Observer;
    TLiteralObserver* Kept;
    ~TObserverScope() {
      if (Observer) Observer->Finished();
      Observer = Kept;
    }
  } observerScope{LiteralObserver, LiteralObserver};
  if (input.Literals) LiteralObserver = input.Literals;
  try {
    TFileReport checked = CheckAndReport(input, sink, written);
    report.Diagnostics = checked.Diagnostics;
    report.Warnings = checked.Warnings;
  } catch (const TFailure& failure) {
    report.Diagnostics = written;
    ForgetFailedInput(symbols, locals);
    TSlotValue slots[MaxFailureSlots];
    const std::size_t count = failure.Slots(slots);
    ReportFailure(input, {failure.Kind, failure.Message, 0, failure.Text, std::span(slots, count)}, sink);
    report.Failure = &Failed;
  } catch (const std::bad_alloc&) {
    report.Diagnostics = written;
    ForgetFailedInput(symbols, locals);
    ReportFailure(input, {"EOutOfMemory", EnglishText(txOutOfMemory), 0, txOutOfMemory}, sink);
    report.Failure = &Failed;
  }
  report.Lines = CurrentToken.Line;
  return report;
}

int TChecker::CheckInputs(const std::vector<TCheckInput>& inputs, TCheckSink& sink, const TRuleSettings& rules) {
  BeginCheckRun();
  TRunTotals totals;
  for (const TCheckInput& input : inputs) {
    TFileReport report = CheckNextInput(input, sink, rules);
    ++totals.Files;
    totals.Errors += report.Errors();
    totals.Warnings += report.Warnings;
    totals.Lines += report.Lines;
    sink.FinishFile(report);
  }
  sink.FinishRun(totals);
  UseRuleSettings(TRuleSettings{});
  return ExitCode;
}

void TChecker::ReleaseCheckState() {
  ++RunNumber_;
  for (std::size_t i = 1; i < TopScopes.size(); ++i) {
    if (TopScopes[i]->Document) FreeDocument(TopScopes[i]->Document);
    TopScopes[i]->Document = nullptr;
    FreeScopeSymbols(*TopScopes[i]);
  }
  ReleaseScopes();
}

struct TCheckMark::TState {
  TScopesMark Scopes;
  // The scanner's line at the mark: a file that cannot be read reports the
  // line after the last one scanned, which must not depend on what was
  // checked after the mark.
  std::uint32_t Line = 0;
  // The warnings' state of the run (the natives' array size), which an
  // input after the mark may declare again.
  TWarnings::TRunState Warnings;
};

TCheckMark::TCheckMark() = default;

TCheckMark::~TCheckMark() {
  if (!State_) return;
  TChecker::ReleaseScopesMark(State_->Scopes);
  delete State_;
}

TCheckMark::TCheckMark(TCheckMark&& other) noexcept : State_(other.State_) { other.State_ = nullptr; }

TCheckMark& TCheckMark::operator=(TCheckMark&& other) noexcept {
  std::swap(State_, other.State_);
  return *this;
}

TCheckMark TChecker::MarkCheckState() {
  TCheckMark mark;
  mark.State_ = new TCheckMark::TState;
  try {
    mark.State_->Scopes = MarkScopes();
    mark.State_->Line = CurrentToken.Line;
    mark.State_->Warnings = Warn.RunState();
  } catch (...) {
    delete mark.State_;
    mark.State_ = nullptr;
    throw;
  }
  return mark;
}

void TChecker::RewindCheckState(const TCheckMark& mark, bool giveBack) {
  if (!mark.State_) return;
  ResetParserState();
  // The documents of the inputs finished since the mark go with them.
  for (std::size_t i = mark.State_->Scopes.TopScopeCount; i < TopScopes.size(); ++i) {
    if (TopScopes[i]->Document) FreeDocument(TopScopes[i]->Document);
    TopScopes[i]->Document = nullptr;
  }
  RewindScopes(mark.State_->Scopes, giveBack);
  CurrentToken = TToken{};
  CurrentToken.Line = mark.State_->Line;
  Warn.RestoreRunState(mark.State_->Warnings);
}

namespace {

bool IsNative(const TSymbol* symbol) {
  return symbol && symbol->Kind == ikFunction && static_cast<const TFunction*>(symbol)->IsNative;
}

}  // namespace

bool TChecker::CheckedInputsDeclareNatives() const {
  const TName* slots = Names.Slots();
  for (std::size_t i = 0; Names.Capacity() > 1 && i < Names.Capacity(); ++i) {
    const TName& entry = slots[i];
    if (!entry.Length) continue;
    if (IsNative(entry.Earlier)) return true;
    for (const TSymbol* symbol = entry.Bound; symbol; symbol = symbol->Shadowed)
      if (IsNative(symbol)) return true;
  }
  return false;
}

bool TChecker::EarlierInputsDeclareNatives() const {
  if (TopScopes.size() <= 1) return false;  // no file before it, only the built-in types
  // The finished files taken into the names' bindings, and those not yet.
  const TName* slots = Names.Slots();
  for (std::size_t i = 0; Names.Capacity() > 1 && i < Names.Capacity(); ++i)
    if (slots[i].Length && IsNative(slots[i].Earlier)) return true;
  for (std::size_t i = MergedTopScopes; i < TopScopes.size(); ++i)
    for (int b = 0; b < BucketCount; ++b)
      for (const TSymbol* symbol = TopScopes[i]->Buckets[b]; symbol; symbol = symbol->Next)
        if (IsNative(symbol)) return true;
  return false;
}
