// libFuzzer target for the formatter: each input is formatted in a style
// its first byte chooses (indent width, tabs, columns, collapsed blank
// lines), and a text it formats must keep every token (a comment up to its
// last visible byte) and, unless blank lines are collapsed, every line
// break, and must come out the same when formatted again. A refusal is an
// expected outcome; a difference or a sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "format/Formatter.h"
#include "scanner/TokenStream.h"

namespace {

std::vector<std::string> Tokens(std::string_view text, bool breaks) {
  std::vector<std::string> tokens;
  TTokenStream stream(text);
  for (const TStreamToken* token = &stream.Next(); token->Kind != ttEnd; token = &stream.Next()) {
    if (token->Kind == ttNewLine && !breaks) continue;
    std::string bytes(stream.Text(*token));
    if (token->Kind == ttComment)
      while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) >= 1 && static_cast<unsigned char>(bytes.back()) <= 32)
        bytes.pop_back();
    tokens.push_back(std::to_string(token->Kind) + ":" + bytes);
  }
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TFormatStyle style;
  const std::uint8_t choice = data[0];
  style.IndentWidth = 1 + (choice & 7);
  style.Tabs = choice & 8;
  style.AlignColumns = !(choice & 16);
  style.AlignTrailingComments = !(choice & 32);
  style.CollapseBlankLines = choice & 64;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  static TFormatter formatter;
  const TFormatResult result = formatter.Format(text, style);
  if (!result.Formatted) return 0;
  const std::string formatted(result.Text.begin(), result.Text.end());
  if (Tokens(formatted, !style.CollapseBlankLines) != Tokens(text, !style.CollapseBlankLines)) std::abort();
  const TFormatResult again = formatter.Format(formatted, style);
  if (!again.Formatted || std::string_view(again.Text) != formatted || !again.RemovedLines.empty()) std::abort();
  return 0;
}
