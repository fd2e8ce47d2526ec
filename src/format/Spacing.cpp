#include "format/Spacing.h"

namespace {

// Bytes that run on into the same token: names, numbers, hex and reals.
bool WordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '$';
}

// Whether the two texts, put side by side, could scan otherwise than as
// these two tokens: `a` `b` as `ab`, `1` `.5` as `1.5`, `=` `=` as `==`,
// `/` `/` as a comment.
bool WouldJoin(std::string_view left, std::string_view right) {
  if (left.empty() || right.empty()) return true;
  const char last = left.back(), first = right.front();
  if (WordByte(last) && WordByte(first)) return true;
  if ((last == '=' || last == '<' || last == '>' || last == '!') && first == '=') return true;
  return last == '/' && first == '/';
}

bool PrefixOperator(const TSpacedToken& token, const TSpacedToken& before) {
  return (token.Kind == ttSubtract || token.Kind == ttAdd) && !EndsOperand(before.Kind);
}

TGap Rule(const TSpacedToken& beforeLeft, const TSpacedToken& left, const TSpacedToken& right) {
  const TTokenKind a = left.Kind, b = right.Kind;
  if (b == ttComment) return TGap::Space;
  if (b == ttComma) return TGap::None;
  if (a == ttComma) return TGap::Space;
  if (a == ttOpenParen || a == ttOpenBracket) return TGap::None;
  if (b == ttCloseParen || b == ttCloseBracket) return TGap::None;
  if (PrefixOperator(left, beforeLeft)) return TGap::None;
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

TGap GapBetween(const TSpacedToken& beforeLeft, const TSpacedToken& left, const TSpacedToken& right) {
  const TGap gap = Rule(beforeLeft, left, right);
  return gap == TGap::None && WouldJoin(left.Text, right.Text) ? TGap::Space : gap;
}
