/*
 * Writes a unified diff without searching for matching lines: the caller's list of removed lines
 * tells which old lines have no counterpart, and the others pair up in order. UnifiedDiff splits
 * both texts with LinesOf, collects the indices of changed lines, then groups nearby ones into
 * hunks.
 */
#include "format/Diff.h"

#include <algorithm>

namespace {

constexpr std::size_t Context = 3;

void PutLine(std::string& out, char mark, std::string_view line) {
  out += mark;
  out += line;
  if (line.empty() || (line.back() != '\n' && line.back() != '\r')) out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    // Takes the line feed of a CR LF along, so the pair ends one line and not two.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(text.substr(start, i + 1 - start));
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after,
                        const std::vector<std::uint32_t>& removed) {
  const std::vector<std::string_view> old = LinesOf(before), now = LinesOf(after);
  // Each line of the original: its line in the formatted text (none when
  // removed), and whether it changed.
  constexpr std::size_t None = SIZE_MAX;
  std::vector<std::size_t> into(old.size(), None);
  std::vector<std::size_t> changes;
  std::size_t next = 0, r = 0;
  for (std::size_t i = 0; i < old.size(); ++i) {
    // A last line of blanks alone, without a line break, is no line of
    // the formatted text.
    if ((r < removed.size() && removed[r] == i) || next == now.size()) {
      // Moves on in `removed` only when this line is the one listed, not when the formatted text
      // has merely run out of lines.
      r += r < removed.size() && removed[r] == i;
      changes.push_back(i);
      continue;
    }
    into[i] = next;
    // The views include the line breaks, so a line whose break alone differs counts as changed.
    if (now[next] != old[i]) changes.push_back(i);
    ++next;
  }
  std::string out;
  if (changes.empty()) return out;
  out += "--- ";
  out += name;
  out += "\n+++ ";
  out += name;
  out += '\n';
  // Changes at 5 and 12 are 7 apart, so their contexts (6 to 8 and 9 to 11) touch and they share a
  // hunk; 5 and 13 would make two.
  for (std::size_t c = 0; c < changes.size();) {
    // A hunk: changes whose context touches, with the context around them.
    std::size_t last = c;
    while (last + 1 < changes.size() && changes[last + 1] - changes[last] <= 2 * Context + 1) ++last;
    // Zero-based, with `end` exclusive: changes 5 to 12 give 2 and 16 in a long text, so the
    // header says "-3,14".
    const std::size_t start = changes[c] >= Context ? changes[c] - Context : 0;
    const std::size_t end = std::min(old.size(), changes[last] + Context + 1);
    std::size_t kept = 0, keptBefore = 0;
    // Counts from the first line because the hunk's place in the new text depends on how many
    // earlier lines survived.
    for (std::size_t i = 0; i < end; ++i) {
      if (into[i] == None) continue;
      (i < start ? keptBefore : kept) += 1;
    }
    // With no new lines in the hunk, the header names the line before it: a text removed whole
    // gives "+0,0".
    const std::size_t newStart = kept ? keptBefore + 1 : keptBefore;
    out += "@@ -" + std::to_string(start + 1) + "," + std::to_string(end - start) + " +" + std::to_string(newStart) +
           "," + std::to_string(kept) + " @@\n";
    for (std::size_t i = start; i < end;) {
      const bool changed = std::binary_search(changes.begin() + c, changes.begin() + last + 1, i);
      if (!changed) {
        PutLine(out, ' ', old[i++]);
        continue;
      }
      // A block of changed lines: the old ones, then the new.
      std::size_t stop = i;
      while (stop < end && std::binary_search(changes.begin() + c, changes.begin() + last + 1, stop)) ++stop;
      // Removed lines appear only here, as they have no new line to print after the old ones.
      for (std::size_t k = i; k < stop; ++k) PutLine(out, '-', old[k]);
      for (std::size_t k = i; k < stop; ++k)
        if (into[k] != None) PutLine(out, '+', now[into[k]]);
      i = stop;
    }
    c = last + 1;
  }
  return out;
}
