// The checker: everything a check changes, in one object that a front end
// owns. The scanner's cursor and token, the parser's state, the scopes and
// symbols, the name table, the arenas, the built-in types, the rules in
// force, the diagnostics' bookkeeping, the warnings' state, the candidates
// of suggestions and the observer of declarations all live here; the operations of every module of the core
// are its members, defined in the module's own source files (the scanner's
// in scanner/, the parser's in parser/, ...). Two checkers never touch each
// other: a program may own as many as it has uses for, on as many threads.
//
// A run goes: BeginCheckRun (the built-in types), then each input in order
// with CheckNextInput (the natives first, then the scripts, each seeing the
// global declarations of the ones before), or all of them at once with
// CheckInputs. Front ends that check many inputs after one set of natives
// take a mark after the natives (MarkCheckState) and rewind to it after
// each input (RewindCheckState).
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/Check.h"
#include "documents/Documents.h"
#include "documents/Rules.h"
#include "parser/Expressions.h"
#include "parser/Statements.h"
#include "parser/Warnings.h"
#include "scanner/Names.h"
#include "scanner/Scanner.h"
#include "types/Arena.h"
#include "types/Scopes.h"
#include "types/Suggestions.h"
#include "types/TypesUtils.h"

class TChecker : public TScannerState,
                 public TReportState,
                 public TRulesInForce,
                 public TScopeState,
                 public TBuiltinTypes,
                 public TParserState {
 public:
  TChecker();
  ~TChecker();
  TChecker(const TChecker&) = delete;
  TChecker& operator=(const TChecker&) = delete;

  // --- the run (check/Check.cpp) -----------------------------------------------

  // Checks the inputs from the start of a run; answers the exit status: 0
  // when nothing was reported, 1 when the last event was an input's
  // diagnostics, -1 when it was a failure. A failure that escapes the
  // per-input handling (one thrown by FinishFile or FinishRun) propagates to
  // the caller. The declarations stay available until the next CheckInputs
  // or ReleaseCheckState. The rules are those of `rules` for every input
  // that has none of its own.
  int CheckInputs(const std::vector<TCheckInput>& inputs, TCheckSink& sink, const TRuleSettings& rules = {});

  // Puts the checker back to its state before any input.
  void BeginCheckRun();
  // Checks one input after the inputs checked so far in this run and
  // reports it to the sink (ReportFile, also for a failure); answers its
  // report for FinishFile, which is the caller's to call. Its declarations
  // stay for the inputs after it until a rewind. The run's exit status
  // (CheckInputs's answer) is CheckExitStatus().
  TFileReport CheckNextInput(const TCheckInput& input, TCheckSink& sink, const TRuleSettings& rules = {});
  int CheckExitStatus() const { return ExitCode; }

  // Marks the run as it is now (std::bad_alloc when there is no room for
  // the copy of the name table, which changes nothing).
  TCheckMark MarkCheckState();
  // Forgets every input checked since the mark: its documents, symbols and
  // names. With giveBack, the memory they took goes back to the system (as
  // after a failure); without, the arenas keep it for the next input. The
  // exit status is left alone: it belongs to the run's report.
  void RewindCheckState(const TCheckMark& mark, bool giveBack = false);

  // Releases what the last run left: documents, symbols, scopes.
  void ReleaseCheckState();

  // A number that changes whenever the state is begun again or released
  // (BeginCheckRun, ReleaseCheckState, and so CheckInputs): a front end that
  // keeps a run between uses learns from it whether its marks still hold.
  std::uint64_t CheckRunNumber() const { return RunNumber_; }
  // How many inputs CheckNextInput has been asked to check: lets tests see
  // what a front end that keeps a run checks again.
  std::uint64_t CheckedInputCount() const { return InputCount_; }

  // Whether an input checked so far in this run (and not rewound) declares
  // a native function: without one, undeclared names in a script most
  // likely stand for the natives that were not given. Looks at every name:
  // for a hint after a report, not for every input.
  bool CheckedInputsDeclareNatives() const;
  // The same for the inputs finished before the one being checked (a
  // script's own natives, as maps declare some, aside): whether natives
  // precede it.
  bool EarlierInputsDeclareNatives() const;

  // Told of declarations and uses while set.
  TCheckObserver* Observer = nullptr;
  // Told of string literals and raw ids while set; an input's own
  // (TCheckInput::Literals) takes its place while that input is checked.
  TLiteralObserver* LiteralObserver = nullptr;
  // Whether an undeclared name is given the nearest declared name as its
  // suggestion (TParseError::Extra): a search of the names in scope, which
  // a front end whose report shows no suggestions turns off.
  bool SuggestNames = true;

  TNameTable Names;
  // Everything that lives to the end of the run. Its first block is small
  // and from the heap: a run that checks little (an empty file) then
  // touches none of the big blocks, whose first touch costs most of a
  // start-up.
  TArena SymbolArena{std::size_t{64} << 10, true};
  // Local variables of the function being parsed.
  TArena LocalArena;
  TWarnings Warn{*this};
  // Made when the first suggestion is looked for.
  std::unique_ptr<TSuggestionState> Suggest;

  // --- the scanner (scanner/) --------------------------------------------------

  // Opens a document on a zero-terminated text and scans its first token.
  // `readableEnd` is one past the last byte of the text's buffer that may be
  // read (at least one past its zero byte): the scanner reads blocks of
  // bytes up to there. Without it, the text is measured for it.
  TDocumentInfo* OpenDocument(const char* text, const char* readableEnd);
  TDocumentInfo* OpenDocument(const char* text);

  // Scans with the handlers of the level (scanner/ByteRuns.h; by default
  // BestScanLevel()), which must be available on this processor. Every
  // level gives the same tokens and diagnostics.
  void SetScanLevel(TScanLevel level);
  TScanLevel ScanLevelInUse() const { return ScanLevel_; }

  // Scans the next token into CurrentToken. Handlers that produce no token
  // (comments, runs of invalid bytes) leave Kind as ttNone and the loop goes
  // on, so long runs of them never deepen the call stack. Whitespace, the
  // most common of them, is stepped over right here, exactly as
  // HandleWhitespace would, without a call.
  void NextToken() {
    do {
      while (IsWhitespace(*Cursor)) ++Cursor;
      CurrentToken.Start = Cursor;
      CurrentToken.ErrorLatch = false;
      Handlers[static_cast<unsigned char>(*Cursor)](*this);
    } while (CurrentToken.Kind == ttNone);
  }

  // Checks that the current token has the given kind; reports ekExpected if not.
  bool ExpectToken(TTokenKind kind, bool advanceOnMatch, bool skipOnMismatch) {
    if (CurrentToken.Kind != kind) {
      ReportExpected(kind, skipOnMismatch);
      return false;
    }
    if (advanceOnMatch) NextToken();
    return true;
  }

  // Takes the current token into the span and moves on.
  void ExtendSpan(TSourceSpan& span) {
    span.End = CurrentToken.End;
    NextToken();
  }

  TSourceSpan CurrentSpan() const { return SpanOfToken(CurrentToken); }

  // The character handlers: one routine per class of first byte. Each
  // consumes one token (or something to skip), sets its kind and end, keeps
  // the line count and records the scanner's own diagnostics. One table per
  // scan level; they differ in the handlers of the tokens whose bytes are
  // long runs (comments, strings), which take the level's TRuns.
  using TCharHandler = ::TCharHandler;
  static const std::array<TCharHandler, 256> CharHandlerTables[ScanLevelCount];
  // The handler of bytes that start no token.
  static const TCharHandler InvalidHandler;

  void HandleEndOfText();
  void HandleNewLine();
  void HandleWhitespace();
  template <class TRuns>
  void HandleSlash();
  void HandleComma();
  void HandleOpenParen();
  void HandleCloseParen();
  void HandleOpenBracket();
  void HandleCloseBracket();
  void HandlePlus();
  void HandleMinus();
  void HandleStar();
  void HandleEquals();
  void HandleExclamation();
  void HandleLess();
  void HandleGreater();
  void HandlePoint();
  void HandleDigit();
  void HandleZero();
  void HandleDollar();
  void HandleRawId();
  template <class TRuns>
  void HandleString();
  void HandleInvalid();
  // The identifier's bytes are read once; its entry in the name table says
  // whether it is a keyword and holds its hash.
  void HandleIdentifier();

  // --- documents and diagnostics (documents/) -------------------------------------

  void FreeDocument(TDocumentInfo* document);

  TParseError* NewError(TErrorKind kind) { return NewErrorAtToken(kind, CurrentToken); }
  TParseError* NewErrorAtToken(TErrorKind kind, const TToken& token);
  TParseError* NewErrorAtPosition(TErrorKind kind, const TSourceSpan& span);
  // Records the diagnostic in the current document under the rules in force
  // and the one-diagnostic-per-token rule; answers whether it was kept.
  bool AddError(TParseError* error);
  void RemoveError(TParseError* error);
  // Releases a diagnostic that is in no list. The diagnostic being made (the
  // latest, not yet added) gives its memory back at once; any other stays in
  // its document's pool until the document is released.
  void FreeError(TParseError* error);
  // Releases all of a document's diagnostics at once (once they are reported).
  void ReleaseErrors(TDocumentInfo& document);

  // A recorded diagnostic that may be withdrawn later (the type mismatch of
  // a return statement). While it holds the current token's latch, the first
  // diagnostic that the latch drops is kept aside instead of released, so
  // that withdrawing the watched diagnostic never leaves its token's fault
  // unreported. Watching another diagnostic (or none) releases what was kept
  // for the last.
  void WatchWithdrawable(TParseError* error);
  // Removes the watched diagnostic; a diagnostic kept aside for it takes its
  // place in the list.
  void WithdrawError(TParseError* error);

  void ReportExpected(TTokenKind expected, bool advance);
  void ReportUnexpected(bool advance);
  void ReportUnexpectedIdentifier(const TSymbol* symbol, bool advance);

  // Suppression comments (documents/Suppressions.h).
  void NoteSuppressionComment(const char* start, const char* end);
  void ApplySuppressions(TDocumentInfo& document);

  // --- scopes and symbols (types/Scopes.cpp) -----------------------------------

  // A new document scope with its own bucket table, cleared.
  TScope* NewDocumentScope();
  // Empties the scope; its symbols are no longer found by name.
  void ClearScope(TScope& scope);
  // Unbinds the names of a scope given up before it was finished (a file
  // whose check failed); its symbols are no longer found by name.
  void ForgetScopeNames(TScope& scope);

  // Function scopes share one bucket table while their function is parsed;
  // closing the scope moves its symbols out of the shared table, so a
  // function costs no table of its own. Only one function scope is open at
  // a time.
  TScope* NewLocalScope(TScope* parent);
  void CloseLocalScope(TScope& scope);
  // Empties the shared table after a parse that was cut short.
  void ResetLocalBuckets();

  void DeclareSymbol(TScope& scope, TSymbol* symbol);
  // Names the symbol after CurrentToken and inserts it; the name is copied
  // to nameRoom when given (room the caller reserved behind the record).
  void DeclareIdentifier(TScope& scope, TSymbol* symbol, char* nameRoom = nullptr);
  TTypeSymbol* NewTypeSymbol(TScope& scope);
  TVariableSymbol* NewVariableSymbol(TScope& scope);
  // A local variable of the function being parsed: allocated in LocalArena.
  TVariableSymbol* NewLocalVariableSymbol(TScope& scope);
  TFunction* NewFunctionSymbol(TScope& scope);

  TSymbol* FindSymbol(const TScope& scope, bool searchOuter);
  // The global declaration of a name given as text (a scope still open,
  // then the finished files), without any current token; none when there
  // is none.
  TSymbol* FindGlobalByText(std::string_view name);
  TSymbol* FindInOuterScopes(const TScope& scope);
  TSymbol* FindSymbolOfKind(const TScope& scope, TIdentifierKind kind);
  TTypeSymbol* FindType(const TScope& scope, bool advance);
  TVariableSymbol* FindVariable(const TScope& scope, bool advance);
  TFunction* FindFunction(const TScope& scope, bool advance);

  // Makes the type's chain record (and its ancestors') current.
  const TTypeChain& RefreshTypeChain(TTypeSymbol& type);
  const TTypeChain& TypeChainOf(TTypeSymbol& type) {
    return type.Chain.Stamp == TypeChainStamp ? type.Chain : RefreshTypeChain(type);
  }
  // The last type along ParentType: the type itself for a root, none for none.
  TTypeSymbol* RootType(TTypeSymbol* type) { return type ? TypeChainOf(*type).Root : nullptr; }
  // Whether `ancestor` is the type itself or found along its ParentType chain.
  bool IsSameOrAncestorType(TTypeSymbol* ancestor, TTypeSymbol* type);
  // Sets a type's parent unless the type would become its own ancestor;
  // answers whether it was set. The parent chain therefore always ends.
  bool SetParentType(TTypeSymbol& type, TTypeSymbol* parent);

  // Empties the scope at the end of a run; the symbols' memory goes with the
  // arena and their names' bindings with the name table (ReleaseScopes).
  void FreeScopeSymbols(TScope& scope);

  TScopesMark MarkScopes();
  // `giveBack`: also give the arenas' unused blocks back to the system (after
  // a failure, or to keep a long-lived process small), rather than keep them
  // for the next file.
  void RewindScopes(const TScopesMark& mark, bool giveBack);
  static void ReleaseScopesMark(TScopesMark& mark);

  // Start-up and shutdown of the symbol tables.
  void InitScopes();
  void ReleaseScopes();

  // --- built-in types and type relations (types/TypesUtils.cpp) -----------------

  // Start-up: puts BuiltinScope first in TopScopes and declares the 13 types.
  void InitBuiltinTypes();
  TTypeSymbol* DeclareBuiltinType(const char* name, TBuiltinType builtin);

  bool CanConvertRoot(const TTypeSymbol* from, const TTypeSymbol* to) const;
  bool CanConvert(TTypeSymbol* from, TTypeSymbol* to);
  bool CanCombine(const TTypeSymbol* a, const TTypeSymbol* b) const;
  TTypeSymbol* CheckNumeric(TTypeSymbol* type, const TSourceSpan& span);
  // Whether the root is integer, real or one of their constant types.
  bool IsNumericRoot(const TTypeSymbol* root) const {
    return root == TypeIntegerConstant || root == TypeInteger || root == TypeRealConstant || root == TypeReal;
  }
  // Whether the root is boolean or "boolean constant".
  bool IsBooleanRoot(const TTypeSymbol* root) const { return root == TypeBoolean || root == TypeBooleanConstant; }

  // --- suggestions (types/Suggestions.cpp) ---------------------------------------

  // The nearest declared name to an undeclared `text` (a view into the
  // document's text) among the symbols of the kinds in `kinds` (bits
  // 1 << TIdentifierKind) that are seen where the parser is; none when no
  // name is near enough. See types/Suggestions.h.
  const TSymbol* SuggestName(std::string_view text, unsigned kinds);
  // The conversion native (an index into ConversionNatives) that turns a
  // value of `from` into `to`, when both are built-in and the run declares
  // it; 0 when none does.
  std::uint8_t ConversionFor(TTypeSymbol* from, TTypeSymbol* to);

  // --- the parser (parser/) ------------------------------------------------------

  // Parses one whole document opened for scanning; returns at ttEnd.
  void ParseDocument(TScope& scope);
  // Puts the parser state back to its values outside any document.
  void ResetParserState();
  // Ends a declaration or statement: a line break (or the end of the text),
  // then any empty lines.
  void ExpectEndOfStatement();

  void ParseGlobalsBlock();
  void ParseGlobalVariable();
  void ParseTypeDeclaration();
  void ParseFunctionDeclaration();
  void ParseFunctionHeader(TFunctionHeader& header);
  void ParseLocalDeclaration(TTypeSymbol* given);

  void ParseStatement();
  void ParseIdentifierStatement();
  void ParseSetStatement(TVariableSymbol* given);
  void ParseCallStatement(TFunction* given);
  void ParseReturnStatement();
  void ParseIfStatement();
  void ParseLoopStatement();
  void ParseExitwhenStatement();

  TTypeSymbol* ParseExpression(TSourceSpan& span);
  // Reads an expression that must convert to `expected`; answers its span.
  TSourceSpan ParseExpressionOfType(TTypeSymbol* expected);
  TTypeSymbol* ParseComparison(TSourceSpan& span);
  TTypeSymbol* ParseArithmetic(TSourceSpan& span);
  TTypeSymbol* ParsePrimary(TSourceSpan& span);
  // The rest of an expression whose first operand has been read onto
  // `chain` and is followed by one of ChainOperators.
  TTypeSymbol* ContinueExpression(TSourceSpan& chain, TTypeSymbol* first);
  // ParseExpression on a span just taken at the expression's first token
  // (the current token), which serves as the chain's span itself. Most
  // operands are a single literal, name or call followed by "," ")" or a
  // line break: the primary is read once and the levels above it are
  // entered only when one of their operators follows.
  TTypeSymbol* ParseExpressionAt(TSourceSpan& chain);
  TTypeSymbol* ParseVariableReference(TSourceSpan& span, TVariableSymbol* variable);
  // Answers the number of arguments, or -1 when no argument list follows.
  std::int32_t ParseArgumentList(TSourceSpan& span, TFunction* function);
  TTypeSymbol* ParseFunctionCall(TSourceSpan& span, TFunction* function);

  // Token tests and the common ways of recording a diagnostic.
  bool Is(TTokenKind kind) const { return CurrentToken.Kind == kind; }
  // Consumes the token if it is there, else reports it missing and consumes nothing.
  void Expect(TTokenKind kind) { ExpectToken(kind, true, false); }
  // Consumes the token if it is there; answers whether it was.
  bool Accept(TTokenKind kind) {
    if (!Is(kind)) return false;
    NextToken();
    return true;
  }
  // Records a diagnostic about a symbol at a token (usually a saved copy).
  void ReportAt(TErrorKind kind, const TToken& token, const TSymbol* subject = nullptr) {
    TParseError* error = NewErrorAtToken(kind, token);
    error->Subject = subject;
    AddError(error);
  }
  // Records a diagnostic about one or two symbols or types at a span.
  void ReportAtSpan(TErrorKind kind, const TSourceSpan& span, const TSymbol* subject,
                    const TSymbol* extra = nullptr) {
    TParseError* error = NewErrorAtPosition(kind, span);
    error->Subject = subject;
    error->Extra = extra;
    AddError(error);
  }

 private:
  // The scanner's handlers' common steps (scanner/ScannerHandlers.cpp).
  void SkipDigits();
  void Finish(TTokenKind kind);
  void Single(TTokenKind kind);
  void WithEquals(TTokenKind alone, TTokenKind withEquals);
  void Report(TErrorKind kind);
  void FinishFloat(bool digitsBefore);
  void FinishHex();
  void StepOverLineBreak();
  void TakeName(TName* name);
  void TakeNewName(const char* start, std::uint32_t length, std::uint32_t fullHash);

  // Diagnostics' bookkeeping (documents/Documents.cpp).
  TParseError* MakeError(TErrorKind kind, TDocumentInfo* document);
  // A diagnostic that is kept is no longer the one being made: releasing it
  // later leaves the pool as it is.
  void KeepInPool(const TParseError* error) {
    if (error == Making.Error) Making.Error = nullptr;
  }
  void AppendError(TParseError* error);

  // Scopes' internals (types/Scopes.cpp).
  TSymbol* FindTokenInScope(const TScope& scope);
  TName& EntryOf(const TSymbol& symbol);
  void Unbind(TSymbol* symbol);
  void UnbindScope(TScope& scope);
  void AppendToBucket(TScope& scope, std::uint8_t hash, TSymbol* symbol, TName& name);
  void ReportAlreadyDeclared(const TSymbol* existing, bool strictOnly = false);
  void ReportShadowing(TErrorKind kind, const TSymbol* hidden);
  template <typename T>
  T* NewSymbolRecord(TArena& arena, char*& nameRoom);
  template <typename T>
  T* NewDeclaredSymbol(TScope& scope, TArena& arena);
  TSymbol* FindOfKind(const TScope& scope, TIdentifierKind kind, bool advance);
  void LinkTypeChain(TTypeSymbol& type);
  void RetireScopeTables(TScope& scope);
  void MergeFinishedScope(TScope& scope);
  void UpdateFinishedScopes();
  void ResetFinishedScopes();

  // The parser's internals (parser/Statements.cpp, parser/Expressions.cpp).
  bool ParseStatements(std::uint64_t endTokens);
  void CheckDeclarationOrder(const TToken& keyword);
  bool ParseDebuggableStatement();
  void ParseDebugPrefix();
  // Answers the diagnostic when it was kept.
  TParseError* ReportMismatch(const TSourceSpan& span, TTypeSymbol* from, TTypeSymbol* to) {
    return ReportTypeMismatch(ekTypeMismatch, span, from, to);
  }
  // The current token as an undeclared name, with the nearest name of the
  // kinds (bits 1 << TIdentifierKind) as its suggestion.
  void ReportUndeclared(unsigned kinds);
  // Mismatches of a comparison's operands and of an argument, marked when
  // only the strict profile reports them.
  void ReportComparisonMismatch(const TSourceSpan& span, TTypeSymbol* type, TTypeSymbol* first, bool equality);
  void ReportArgumentMismatch(const TSourceSpan& span, TTypeSymbol* type, TTypeSymbol* parameterType);
  // A type mismatch (or a return-in-loop warning) with the conversion native
  // that mends it, if any; answers the diagnostic when it was kept.
  TParseError* ReportTypeMismatch(TErrorKind kind, const TSourceSpan& span, TTypeSymbol* from, TTypeSymbol* to);
  TTypeSymbol* CheckLogicOperand(TTypeSymbol* type, const TSourceSpan& span);
  struct TArithmeticState;
  void CheckArithmeticOperand(TArithmeticState& s, TTypeSymbol* t);
  struct TComparisonState;
  void CheckComparisonOperand(TComparisonState& s, TTypeSymbol* t);
  bool CanCompare(TTypeSymbol* a, TTypeSymbol* b);
  TTypeSymbol* ParseLiteral(TSourceSpan& span, TTypeSymbol* type);
  void NoteLiteral(TTokenKind kind);
  TTypeSymbol* ParseName(TSourceSpan& span);
  TTypeSymbol* ParseFunctionReference(TSourceSpan& span);
  TTypeSymbol* ParseParenthesized(TSourceSpan& span);
  TTypeSymbol* ParsePrefixed(TSourceSpan& span);
  TTypeSymbol* ContinueArithmetic(TSourceSpan& operand, TTypeSymbol* first);
  TTypeSymbol* ParseArithmeticAt(TSourceSpan& operand);
  TTypeSymbol* ContinueOrdering(TSourceSpan& operand, TTypeSymbol* left);
  TTypeSymbol* ContinueGameComparison(TSourceSpan& operand, TTypeSymbol* first);
  TTypeSymbol* ContinueComparison(TSourceSpan& operand, TTypeSymbol* first);
  TTypeSymbol* ParseComparisonAt(TSourceSpan& operand);
  TTypeSymbol* ContinueLogic(TSourceSpan& chain, TTypeSymbol* first);
  bool CanPass(TTypeSymbol* type, TTypeSymbol* parameterType);

  // Suggestions' internals (types/Suggestions.cpp).
  void PrepareSuggestions();
  void CatchUpSuggestions();

  // The run's internals (check/Check.cpp).
  TFileReport CheckAndReport(const TCheckInput& input, TCheckSink& sink, std::uint32_t& written);
  void ForgetFailedInput(const TArena::TMark& symbols, const TArena::TMark& locals);
  void ReportFailure(const TCheckInput& input, const TCheckFailure& failure, TCheckSink& sink);

  std::uint64_t RunNumber_ = 0;
  std::uint64_t InputCount_ = 0;
  TScanLevel ScanLevel_ = slScalar;
};

inline TTypeSymbol* TChecker::ParseExpressionAt(TSourceSpan& chain) {
  TTypeSymbol* type = ParsePrimary(chain);
  return parse::InSet(ChainOperators, CurrentToken.Kind) ? ContinueExpression(chain, type) : type;
}
