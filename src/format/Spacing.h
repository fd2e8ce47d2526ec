// The blanks between two tokens of a line in the house style of the game's
// own library: one space around binary operators and `=`, after commas and
// between words; none inside parentheses and brackets, before a comma,
// after a prefix `-` or `+`, before the `(` of a call or the `[` of an
// index. Never none where the two tokens would then read as one.
#pragma once

#include <string_view>

#include "scanner/Tokens.h"

enum class TGap : unsigned char {
  None,   // the tokens touch
  Space,  // one space (or more, to keep a column)
};

struct TSpacedToken {
  TTokenKind Kind = ttNone;
  std::string_view Text;
};

// The gap between `left` and `right`, `beforeLeft` being the token before
// `left` on the line (Kind ttNone at the line's start): it tells a prefix
// `-` from a binary one.
TGap GapBetween(const TSpacedToken& beforeLeft, const TSpacedToken& left, const TSpacedToken& right);

// Whether a token of this kind ends an operand (so that a `-` after it is
// binary).
bool EndsOperand(TTokenKind kind);
