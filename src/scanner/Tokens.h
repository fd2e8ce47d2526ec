// Token kinds. Their display names, the keywords' texts and the built-in
// types are in scanner/LanguageFacts.h.
#pragma once

#include <cstdint>

// The values are fixed: ranges of them are tested by value (comparison
// operators 20..26, arithmetic operators 27..30, keywords 31..61), sets of
// them are 64-bit masks, and diagnostics store them as bytes. The kinds after
// the keywords come only out of a token stream (scanner/TokenStream.h),
// never to the parser.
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
  ttComment,  // a `//` comment, to the end of its line
  ttInvalid,  // a run of bytes that start no token
};

inline constexpr int TokenKindCount = ttInvalid + 1;
static_assert(TokenKindCount <= 64, "sets of kinds are 64-bit masks");

inline bool IsComparisonOperator(TTokenKind k) { return k >= ttAssign && k <= ttGreaterEqual; }
inline bool IsArithmeticOperator(TTokenKind k) { return k >= ttAdd && k <= ttMultiply; }
