// Expressions, variable references and function calls. Each routine (the
// checker's, check/Checker.h) reads one construct and answers its type (a
// type symbol, or none for a faulty operand, which every check accepts
// silently). Diagnostics about a whole operand are placed on a source span
// that the routines widen as they consume tokens.
#pragma once

#include <cstdint>

#include "parser/ParseHelpers.h"

// The operators of the comparison, arithmetic and logic levels: after an
// operand, any other token ends the expression.
inline constexpr std::uint64_t ChainOperators =
    ((parse::Bit(ttMultiply) << 1) - parse::Bit(ttAssign)) | parse::Bit(ttAnd) | parse::Bit(ttOr);
