#include "format/Spacing.h"

#include <array>

namespace {

// Bytes that run on into the same token: names, numbers, hex and reals.
constexpr bool WordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '$';
}

// Whether the two tokens, put side by side, could scan otherwise than as
// these two: `a` `b` as `ab`, `1` `.5` as `1.5`, `=` `=` as `==`, `/` `/`
// as a comment. (A token that is one byte of punctuation, `(` `)` `[` `]`
// `,` `-` `+`, ends where it starts, and every other token the rules let
// touch ends before such a byte; these are all the rules let touch.)
bool WouldJoin(char last, char first) {
  if (WordByte(last) && WordByte(first)) return true;
  if ((last == '=' || last == '<' || last == '>' || last == '!') && first == '=') return true;
  return last == '/' && first == '/';
}

constexpr bool EndsAnOperand(TTokenKind kind) {
  switch (kind) {
    case ttIdentifier:
    case ttNumber:
    case ttOctalNumber:
    case ttFloat:
    case ttHexNumber:
    case ttRawId:
    case ttString:
    case ttCloseParen:
    case ttCloseBracket:
    case ttTrue:
    case ttFalse:
    case ttNull: return true;
    default: return false;
  }
}

// The rules by the kinds of the two tokens, in order, the first that
// applies deciding; a `-` or `+` that the rules before leave open is none
// when it is a prefix one, which the token before it tells.
enum TRule : unsigned char { ruNone, ruSpace, ruSpaceUnlessPrefix };

constexpr TRule RuleOf(TTokenKind a, TTokenKind b) {
  if (b == ttComment) return ruSpace;
  if (b == ttComma) return ruNone;
  if (a == ttComma) return ruSpace;
  if (a == ttOpenParen || a == ttOpenBracket) return ruNone;
  if (b == ttCloseParen || b == ttCloseBracket) return ruNone;
  if (a == ttSubtract || a == ttAdd) return ruSpaceUnlessPrefix;
  if ((b == ttOpenParen || b == ttOpenBracket) && a == ttIdentifier) return ruNone;
  return ruSpace;
}

constexpr auto Rules = [] {
  std::array<std::array<TRule, TokenKindCount>, TokenKindCount> table{};
  for (int a = 0; a < TokenKindCount; ++a)
    for (int b = 0; b < TokenKindCount; ++b) table[a][b] = RuleOf(static_cast<TTokenKind>(a), static_cast<TTokenKind>(b));
  return table;
}();

}  // namespace

bool EndsOperand(TTokenKind kind) { return EndsAnOperand(kind); }

TGap GapBetween(TTokenKind beforeLeft, const TSpacedToken& left, const TSpacedToken& right) {
  const TRule rule = left.Kind < TokenKindCount && right.Kind < TokenKindCount ? Rules[left.Kind][right.Kind] : ruSpace;
  if (rule == ruSpace || (rule == ruSpaceUnlessPrefix && EndsAnOperand(beforeLeft))) return TGap::Space;
  return WouldJoin(left.Last, right.First) ? TGap::Space : TGap::None;
}
