// The opt-in warnings that the parser decides: what the one pass records for
// them (reads of variables, what some natives are, calls of functions that
// wait) and what is judged at the end of a function or of a document (names
// never read, globals never set, ExecuteFunc names). With every such warning
// off, the parse records nothing: the switches below are read once per
// document, and each hook is a test of one of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/Documents.h"
#include "scanner/Scanner.h"
#include "types/Scopes.h"

class TChecker;

// The warnings' part of a checker: the switches, what the document being
// parsed has recorded, and the run's state.
class TWarnings {
 public:
  explicit TWarnings(TChecker& checker) : C(checker) {}
  TWarnings(const TWarnings&) = delete;
  TWarnings& operator=(const TWarnings&) = delete;

  // Which groups of warnings are on for the document being parsed.
  bool TrackReads = false;       // unused-local, unused-parameter, uninit-global
  bool FunctionTraits = false;   // the warnings about particular natives and callbacks
  bool Literals = false;         // long-string, int-range, array-index-range, div-zero
  bool Blocks = false;           // unreachable-code, empty-block
  bool AndOrMix = false;

  // Reads the switches from the rules in force and forgets what the last
  // document recorded.
  void BeginDocument();
  // The run's state (JASS_MAX_ARRAY_SIZE from the natives) back to none.
  void BeginRun();
  // The run's state as it is now, and put back: a mark of the check state
  // keeps it, since an input checked after the mark may change it.
  struct TRunState {
    std::int64_t MaxArraySize = 0;
  };
  TRunState RunState() const;
  void RestoreRunState(const TRunState& state);
  // Reports what can be judged only once the document is read.
  void FinishDocument();

  // --- declarations ----------------------------------------------------------

  // A function or native was declared (CurrentToken was its name).
  void FunctionDeclared(TFunction& function);
  // A local or parameter was declared at the token `name`.
  void VariableDeclared(TVariableSymbol& variable, const TToken& name);
  // A global was declared; `value` is the span of its initial value, if any.
  void GlobalDeclared(TVariableSymbol& variable, const TSourceSpan* value);
  // The function's body is read: its locals that were never read are reported.
  void FunctionFinished(TFunction& function);

  // --- uses --------------------------------------------------------------------

  // A variable is read at the token `name` (not the target of a set).
  void VariableRead(TVariableSymbol& variable, const TToken& name);
  // A function is called at the token `name` (its arguments not read yet).
  void FunctionCalled(TFunction& function, const TToken& name);
  // An argument of a call of `callee` was read: its index, its span, whether
  // it was one string literal, and the function it named when it was
  // "function NAME".
  void ArgumentRead(const TFunction& callee, std::uint32_t index, const TSourceSpan& span, bool stringLiteral,
                    TFunction* code);
  // "function NAME" names the function.
  void FunctionUsedAsCode(TFunction& function);
  // A string literal token, an integer literal token.
  void StringLiteral(const TToken& token);
  void IntegerLiteral(const TToken& token);
  // An array index was read onto the span.
  void ArrayIndex(const TSourceSpan& index);
  // A divisor of "/" in an arithmetic chain of the given running type.
  void Divisor(const TSourceSpan& divisor, TTypeSymbol* running);
  // One chain of "and"/"or" had both operators.
  void AndOrMixed(const TSourceSpan& chain);
  // A statement begins after a return in the same block; a block is empty
  // (CurrentToken is the token that ends it).
  void Unreachable(const TToken& statement);
  void EmptyBlock(const TToken& keyword);

 private:
  struct TDeclared {
    TVariableSymbol* Variable;
    TToken Name;
  };
  struct TParameters {
    TFunction* Function;
    std::vector<TDeclared> Unread;
  };
  struct TExecuteFuncName {
    std::string Name;
    TSourceSpan Span;
  };

  bool On(TErrorKind kind) const;
  void Report(TErrorKind kind, const TToken& token, const TSymbol* subject);
  void ReportAt(TErrorKind kind, const TSourceSpan& span, const TSymbol* subject = nullptr);

  TChecker& C;
  // What the document being parsed has recorded.
  std::vector<TDeclared> Locals_;              // the open function's locals and parameters
  std::vector<TParameters> UnreadParameters_;  // per finished function, judged at the document's end
  std::vector<TDeclared> GlobalReads_;         // first reads of globals without a value then
  std::vector<TExecuteFuncName> ExecuteFuncNames_;
  // JASS_MAX_ARRAY_SIZE as the natives of the run declare it; 0 while unknown.
  std::int64_t MaxArraySize_ = 0;
};
