#include "lsp/Positions.h"

#include <algorithm>

std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < length) return 0;
  if (p[1] < low || p[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return length;
}

std::size_t CountUnits(std::string_view bytes, TPositionEncoding encoding) {
  if (encoding == TPositionEncoding::Utf8) return bytes.size();
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  auto* end = p + bytes.size();
  std::size_t units = 0;
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      ++units;
      continue;
    }
    std::size_t length = Utf8SequenceLength(p, end);
    units += length == 4 ? 2 : 1;  // beyond the basic plane: a surrogate pair
    p += length ? length : 1;
  }
  return units;
}

TLineIndex::TLineIndex(std::string_view text) : Text_(text) {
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

std::uint32_t TLineIndex::LineOf(std::size_t offset) const {
  auto after = std::upper_bound(Starts_.begin(), Starts_.end(), offset);
  return static_cast<std::uint32_t>(after - Starts_.begin() - 1);
}

std::size_t TLineIndex::LineEnd(std::uint32_t line) const {
  std::size_t end = line + 1 < Starts_.size() ? Starts_[line + 1] : Text_.size();
  std::size_t start = Starts_[line];
  if (end > start && Text_[end - 1] == '\n') --end;
  if (end > start && Text_[end - 1] == '\r') --end;
  return end;
}

TPosition TLineIndex::PositionOf(std::size_t offset, TPositionEncoding encoding) const {
  offset = std::min(offset, Text_.size());
  std::uint32_t line = LineOf(offset);
  std::size_t start = Starts_[line];
  std::size_t units = CountUnits(Text_.substr(start, offset - start), encoding);
  return {line, static_cast<std::uint32_t>(std::min<std::size_t>(units, UINT32_MAX))};
}

std::size_t TLineIndex::OffsetOf(TPosition position, TPositionEncoding encoding) const {
  if (position.Line >= Starts_.size()) return Text_.size();
  std::size_t offset = Starts_[position.Line];
  std::size_t end = LineEnd(position.Line);
  if (encoding == TPositionEncoding::Utf8) return std::min(end, offset + position.Character);
  auto* base = reinterpret_cast<const unsigned char*>(Text_.data());
  std::size_t units = 0;
  while (offset < end && units < position.Character) {
    std::size_t length = Utf8SequenceLength(base + offset, base + end);
    std::size_t width = length == 4 ? 2 : 1;
    if (units + width > position.Character) break;  // inside a surrogate pair: stay before it
    units += width;
    offset += length ? length : 1;
  }
  return offset;
}
