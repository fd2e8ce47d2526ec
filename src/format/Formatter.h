// Formatting a script: every line on its line, every token as it was (its
// bytes, a comment's up to its last visible character), only the blanks
// between tokens laid out anew: the indentation of each line by its block
// level, one space or none between two tokens by the house rules
// (format/Spacing.h), columns that lined up kept lined up, trailing blanks
// removed, each line break as found. A text whose blocks cannot be told for
// certain (format/Blocks.h) is refused, with the line and the reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/Blocks.h"
#include "format/FormatStyle.h"
#include "format/PageAllocator.h"

struct TFormatResult {
  bool Formatted = false;
  TFormatRefusal Refusal;  // why not, when not
  TFormattedText Text;     // the formatted text, when formatted
  // The lines of the original left out (CollapseBlankLines), zero-based, in
  // increasing order; every other line is the next line of Text.
  std::vector<std::uint32_t> RemovedLines;
};

// The largest formatted text, in bytes, for an original of `size` bytes:
// 8 times as large and 64 MiB more (room for the deepest blocks a text may
// have); a text that would grow more (deep blocks of many short lines) is
// refused, so that memory stays linear in the text.
std::size_t MaxFormattedSize(std::size_t size);

// Formats texts one after another, keeping the memory it took for the next
// one (a run formats many files, an editor the same document again and
// again). The byte after the text must be a zero byte (a std::string's
// is): the scanner reads up to it.
class TFormatter {
 public:
  TFormatter();
  ~TFormatter();
  TFormatter(const TFormatter&) = delete;
  TFormatter& operator=(const TFormatter&) = delete;

  TFormatResult Format(std::string_view text, const TFormatStyle& style);

  struct TStorage;

 private:
  std::unique_ptr<TStorage> Storage_;
};

// Formats one text with a formatter of its own.
TFormatResult FormatText(std::string_view text, const TFormatStyle& style);
