// Token kinds and their display names.
#pragma once

#include <cstdint>

// The values are fixed: ranges of them are tested by value (comparison
// operators 20..26, arithmetic operators 27..30) and diagnostics store them
// as bytes.
enum TTokenKind : std::uint8_t {
  ttNone, ttExpression, ttNewLine, ttEnd, ttIdentifier, ttNumber,
  ttOctalNumber, ttFloat, ttHexNumber, ttRawId, ttString, ttColon, ttComma,
  ttSemicolon, ttOpenBrace, ttCloseBrace, ttOpenParen, ttCloseParen,
  ttOpenBracket, ttCloseBracket, ttAssign, ttEqual, ttNotEqual, ttLess,
  ttLessEqual, ttGreater, ttGreaterEqual, ttAdd, ttSubtract, ttDivide,
  ttMultiply, ttGlobals, ttEndGlobals, ttFunction, ttEndFunction, ttNull,
  ttTrue, ttFalse, ttTakes, ttReturns, ttNothing, ttConstant, ttNative,
  ttType, ttExtends, ttArray, ttSet, ttCall, ttAnd, ttNot, ttOr, ttReturn,
  ttLocal, ttIf, ttEndIf, ttThen, ttElse, ttElseIf, ttLoop, ttEndLoop,
  ttExitWhen, ttDebug,
};

inline constexpr int TokenKindCount = ttDebug + 1;

extern const char* const TokenKindNames[TokenKindCount];

// The name of a kind; a value out of range (never produced) names "none".
const char* TokenKindName(unsigned kind);

inline bool IsComparisonOperator(TTokenKind k) { return k >= ttAssign && k <= ttGreaterEqual; }
inline bool IsArithmeticOperator(TTokenKind k) { return k >= ttAdd && k <= ttMultiply; }
