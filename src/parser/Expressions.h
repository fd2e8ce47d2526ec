// Expressions, variable references and function calls. Each routine reads
// one construct and answers its type (a type symbol, or none for a faulty
// operand, which every check accepts silently). Diagnostics about a whole
// operand are placed on a source span that the routines widen as they
// consume tokens.
#pragma once

#include <cstdint>

#include "parser/ParseHelpers.h"
#include "scanner/Scanner.h"
#include "types/Scopes.h"

TTypeSymbol* ParseExpression(TSourceSpan& span);
// Reads an expression that must convert to `expected`; answers its span.
TSourceSpan ParseExpressionOfType(TTypeSymbol* expected);
TTypeSymbol* ParseComparison(TSourceSpan& span);
TTypeSymbol* ParseArithmetic(TSourceSpan& span);
TTypeSymbol* ParsePrimary(TSourceSpan& span);

// The operators of the comparison, arithmetic and logic levels: after an
// operand, any other token ends the expression.
inline constexpr std::uint64_t ChainOperators =
    ((parse::Bit(ttMultiply) << 1) - parse::Bit(ttAssign)) | parse::Bit(ttAnd) | parse::Bit(ttOr);

// The rest of an expression whose first operand has been read onto `chain`
// and is followed by one of ChainOperators.
TTypeSymbol* ContinueExpression(TSourceSpan& chain, TTypeSymbol* first);

// ParseExpression on a span just taken at the expression's first token (the
// current token), which serves as the chain's span itself. Most operands are
// a single literal, name or call followed by "," ")" or a line break: the
// primary is read once and the levels above it are entered only when one of
// their operators follows.
inline TTypeSymbol* ParseExpressionAt(TSourceSpan& chain) {
  TTypeSymbol* type = ParsePrimary(chain);
  return parse::InSet(ChainOperators, CurrentToken.Kind) ? ContinueExpression(chain, type) : type;
}

TTypeSymbol* ParseVariableReference(TSourceSpan& span, TVariableSymbol* variable);
// The function the last "function NAME" named, and where that reference ended.
extern TFunction* CodeReference;
extern const char* CodeReferenceEnd;
// Answers the number of arguments, or -1 when no argument list follows.
std::int32_t ParseArgumentList(TSourceSpan& span, TFunction* function);
TTypeSymbol* ParseFunctionCall(TSourceSpan& span, TFunction* function);
