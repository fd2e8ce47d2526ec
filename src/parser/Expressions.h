// Expressions, variable references and function calls. Each routine reads
// one construct and answers its type (a type symbol, or none for a faulty
// operand, which every check accepts silently). Diagnostics about a whole
// operand are placed on a source span that the routines widen as they
// consume tokens.
#pragma once

#include <cstdint>

#include "scanner/Scanner.h"
#include "types/Scopes.h"

TTypeSymbol* ParseExpression(TSourceSpan& span);
// ParseExpression on a span just taken at the expression's first token (the
// current token), which serves as the chain's span itself.
TTypeSymbol* ParseExpressionAt(TSourceSpan& span);
void ParseExpressionOfType(TTypeSymbol* expected);
TTypeSymbol* ParseComparison(TSourceSpan& span);
TTypeSymbol* ParseArithmetic(TSourceSpan& span);
TTypeSymbol* ParsePrimary(TSourceSpan& span);

TTypeSymbol* ParseVariableReference(TSourceSpan& span, TVariableSymbol* variable);
// Answers the number of arguments, or -1 when no argument list follows.
std::int32_t ParseArgumentList(TSourceSpan& span, TFunction* function);
TTypeSymbol* ParseFunctionCall(TSourceSpan& span, TFunction* function);
