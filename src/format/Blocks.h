// The block structure of a script as the formatter reads it, line by line,
// from each line's first word: `globals` and `function` blocks at the top,
// `if`, `elseif`, `else` and `loop` blocks inside functions, each closed by
// its own end. What the formatter needs to be certain of before it changes
// a text is here too: a text with a zero byte, with bytes that start no
// token, with a string or raw id that is not closed, with a line that starts
// with a word that cannot start a line where it stands, or with blocks that
// do not close as they open, is refused.
#pragma once

#include <cstdint>
#include <string>

enum class TFormatProblem : std::uint8_t {
  None,
  ZeroByte,         // a zero byte: no script text
  TooLong,          // more bytes than a text may have
  InvalidBytes,     // bytes that start no token
  UnclosedString,
  UnclosedRawId,
  UnexpectedStart,  // Word cannot start a line here
  UnmatchedEnd,     // Word closes no open block
  WrongEnd,         // Word closes a block other than the one open (Open, opened on OtherLine)
  UnclosedBlock,    // the block Word opened on Line is never closed
  TooDeep,          // blocks nested more than MaxBlockDepth levels
  TooLarge,         // formatted, the text would exceed MaxFormattedSize
  TokensChanged,    // the formatted text would not have the original's tokens (a fault of the formatter)
};

struct TFormatRefusal {
  TFormatProblem Problem = TFormatProblem::None;
  std::uint32_t Line = 0;       // one-based; 0 when the whole text is meant
  std::string Word;             // the word at fault
  std::string Open;             // the word that opened the block left open
  std::uint32_t OtherLine = 0;  // where that block was opened
  std::uint64_t Limit = 0;      // the size a text would pass (TooLarge)
};

// The deepest nesting of blocks, the checker's own limit.
inline constexpr std::uint32_t MaxBlockDepth = 1000;

#include <string_view>
#include <vector>

#include "scanner/Tokens.h"

// The first tokens of a line: its first one and the one after it (ttNone
// when there is none), with their texts for the messages.
struct TLineHead {
  TTokenKind First = ttNone, Second = ttNone;
  std::string_view FirstText, SecondText;
};

// Reads the lines in order and tells each one's block level.
class TBlockReader {
 public:
  // The level of a line of code (`line` one-based, for the messages): the
  // number of blocks open around it, a line that opens a block counted
  // outside it and one that closes a block or starts its next part
  // (`elseif`, `else`) outside it too. False, with the refusal, when the
  // line leaves the blocks uncertain.
  bool Line(const TLineHead& head, std::uint32_t line, std::uint32_t& level, TFormatRefusal& refusal);
  // The level of a line that holds only a comment (or nothing): that of a
  // statement there.
  std::uint32_t Level() const { return static_cast<std::uint32_t>(Open_.size()); }
  // After the last line: false, with the refusal, when a block is open.
  bool Finish(TFormatRefusal& refusal) const;

 private:
  struct TOpen {
    TTokenKind Kind;  // ttGlobals, ttFunction, ttIf or ttLoop
    std::uint32_t Line;
  };
  std::vector<TOpen> Open_;
};
