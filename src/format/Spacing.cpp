#include "format/Spacing.h"

namespace {

// Bytes that run on into the same token: names, numbers, hex and reals.
bool WordByte(char c) {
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

bool PrefixOperator(TTokenKind kind, TTokenKind before) {
  return (kind == ttSubtract || kind == ttAdd) && !EndsOperand(before);
}

TGap Rule(TTokenKind beforeLeft, const TSpacedToken& left, const TSpacedToken& right) {
  const TTokenKind a = left.Kind, b = right.Kind;
  if (b == ttComment) return TGap::Space;
  if (b == ttComma) return TGap::None;
  if (a == ttComma) return TGap::Space;
  if (a == ttOpenParen || a == ttOpenBracket) return TGap::None;
  if (b == ttCloseParen || b == ttCloseBracket) return TGap::None;
  if (PrefixOperator(a, beforeLeft)) return TGap::None;
  if ((b == ttOpenParen || b == ttOpenBracket) && a == ttIdentifier) return TGap::None;
  return TGap::Space;
}

}  // namespace

bool EndsOperand(TTokenKind kind) {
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

TGap GapBetween(TTokenKind beforeLeft, const TSpacedToken& left, const TSpacedToken& right) {
  const TGap gap = Rule(beforeLeft, left, right);
  return gap == TGap::None && WouldJoin(left.Last, right.First) ? TGap::Space : gap;
}
