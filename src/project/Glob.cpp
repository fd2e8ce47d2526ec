#include "project/Glob.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

// One segment against one pattern segment ("*" and "?" only). Backtracks
// only to the last "*", so the cost is the product of the lengths at worst.
bool SegmentMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string_view> Segments(std::string_view text) {
  std::vector<std::string_view> segments;
  for (;;) {
    const std::size_t slash = text.find('/');
    segments.push_back(text.substr(0, slash));
    if (slash == std::string_view::npos) return segments;
    text.remove_prefix(slash + 1);
  }
}

}  // namespace

// Segment by segment, from the end: matches[j] says whether the pattern's
// segments from i on match the path's from j on. Quadratic at worst, never
// exponential, whatever the number of "**".
bool GlobMatches(std::string_view pattern, std::string_view path) {
  const std::vector<std::string_view> p = Segments(pattern), s = Segments(path);
  std::vector<char> matches(s.size() + 1, 0), next(s.size() + 1, 0);
  next[s.size()] = 1;  // no pattern left matches no path left
  for (std::size_t i = p.size(); i-- > 0;) {
    matches.assign(s.size() + 1, 0);
    for (std::size_t j = s.size() + 1; j-- > 0;) {
      if (p[i] == "**")
        matches[j] = next[j] || (j < s.size() && matches[j + 1]);
      else
        matches[j] = j < s.size() && SegmentMatches(p[i], s[j]) && next[j + 1];
    }
    std::swap(matches, next);
  }
  return next[0];
}

bool IsGlobPattern(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }
