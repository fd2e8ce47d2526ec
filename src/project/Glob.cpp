#include "project/Glob.h"

#include <cstddef>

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

// A place in a text of segments: where the current segment starts (npos
// once past the last one).
struct TCursor {
  std::string_view Text;
  std::size_t At = 0;
  bool Done() const { return At == std::string_view::npos; }
  std::string_view Segment() const {
    const std::size_t slash = Text.find('/', At);
    return Text.substr(At, slash == std::string_view::npos ? std::string_view::npos : slash - At);
  }
  void Next() {
    const std::size_t slash = Text.find('/', At);
    At = slash == std::string_view::npos ? std::string_view::npos : slash + 1;
  }
};

}  // namespace

// Segment by segment, "**" as the segments' "*": the pattern's segments are
// matched in turn, and on a mismatch the last "**" takes one more of the
// path's segments. Nothing is allocated; the cost is the pattern's length
// times the path's depth at worst (each bounded: MaxGlobPatternSize), and
// one pass over both for the patterns projects write.
bool GlobMatches(std::string_view pattern, std::string_view path) {
  TCursor p{pattern}, s{path};
  TCursor starP{pattern, std::string_view::npos}, starS{path};
  while (!s.Done()) {
    if (!p.Done() && p.Segment() == "**") {
      starP = p;
      p.Next();
      starS = s;
      continue;
    }
    if (!p.Done() && SegmentMatches(p.Segment(), s.Segment())) {
      p.Next();
      s.Next();
      continue;
    }
    if (starP.Done()) return false;
    p = starP;
    p.Next();
    starS.Next();
    s = starS;
  }
  while (!p.Done() && p.Segment() == "**") p.Next();
  return p.Done();
}

bool IsGlobPattern(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }
