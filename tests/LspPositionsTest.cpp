// Positions as the language server sends them: lines ended as the checker
// ends them, characters in UTF-8 bytes or UTF-16 units, invalid bytes one
// unit each; and back from positions to byte offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/Positions.h"

namespace {

constexpr auto Utf8 = TPositionEncoding::Utf8;
constexpr auto Utf16 = TPositionEncoding::Utf16;

TEST(LspPositions, LinesEndAtLineFeedCarriageReturnOrBoth) {
  const std::string text = "a\nb\r\nc\rd\n\re";
  TLineIndex lines(text);
  EXPECT_EQ(lines.LineCount(), 6u);
  const struct {
    std::size_t Offset;
    std::uint32_t Line, Character;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {4, 1, 2}, {5, 2, 0}, {7, 3, 0}, {9, 4, 0}, {10, 5, 0}};
  for (const auto& c : cases) {
    TPosition position = lines.PositionOf(c.Offset, Utf16);
    EXPECT_EQ(position.Line, c.Line) << c.Offset;
    EXPECT_EQ(position.Character, c.Character) << c.Offset;
  }
  EXPECT_EQ(lines.LineEnd(1), 3u);  // the CR LF is not part of the line
  EXPECT_EQ(lines.OffsetOf({1, 99}, Utf8), 3u);
  EXPECT_EQ(lines.OffsetOf({99, 0}, Utf8), text.size());
}

TEST(LspPositions, CharactersCountInTheNegotiatedUnits) {
  // e-acute (2 bytes, 1 unit), a euro sign (3 bytes, 1 unit), a G clef
  // (4 bytes, a surrogate pair), then two invalid bytes: one unit each.
  const std::string line = "\"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xFF\xC3\" x";
  TLineIndex lines(line);
  const std::size_t x = line.size() - 1;
  EXPECT_EQ(lines.PositionOf(x, Utf8).Character, x);
  EXPECT_EQ(lines.PositionOf(x, Utf16).Character, 1u + 1 + 1 + 2 + 1 + 1 + 2);
  EXPECT_EQ(lines.OffsetOf({0, 9}, Utf16), x);
  // Inside a surrogate pair: the start of the character.
  EXPECT_EQ(lines.OffsetOf({0, 4}, Utf16), 6u);
  for (std::size_t offset = 0; offset <= line.size(); ++offset) {
    if (offset == 7 || offset == 8 || offset == 9 || offset == 2 || offset == 4 || offset == 5) continue;
    EXPECT_EQ(lines.OffsetOf(lines.PositionOf(offset, Utf16), Utf16), offset) << offset;
  }
}

TEST(LspPositions, OverlongAndSurrogateSequencesAreInvalidBytes) {
  const char* const cases[] = {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF0\x9D\x84"};
  for (const char* bytes : cases) {
    std::string text = std::string(bytes) + "x";
    TLineIndex lines(text);
    EXPECT_EQ(lines.PositionOf(text.size() - 1, Utf16).Character, text.size() - 1) << text.size();
  }
}

}  // namespace

// The count kept from one position to the next gives what a count from the
// line's start gives, whatever the order the offsets come in (rising, as
// the answers ask, falling, jumping between lines), in both units, inside
// sequences and past a line's end.
TEST(LspPositionsOrder, AnyOrderGivesTheCountFromTheLineStart) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xFF\xC3 b\xE2\x82\r\n\xF0\x9D\x84\x9E xy\nlast\xC3\xA9";
  const TLineIndex bounds(text);  // its lines only
  auto expected = [&](std::size_t offset, TPositionEncoding encoding) {
    const std::uint32_t line = bounds.LineOf(offset);
    const std::size_t start = bounds.LineStart(line);
    const std::string_view bytes = std::string_view(text).substr(start, bounds.LineEnd(line) - start);
    return encoding == Utf8 ? Utf8Column(bytes, offset - start) : Utf16Column(bytes, offset - start);
  };
  std::vector<std::size_t> rising;
  for (std::size_t offset = 0; offset <= text.size(); ++offset) rising.push_back(offset);
  std::vector<std::size_t> falling(rising.rbegin(), rising.rend());
  std::vector<std::size_t> jumping;
  for (std::size_t i = 0; i < rising.size(); ++i) jumping.push_back(rising[(i * 7) % rising.size()]);
  for (TPositionEncoding encoding : {Utf8, Utf16})
    for (const auto* order : {&rising, &falling, &jumping}) {
      TLineIndex lines(text);
      for (std::size_t offset : *order)
        ASSERT_EQ(lines.PositionOf(offset, encoding).Character, expected(offset, encoding)) << offset;
    }
}
