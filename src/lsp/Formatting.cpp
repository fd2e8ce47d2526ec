/*
 * Formats a whole text and returns the difference as line edits limited to a range. The formatter
 * runs on all of the text; its result is then walked in step with the old lines, and each old line
 * in the range that changed or was removed gives one edit. When the formatter refuses, the caller
 * gets no edits but a message with the reason.
 */
#include "lsp/Formatting.h"

#include <vector>

#include "format/Diff.h"
#include "format/Formatter.h"
#include "format/RefusalText.h"

namespace {

std::string_view WithoutBreak(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

TJson PositionJson(TPosition position) { return {{"line", position.Line}, {"character", position.Character}}; }

}  // namespace

bool FormattingEdits(const std::string& name, const std::string& text, const TLineIndex& lines, const TFormatStyle& style, TLineRange range,
                     TPositionEncoding encoding, const TLanguage& language, TJson& edits, std::string& refusal) {
  edits = TJson::array();
  const TFormatResult result = FormatText(text, style);
  if (!result.Formatted) {
    const std::string reason = RefusalText(result.Refusal, language);
    refusal = result.Refusal.Line
                  ? FillText(language, txFormatNotFormatted,
                             {{"name", name}, {"line", std::to_string(result.Refusal.Line)}, {"reason", reason}})
                  : FillText(language, txFormatNotFormattedFile, {{"name", name}, {"reason", reason}});
    return false;
  }
  const std::vector<std::string_view> old = LinesOf(text), now = LinesOf(result.Text);
  std::size_t next = 0, removed = 0;
  for (std::uint32_t i = 0; i < old.size(); ++i) {
    const bool gone = removed < result.RemovedLines.size() && result.RemovedLines[removed] == i;
    removed += gone;
    // A last line of blanks alone, without a line break, formats to no line.
    const std::string_view after = gone || next >= now.size() ? std::string_view() : WithoutBreak(now[next]);
    if (!gone) ++next;
    // Tested after the counters move, since lines before the range must still be counted to keep
    // the pairing. Both ends are included.
    if (i < range.First || i > range.Last) continue;
    const std::string_view before = WithoutBreak(old[i]);
    if (!gone && before == after) continue;
    const std::size_t start = lines.LineStart(i);
    // A line removed goes with its line break; another keeps its own.
    const std::size_t end = gone ? start + old[i].size() : lines.LineEnd(i);
    edits.push_back({{"range", {{"start", PositionJson(lines.PositionOf(start, encoding))},
                                {"end", PositionJson(lines.PositionOf(end, encoding))}}},
                     {"newText", std::string(after)}});
  }
  return true;
}
