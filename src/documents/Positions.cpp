#include "documents/Positions.h"

#include "documents/Documents.h"

namespace {

inline bool IsBreak(char c) { return c == '\n' || c == '\r'; }

// Moves a position over the bytes [from, to), counting line breaks; a
// carriage return followed by a line feed is one break. `lineStart` follows
// to the first byte of the position's line.
TTextPosition Advance(TTextPosition position, const char* from, const char* to, const char*& lineStart) {
  for (const char* p = from; p < to; ++p) {
    if (!IsBreak(*p)) {
      ++position.Column;
      continue;
    }
    if (*p == '\r' && p + 1 < to && p[1] == '\n') ++p;
    ++position.Line;
    position.Column = 1;
    lineStart = p + 1;
  }
  return position;
}

// The first byte of the line that `at` is on, searching back to `text`.
const char* StartOfLine(const char* text, const char* at) {
  while (at > text && !IsBreak(at[-1])) --at;
  return at;
}

// The number of line breaks in [from, to).
std::uint64_t BreaksBetween(const char* from, const char* to) {
  const char* lineStart = from;
  return Advance({0, 1}, from, to, lineStart).Line;
}

// A valid UTF-8 sequence at the start of `bytes`: its length (2 to 4), or 0
// when the first byte does not start one (ASCII or a byte out of place).
std::size_t Utf8SequenceLength(std::string_view bytes) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  auto continuation = [&](std::size_t i) { return i < bytes.size() && (at(i) & 0xC0) == 0x80; };
  unsigned char lead = at(0);
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && at(1) < 0xA0) return 0;  // overlong
    if (lead == 0xED && at(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && at(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && at(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// One step along a line: the bytes it covers and its units in either width.
struct TStep {
  std::size_t Bytes;
  std::uint64_t Utf16;
  std::uint64_t Utf8;
};

TStep StepAt(std::string_view line, std::size_t byte) {
  std::size_t length = Utf8SequenceLength(line.substr(byte));
  if (length == 0) return {1, 1, 1};
  return {length, length == 4 ? 2u : 1u, length};
}

// Walks the line to a byte column; answers the units before it in the
// chosen width. A column inside a sequence stops at the sequence's start.
template <std::uint64_t TStep::*Units>
std::uint64_t UnitsBefore(std::string_view line, std::uint64_t byteColumn) {
  std::uint64_t units = 0;
  std::size_t byte = 0;
  while (byte < line.size()) {
    TStep step = StepAt(line, byte);
    if (byte + step.Bytes > byteColumn) break;
    byte += step.Bytes;
    units += step.*Units;
  }
  return byteColumn > line.size() ? units + (byteColumn - line.size()) : units;
}

// Walks the line to a column in the chosen units; answers the byte column.
template <std::uint64_t TStep::*Units>
std::uint64_t BytesBefore(std::string_view line, std::uint64_t column) {
  std::uint64_t units = 0;
  std::size_t byte = 0;
  while (byte < line.size()) {
    TStep step = StepAt(line, byte);
    if (units + step.*Units > column) return byte;
    byte += step.Bytes;
    units += step.*Units;
  }
  return byte + (column - units);
}

}  // namespace

TTextRange DiagnosticRange(const TParseError& error, const char* text) {
  TTextRange range;
  const char* start = text + error.TextStart;
  const char* lineStart = text + error.LineStart;
  TTextPosition position{std::uint64_t{error.Line} + 1, 1};
  if (start < lineStart) {
    // A token that spans lines (a string literal) carries the line where it
    // ends; its start is that many breaks earlier.
    position.Line -= BreaksBetween(start, lineStart);
    lineStart = StartOfLine(text, start);
  }
  position.Column += static_cast<std::uint64_t>(start - lineStart);
  range.Start = position;
  range.StartOffset = error.TextStart;
  range.StartLineOffset = static_cast<std::size_t>(lineStart - text);
  range.End = Advance(position, start, start + error.TextLength, lineStart);
  range.EndOffset = range.StartOffset + error.TextLength;
  range.EndLineOffset = static_cast<std::size_t>(lineStart - text);
  return range;
}

TLineBounds LineAround(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  TLineBounds bounds{offset, offset};
  while (bounds.Begin > 0 && !IsBreak(text[bounds.Begin - 1])) --bounds.Begin;
  while (bounds.End < text.size() && !IsBreak(text[bounds.End])) ++bounds.End;
  return bounds;
}

std::uint64_t Utf16Column(std::string_view line, std::uint64_t byteColumn) {
  return TUtf16Cursor(line).UnitsBefore(byteColumn);
}

std::uint64_t TUtf16Cursor::UnitsBefore(std::uint64_t byteColumn) {
  while (Byte_ < Line_.size()) {
    TStep step = StepAt(Line_, Byte_);
    if (Byte_ + step.Bytes > byteColumn) break;
    Byte_ += step.Bytes;
    Units_ += step.Utf16;
  }
  return byteColumn > Line_.size() ? Units_ + (byteColumn - Line_.size()) : Units_;
}

std::uint64_t Utf8Column(std::string_view line, std::uint64_t byteColumn) {
  return UnitsBefore<&TStep::Utf8>(line, byteColumn);
}

std::uint64_t ByteColumnFromUtf16(std::string_view line, std::uint64_t utf16Column) {
  return BytesBefore<&TStep::Utf16>(line, utf16Column);
}

std::uint64_t ByteColumnFromUtf8(std::string_view line, std::uint64_t utf8Column) {
  return BytesBefore<&TStep::Utf8>(line, utf8Column);
}
