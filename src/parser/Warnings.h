// The opt-in warnings that the parser decides: what the one pass records for
// them (reads of variables, what some natives are, calls of functions that
// wait) and what is judged at the end of a function or of a document (names
// never read, globals never set, ExecuteFunc names). With every such warning
// off, the parse records nothing: the switches below are read once per
// document, and each hook is a test of one of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "scanner/Scanner.h"
#include "types/Scopes.h"

namespace warn {

// Which groups of warnings are on for the document being parsed.
extern bool TrackReads;       // unused-local, unused-parameter, uninit-global
extern bool FunctionTraits;   // the warnings about particular natives and callbacks
extern bool Literals;         // long-string, int-range, array-index-range, div-zero
extern bool Blocks;           // unreachable-code, empty-block
extern bool AndOrMix;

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
TRunState RunState();
void RestoreRunState(const TRunState& state);
// Reports what can be judged only once the document is read.
void FinishDocument();

// --- declarations ------------------------------------------------------------

// A function or native was declared (CurrentToken was its name).
void FunctionDeclared(TFunction& function);
// A local or parameter was declared at the token `name`.
void VariableDeclared(TVariableSymbol& variable, const TToken& name);
// A global was declared; `value` is the span of its initial value, if any.
void GlobalDeclared(TVariableSymbol& variable, const TSourceSpan* value);
// The function's body is read: its locals that were never read are reported.
void FunctionFinished(TFunction& function);

// --- uses ----------------------------------------------------------------------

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

}  // namespace warn
