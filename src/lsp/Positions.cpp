#include "lsp/Positions.h"

#include <algorithm>

#include "documents/Positions.h"

TLineIndex::TLineIndex(std::string_view text) : Text_(text) {
  // Even an empty text has one line. "a\r\nb" gives starts 0 and 3, and a text ending in a break
  // gets an empty last line.
  Starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      Starts_.push_back(i + 1);
    } else if (c == '\n') {
      Starts_.push_back(i + 1);
    }
  }
}

TLineIndex::TLineIndex(const TLineIndex& before, std::string_view text, std::size_t start, std::size_t end,
                       std::size_t inserted)
    : Text_(text) {
  const std::vector<std::size_t>& old = before.Starts_;
  // From the line before the change: a carriage return that ends it may
  // meet a line feed the change put after it.
  std::uint32_t first = before.LineOf(start);
  if (first > 0) --first;
  Starts_.assign(old.begin(), old.begin() + first + 1);
  const auto delta = static_cast<std::int64_t>(inserted) - static_cast<std::int64_t>(end - start);
  const std::size_t changedEnd = start + inserted;
  auto next = std::lower_bound(old.begin(), old.end(), end);
  for (std::size_t i = old[first]; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') continue;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    std::size_t lineStart = i + 1;
    Starts_.push_back(lineStart);
    if (lineStart < changedEnd) continue;
    // Past the change, a line start that was one before: the text after it
    // is the old text, and so are its lines.
    auto oldStart = static_cast<std::size_t>(static_cast<std::int64_t>(lineStart) - delta);
    while (next != old.end() && *next < oldStart) ++next;
    if (next != old.end() && *next == oldStart) {
      Starts_.reserve(Starts_.size() + static_cast<std::size_t>(old.end() - next));
      for (auto it = next + 1; it != old.end(); ++it)
        Starts_.push_back(static_cast<std::size_t>(static_cast<std::int64_t>(*it) + delta));
      return;
    }
  }
}

std::uint32_t TLineIndex::LineOf(std::size_t offset) const {
  auto after = std::upper_bound(Starts_.begin(), Starts_.end(), offset);
  return static_cast<std::uint32_t>(after - Starts_.begin() - 1);
}

std::size_t TLineIndex::LineEnd(std::uint32_t line) const {
  std::size_t end = line + 1 < Starts_.size() ? Starts_[line + 1] : Text_.size();
  std::size_t start = Starts_[line];
  // The line feed must go first, or the carriage return of a pair would stay hidden behind it.
  if (end > start && Text_[end - 1] == '\n') --end;
  if (end > start && Text_[end - 1] == '\r') --end;
  return end;
}

TPosition TLineIndex::PositionOf(std::size_t offset, TPositionEncoding encoding) const {
  offset = std::min(offset, Text_.size());
  std::uint32_t line = LineOf(offset);
  std::size_t start = Starts_[line];
  std::string_view bytes = Text_.substr(start, LineEnd(line) - start);
  std::uint64_t column = offset - start;
  // One count serves both encodings: it stops at the start of the sequence
  // that holds the column, and the UTF-8 units before a column are the
  // bytes before that start (Utf8Column).
  if (line != CursorLine_ || column < Cursor_.Byte()) {
    Cursor_ = TUtf16Cursor(bytes);
    CursorLine_ = line;
  }
  const std::uint64_t utf16 = Cursor_.UnitsBefore(column);
  const std::uint64_t units =
      encoding == TPositionEncoding::Utf16 ? utf16 : column > bytes.size() ? column : Cursor_.Byte();
  return {line, static_cast<std::uint32_t>(std::min<std::uint64_t>(units, UINT32_MAX))};
}

std::size_t TLineIndex::OffsetOf(TPosition position, TPositionEncoding encoding) const {
  if (position.Line >= Starts_.size()) return Text_.size();
  std::size_t start = Starts_[position.Line];
  std::string_view bytes = Text_.substr(start, LineEnd(position.Line) - start);
  std::uint64_t column = encoding == TPositionEncoding::Utf8 ? ByteColumnFromUtf8(bytes, position.Character)
                                                             : ByteColumnFromUtf16(bytes, position.Character);
  return start + static_cast<std::size_t>(std::min<std::uint64_t>(column, bytes.size()));
}
