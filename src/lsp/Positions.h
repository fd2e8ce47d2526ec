// Positions in a text as the language server exchanges them: a line and a
// character offset in code units of the negotiated encoding (UTF-8 or
// UTF-16). Lines end exactly where the checker ends them: at a line feed, a
// carriage return, or a carriage return followed by a line feed. The units
// of a line come from the shared positions module (documents/Positions.h);
// this index only finds the line of a byte offset and the offset of a line,
// for places that are not diagnostics (declarations, uses, requests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "documents/Positions.h"

enum class TPositionEncoding : std::uint8_t { Utf8, Utf16 };

struct TPosition {
  std::uint32_t Line = 0;
  std::uint32_t Character = 0;
};

// The start offsets of a text's lines, made once per text.
class TLineIndex {
 public:
  TLineIndex() = default;
  explicit TLineIndex(std::string_view text);
  // The index of `text`, which is the text `before` indexes with its bytes
  // [start, end) replaced by `inserted` bytes. Only the lines the change
  // touches are read again; the starts after it are the old ones moved.
  TLineIndex(const TLineIndex& before, std::string_view text, std::size_t start, std::size_t end, std::size_t inserted);

  std::uint32_t LineCount() const { return static_cast<std::uint32_t>(Starts_.size()); }
  // The line that holds the byte at `offset` (a line break belongs to the
  // line it ends).
  std::uint32_t LineOf(std::size_t offset) const;
  std::size_t LineStart(std::uint32_t line) const { return Starts_[line]; }
  // One past the line's last byte, its line break excluded.
  std::size_t LineEnd(std::uint32_t line) const;

  // The position of a byte offset. Offsets asked for in increasing order on
  // a line (as every list of answers asks for them) cost the bytes between
  // them, not the line up to them: the last line's count is kept and goes on
  // from there, so a line of any length is walked once.
  TPosition PositionOf(std::size_t offset, TPositionEncoding encoding) const;
  // The byte offset of a position; a character past the line's end means the
  // line's end, a line past the last one means the end of the text.
  std::size_t OffsetOf(TPosition position, TPositionEncoding encoding) const;

 private:
  std::string_view Text_;
  std::vector<std::size_t> Starts_;
  // Where the last PositionOf stopped: its line and the count along it.
  mutable std::uint32_t CursorLine_ = UINT32_MAX;
  mutable TUtf16Cursor Cursor_;
};
