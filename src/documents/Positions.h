// Where a diagnostic sits in its text: line and column of its start and of
// its end, computed when a report needs them, from the diagnostic's place in
// the text. Lines and columns count from 1; a column counts the bytes of its
// line before the position, plus one. The end is exclusive: it is the
// position just after the diagnostic's last byte, equal to the start for an
// empty stretch (a place at the end of a line, for instance).
//
// Line breaks are counted as the scanner counts them: a line feed, a
// carriage return, or a carriage return followed by a line feed, each one
// break.
//
// For editors that count in other units, a byte column on a line converts to
// UTF-16 code units and to UTF-8 units (bytes of valid sequences; every byte
// that is not part of a valid UTF-8 sequence counts as one unit), and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct TParseError;

struct TTextPosition {
  std::uint64_t Line = 0;    // 1-based
  std::uint64_t Column = 0;  // 1-based, in bytes
};

struct TTextRange {
  TTextPosition Start;
  TTextPosition End;          // exclusive
  std::size_t StartOffset = 0;  // byte offset of the first byte in the text
  std::size_t EndOffset = 0;    // byte offset just after the last byte
  std::size_t StartLineOffset = 0;  // byte offset of the first byte of the start's line
  std::size_t EndLineOffset = 0;    // byte offset of the first byte of the end's line
};

// The range of a diagnostic recorded in the document whose text starts at
// `text`; the text must still be alive.
TTextRange DiagnosticRange(const TParseError& error, const char* text);

// The line of a text that a byte offset sits on, as [begin, end) offsets of
// the line without its line break.
struct TLineBounds {
  std::size_t Begin = 0;
  std::size_t End = 0;
};
TLineBounds LineAround(std::string_view text, std::size_t offset);

// Converting a 0-based byte column on a line (the line's bytes, without its
// line break) to 0-based UTF-16 code units or UTF-8 units. A byte column
// inside a multi-byte sequence counts the whole sequence before it; a column
// past the end of the line counts one unit per byte beyond.
std::uint64_t Utf16Column(std::string_view line, std::uint64_t byteColumn);
std::uint64_t Utf8Column(std::string_view line, std::uint64_t byteColumn);

// Counts UTF-16 code units along a line, forward only: asking for byte
// columns that never decrease reads each byte of the line once, so that many
// diagnostics on one very long line cost no more than the line.
class TUtf16Cursor {
 public:
  explicit TUtf16Cursor(std::string_view line = {}) : Line_(line) {}
  // As Utf16Column; `byteColumn` must not be before the last one asked for
  // (a column inside a sequence counts as the sequence's start).
  std::uint64_t UnitsBefore(std::uint64_t byteColumn);
  // The byte column the cursor has reached (a sequence boundary).
  std::uint64_t Byte() const { return Byte_; }

 private:
  std::string_view Line_;
  std::size_t Byte_ = 0;
  std::uint64_t Units_ = 0;
};

// The reverse: the 0-based byte column where a 0-based column in UTF-16 code
// units or UTF-8 units falls. A column inside a sequence gives the byte
// column of the sequence's start; a column past the end of the line gives
// one byte per unit beyond.
std::uint64_t ByteColumnFromUtf16(std::string_view line, std::uint64_t utf16Column);
std::uint64_t ByteColumnFromUtf8(std::string_view line, std::uint64_t utf8Column);
