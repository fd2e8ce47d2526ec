// The blanks between two tokens of a line in the house style of the game's
// own library: one space around binary operators and `=`, after commas and
// between words; none inside parentheses and brackets, before a comma,
// after a prefix `-` or `+`, before the `(` of a call or the `[` of an
// index. Never none where the two tokens would then read as one.
#pragma once

#include "scanner/Tokens.h"

enum class TGap : unsigned char {
  None,   // the tokens touch
  Space,  // one space (or more, to keep a column)
};

// A token as the rules see it: its kind, and its first and last bytes (what
// tells whether it would run on into its neighbour).
struct TSpacedToken {
  TTokenKind Kind = ttNone;
  char First = 0, Last = 0;
};

// The gap between `left` and `right`, `beforeLeft` being the kind of the
// token before `left` on the line (ttNone at the line's start): it tells a
// prefix `-` from a binary one.
TGap GapBetween(TTokenKind beforeLeft, const TSpacedToken& left, const TSpacedToken& right);

// Whether a token of this kind ends an operand (so that a `-` after it is
// binary).
bool EndsOperand(TTokenKind kind);
