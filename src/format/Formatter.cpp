#include "format/Formatter.h"

#include <algorithm>
#include <cstring>

#include "check/SourceFile.h"
#include "format/Spacing.h"
#include "scanner/TokenStream.h"

namespace {

struct TToken {
  std::uint32_t Start;
  std::uint32_t Length;
  TTokenKind Kind;
};

// A line of code as the scanner ends lines: its tokens and its line break.
// A string that holds a line break makes it span more than one line of the
// text.
struct TSegment {
  std::uint32_t First = 0, End = 0;  // its tokens, the line break's excluded
  std::uint32_t Break = 0;           // its line break (or the text's end)
  std::uint32_t Level = 0;           // blocks open around it
  std::uint32_t Line = 0;            // zero-based line of the text it starts on
  bool SingleLine = true;            // no token of it holds a line break
  bool Padded = false;               // more than one blank column between two of its tokens, maybe
  bool Aligned = false;              // a token of it keeps a column
};

// A token that may keep a column: one space before it by the rules, and
// blanks before it in the original.
struct TCandidate {
  std::uint32_t Token;
  std::uint32_t Run = NoRun;   // the column it keeps, when it keeps one
  std::uint32_t Next = NoRun;  // the candidate of the next line in that column
  std::uint64_t Column;        // in the original
  TTokenKind Kind;
  bool Padded;  // more than one column of blanks before it

  static constexpr std::uint32_t NoRun = UINT32_MAX;
};

// Tokens in one column on neighbouring lines.
struct TRun {
  std::uint64_t Column;      // in the original
  std::uint64_t Target = 0;  // in the formatted text
  std::uint32_t Head;        // its first candidate
};

bool IsBlank(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 1 && byte <= 32 && c != '\n' && c != '\r';
}

// The column after `bytes` written from `column`: a tab goes to the next
// multiple of `tab`, a character of UTF-8 counts once.
std::uint64_t Advance(std::uint64_t column, std::string_view bytes, std::uint32_t tab) {
  for (char c : bytes) {
    if (c == '\t')
      column = (column / tab + 1) * tab;
    else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
      ++column;
  }
  return column;
}

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::uint32_t LineBreaks(std::string_view text) {
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++count;
  }
  return count;
}

// Whether a string token ends with its closing quote: a backslash takes
// the byte after it (both line break bytes of CR LF), as the scanner reads
// it.
bool StringClosed(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') ++i;
      ++i;
    } else if (text[i] == '"') {
      return i + 1 == text.size();
    }
  }
  return false;
}

bool RawIdClosed(std::string_view text) { return text.size() >= 2 && text.back() == '\''; }

}  // namespace

// What a formatter keeps from one text to the next: the memory of its lists.
struct TFormatter::TStorage {
  std::vector<TToken> Tokens;
  std::vector<TSegment> Segments;
  std::vector<TCandidate> Candidates;
  std::vector<std::uint32_t> CandidatesOf;
  std::vector<TRun> Runs;
  std::vector<std::uint32_t> Removed;

  void Clear() {
    Tokens.clear();
    Segments.clear();
    Candidates.clear();
    CandidatesOf.clear();
    Runs.clear();
    Removed.clear();
  }
};

namespace {

// The formatting of one text, in the lists of a formatter.
class TLayout {
 public:
  TLayout(const std::string& text, const TFormatStyle& style, TFormatter::TStorage& storage)
      : Source_(text), Text_(text), Style_(style), Tab_(std::clamp(style.IndentWidth, MinIndentWidth, MaxIndentWidth)),
        Tokens_(storage.Tokens), Segments_(storage.Segments), Candidates_(storage.Candidates),
        CandidatesOf_(storage.CandidatesOf), Runs_(storage.Runs), Removed_(storage.Removed) {
    storage.Clear();
  }

  TFormatResult Run() {
    TFormatResult result;
    if (Text_.size() > MaxSourceSize) return Refused({TFormatProblem::TooLong, 0, {}, {}, 0});
    if (const void* zero = std::memchr(Text_.data(), 0, Text_.size())) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(zero) - Text_.data());
      return Refused({TFormatProblem::ZeroByte, LineBreaks(Text_.substr(0, at)) + 1, {}, {}, 0});
    }
    if (!Scan() || !ReadBlocks()) return Refused(Refusal_);
    FindColumns();
    PlaceColumns();
    if (!Write(result)) return Refused(Refusal_);
#ifndef NDEBUG
    // The gaps are chosen so that no two tokens read as one (Spacing.h);
    // a build with checks scans the text written once more to be sure.
    if (!SameTokens(result.Text)) return Refused({TFormatProblem::TokensChanged, 0, {}, {}, 0});
#endif
    result.Formatted = true;
    return result;
  }

 private:
  TFormatResult Refused(TFormatRefusal refusal) {
    TFormatResult result;
    result.Refusal = std::move(refusal);
    return result;
  }

  std::string_view TextOf(const TToken& token) const {
    std::string_view text = Text_.substr(token.Start, token.Length);
    if (token.Kind == ttComment)
      while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
  }
  std::string_view TextOf(std::uint32_t index) const { return TextOf(Tokens_[index]); }
  // The blanks before a token, after the one before it (or the line's start).
  std::string_view GapBefore(std::uint32_t index, const TSegment& segment) const {
    const std::uint32_t from = index == segment.First ? LineStart(segment) : Tokens_[index - 1].Start + Tokens_[index - 1].Length;
    return Text_.substr(from, Tokens_[index].Start - from);
  }
  std::uint32_t LineStart(const TSegment& segment) const {
    if (&segment == &Segments_.front()) return 0;
    const TToken& before = Tokens_[(&segment - 1)->Break];
    return before.Start + before.Length;
  }
  TSpacedToken Spaced(std::uint32_t index) const {
    const TToken& token = Tokens_[index];
    return {token.Kind, Text_[token.Start], Text_[token.Start + token.Length - 1]};
  }
  // The gap before a token of the line, not its first.
  TGap Gap(std::uint32_t index, const TSegment& segment) const {
    return GapBetween(index >= segment.First + 2 ? Tokens_[index - 2].Kind : ttNone, Spaced(index - 1), Spaced(index));
  }

  // Every token, and the lines of code they make; false for a token that
  // leaves the text uncertain.
  bool Scan() {
    TTokenStream stream(Source_);
    Tokens_.reserve(Text_.size() / 4 + 16);
    TSegment segment;
    std::uint32_t line = 0;
    for (;;) {
      const TStreamToken& token = stream.Next();
      const auto index = static_cast<std::uint32_t>(Tokens_.size());
      Tokens_.push_back({static_cast<std::uint32_t>(token.Start), static_cast<std::uint32_t>(token.Length), token.Kind});
      if (token.Kind == ttNewLine || token.Kind == ttEnd) {
        segment.End = segment.Break = index;
        Segments_.push_back(segment);
        if (token.Kind == ttEnd) return true;
        segment = TSegment{};
        segment.First = index + 1;
        segment.Line = ++line;
        continue;
      }
      if (index > segment.First) {
        const TToken& before = Tokens_[index - 1];
        const std::size_t gap = token.Start - (before.Start + before.Length);
        segment.Padded |= gap > 1 || (gap == 1 && Text_[token.Start - 1] == '\t');
      }
      const std::string_view text = stream.Text(token);
      TFormatProblem problem = TFormatProblem::None;
      if (token.Kind == ttInvalid) problem = TFormatProblem::InvalidBytes;
      if (token.Kind == ttString && !StringClosed(text)) problem = TFormatProblem::UnclosedString;
      if (token.Kind == ttRawId && !RawIdClosed(text)) problem = TFormatProblem::UnclosedRawId;
      if (problem != TFormatProblem::None) {
        Refusal_ = {problem, line + 1, std::string(text.substr(0, 64)), {}, 0};
        return false;
      }
      if (token.Kind == ttString && HoldsLineBreak(text)) {
        segment.SingleLine = false;
        line += LineBreaks(text);
      }
    }
  }

  // Each line's block level.
  bool ReadBlocks() {
    TBlockReader blocks;
    for (TSegment& segment : Segments_) {
      const bool code = segment.First < segment.End && Tokens_[segment.First].Kind != ttComment;
      if (!code) {
        segment.Level = blocks.Level();
        continue;
      }
      TLineHead head;
      head.First = Tokens_[segment.First].Kind;
      head.FirstText = TextOf(segment.First);
      if (segment.First + 1 < segment.End) {
        head.Second = Tokens_[segment.First + 1].Kind;
        head.SecondText = TextOf(segment.First + 1);
      }
      if (!blocks.Line(head, segment.Line + 1, segment.Level, Refusal_)) return false;
    }
    return blocks.Finish(Refusal_);
  }

  std::uint64_t IndentColumns(const TSegment& segment) const {
    return static_cast<std::uint64_t>(segment.Level) * Tab_;
  }

  // The tokens that may keep a column, and the columns kept: a token with
  // blanks before it that stands in the same column as one on the line
  // above or below, one of the two with more than one blank column before
  // it, keeps that column with the tokens it is lined up with.
  void FindColumns() {
    if (!Style_.AlignColumns && !Style_.AlignTrailingComments) return;
    // A column needs a line with more than one blank before a token: only
    // such lines, and the lines of code next to them, may hold one.
    std::vector<bool> wanted(Segments_.size(), false);
    std::size_t previous = NoLine;
    for (std::size_t s = 0; s < Segments_.size(); ++s) {
      const TSegment& segment = Segments_[s];
      if (segment.First == segment.End || Tokens_[segment.First].Kind == ttComment) continue;
      if (previous != NoLine && (segment.Padded || Segments_[previous].Padded)) wanted[s] = wanted[previous] = true;
      if (segment.Padded) wanted[s] = true;
      previous = s;
    }
    CandidatesOf_.assign(Segments_.size() + 1, 0);
    for (std::size_t s = 0; s < Segments_.size(); ++s) {
      CandidatesOf_[s] = static_cast<std::uint32_t>(Candidates_.size());
      const TSegment& segment = Segments_[s];
      if (!wanted[s] || !segment.SingleLine || segment.End - segment.First < 2) continue;
      std::uint64_t column = Advance(0, GapBefore(segment.First, segment), Tab_);
      column = Advance(column, Text_.substr(Tokens_[segment.First].Start, Tokens_[segment.First].Length), Tab_);
      for (std::uint32_t k = segment.First + 1; k < segment.End; ++k) {
        const std::uint64_t end = column;
        const std::string_view gap = GapBefore(k, segment);
        column = Advance(column, gap, Tab_);
        const bool comment = Tokens_[k].Kind == ttComment;
        const bool wanted = comment ? Style_.AlignTrailingComments : Style_.AlignColumns;
        if (wanted && !gap.empty() && Gap(k, segment) == TGap::Space)
          Candidates_.push_back({k, TCandidate::NoRun, TCandidate::NoRun, column, Tokens_[k].Kind, column - end >= 2});
        column = Advance(column, Text_.substr(Tokens_[k].Start, Tokens_[k].Length), Tab_);
      }
    }
    CandidatesOf_[Segments_.size()] = static_cast<std::uint32_t>(Candidates_.size());
    // Lined up with the line of code below (lines that are blank or hold
    // only a comment between them left out): the candidates of both lines
    // in the order of their columns, merged.
    std::size_t above = NoLine;
    for (std::size_t s = 0; s < Segments_.size(); ++s) {
      const TSegment& segment = Segments_[s];
      if (segment.First == segment.End || Tokens_[segment.First].Kind == ttComment) continue;
      if (!segment.SingleLine) {
        above = NoLine;
        continue;
      }
      if (above != NoLine) LineUp(above, s);
      above = s;
    }
  }

  static constexpr std::size_t NoLine = SIZE_MAX;

  void LineUp(std::size_t upper, std::size_t lower) {
    std::uint32_t i = CandidatesOf_[upper], j = CandidatesOf_[lower];
    const std::uint32_t iEnd = CandidatesOf_[upper + 1], jEnd = CandidatesOf_[lower + 1];
    while (i < iEnd && j < jEnd) {
      TCandidate& above = Candidates_[i];
      TCandidate& below = Candidates_[j];
      if (above.Column < below.Column) {
        ++i;
      } else if (below.Column < above.Column) {
        ++j;
      } else {
        if (above.Kind == below.Kind && (above.Padded || below.Padded)) {
          if (above.Run == TCandidate::NoRun) {
            above.Run = static_cast<std::uint32_t>(Runs_.size());
            Runs_.push_back({above.Column, 0, i});
          }
          above.Next = j;
          below.Run = above.Run;
          Segments_[upper].Aligned = Segments_[lower].Aligned = true;
        }
        ++i;
        ++j;
      }
    }
  }

  // Where each token of a line goes, placed from the left as far as asked.
  struct TCursor {
    std::uint32_t Next = 0;    // the next token to place
    std::uint64_t Column = 0;  // where the last one placed ends
  };

  // The column a token starts in, placed after the tokens before it.
  std::uint64_t StartOf(std::uint32_t k, const TSegment& segment, std::uint64_t column, std::uint64_t aligned) const {
    if (k == segment.First) return IndentColumns(segment);
    if (aligned != 0) return aligned;
    return Gap(k, segment) == TGap::None ? column : column + 1;
  }

  void PlaceUpTo(TCursor& cursor, const TSegment& segment, std::uint32_t k) {
    while (cursor.Next < k) {
      cursor.Column = Advance(StartOf(cursor.Next, segment, cursor.Column, 0), TextOf(cursor.Next), Tab_);
      ++cursor.Next;
    }
  }

  // Each kept column's place in the formatted text: the columns from the
  // left, so that what comes before a token on its line is placed first.
  // A column moves with the indentation of its lines and moves right
  // where a token before it on one of its lines grew.
  void PlaceColumns() {
    if (Runs_.empty()) return;
    std::vector<std::uint32_t> order(Runs_.size());
    for (std::uint32_t r = 0; r < order.size(); ++r) order[r] = r;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return Runs_[a].Column < Runs_[b].Column; });
    std::vector<TCursor> cursors(Segments_.size());
    for (std::size_t s = 0; s < Segments_.size(); ++s) cursors[s].Next = Segments_[s].First;
    std::vector<std::uint32_t> segmentOf;  // of each candidate
    segmentOf.resize(Candidates_.size());
    for (std::uint32_t s = 0; s < Segments_.size(); ++s)
      for (std::uint32_t c = CandidatesOf_[s]; c < CandidatesOf_[s + 1]; ++c) segmentOf[c] = s;
    for (std::uint32_t r : order) {
      TRun& run = Runs_[r];
      std::uint64_t target = 0;
      for (std::uint32_t c = run.Head; c != TCandidate::NoRun; c = Candidates_[c].Next) {
        const TSegment& segment = Segments_[segmentOf[c]];
        TCursor& cursor = cursors[segmentOf[c]];
        PlaceUpTo(cursor, segment, Candidates_[c].Token);
        const std::uint64_t indent = Advance(0, GapBefore(segment.First, segment), Tab_);
        const std::uint64_t kept = run.Column - indent + IndentColumns(segment);
        target = std::max({target, cursor.Column + 1, kept});
      }
      run.Target = target;
      for (std::uint32_t c = run.Head; c != TCandidate::NoRun; c = Candidates_[c].Next) {
        TCursor& cursor = cursors[segmentOf[c]];
        cursor.Column = Advance(target, TextOf(Candidates_[c].Token), Tab_);
        ++cursor.Next;
      }
    }
  }

  // The tokens of a line that keeps a column, after its first one; the
  // columns of the line are room enough.
  char* WriteAligned(std::uint32_t s, char* to) const {
    const TSegment& segment = Segments_[s];
    std::uint64_t column = Advance(IndentColumns(segment), TextOf(segment.First), Tab_);
    std::uint32_t c = CandidatesOf_[s];
    for (std::uint32_t k = segment.First + 1; k < segment.End; ++k) {
      std::uint64_t aligned = 0;
      while (c < CandidatesOf_[s + 1] && Candidates_[c].Token < k) ++c;
      if (c < CandidatesOf_[s + 1] && Candidates_[c].Token == k && Candidates_[c].Run != TCandidate::NoRun)
        aligned = Runs_[Candidates_[c].Run].Target;
      const std::uint64_t start = StartOf(k, segment, column, aligned);
      to = std::fill_n(to, start - column, ' ');
      to = Put(to, k);
      column = Advance(start, TextOf(k), Tab_);
    }
    return to;
  }

  // The columns a line that keeps a column may take, at most.
  std::uint64_t AlignedWidth(std::uint32_t s) const {
    std::uint64_t widest = 0;
    for (std::uint32_t c = CandidatesOf_[s]; c < CandidatesOf_[s + 1]; ++c)
      if (Candidates_[c].Run != TCandidate::NoRun) widest = std::max(widest, Runs_[Candidates_[c].Run].Target);
    return widest;
  }

  // The formatted text; false when it would be too large. It is written
  // in place: before each line it is made as long as the line may become
  // (every token with a space before it, the columns it keeps, room to copy
  // short tokens whole), and cut to its length at the end.
  bool Write(TFormatResult& result) {
    std::string& out = result.Text;
    const std::size_t limit = MaxFormattedSize(Text_.size());
    out.resize(std::min(limit, Text_.size() + Text_.size() / 4) + 64);
    std::size_t used = 0;
    bool blankBefore = false;
    for (std::uint32_t s = 0; s < Segments_.size(); ++s) {
      const TSegment& segment = Segments_[s];
      const bool blank = segment.First == segment.End;
      if (blank && blankBefore && Style_.CollapseBlankLines && Tokens_[segment.Break].Kind == ttNewLine) {
        result.RemovedLines.push_back(segment.Line);
        Removed_.push_back(s);
        continue;
      }
      blankBefore = blank;
      const TToken& lineBreak = Tokens_[segment.Break];
      const std::uint64_t indent = Style_.Tabs ? segment.Level : IndentColumns(segment);
      const std::uint64_t bytes = blank ? 0 : lineBreak.Start - Tokens_[segment.First].Start;
      const std::uint64_t room = indent + 2 * bytes + (segment.Aligned ? AlignedWidth(s) : 0) + lineBreak.Length + 16;
      if (out.size() - used < room) out.resize(std::max<std::uint64_t>(out.size() * 2, used + room));
      char* to = out.data() + used;
      if (!blank) {
        to = std::fill_n(to, indent, Style_.Tabs ? '\t' : ' ');
        to = Put(to, segment.First);
        if (segment.Aligned) {
          to = WriteAligned(s, to);
        } else {
          for (std::uint32_t k = segment.First + 1; k < segment.End; ++k) {
            *to = ' ';
            to += Gap(k, segment) == TGap::Space;
            to = Put(to, k);
          }
        }
      }
      std::memcpy(to, Text_.data() + lineBreak.Start, lineBreak.Length);
      used = static_cast<std::size_t>(to - out.data()) + lineBreak.Length;
      if (used > limit) {
        Refusal_ = {TFormatProblem::TooLarge, segment.Line + 1, {}, {}, 0, limit};
        out.clear();
        return false;
      }
    }
    out.resize(used);
    return true;
  }

  // Copies a token's bytes (a comment's up to its last visible one), where
  // there is room for 16 bytes more.
  char* Put(char* to, std::uint32_t index) const {
    const TToken& token = Tokens_[index];
    if (token.Length <= 16 && token.Kind != ttComment && Text_.size() - token.Start >= 16) {
      std::memcpy(to, Text_.data() + token.Start, 16);
      return to + token.Length;
    }
    const std::string_view text = TextOf(token);
    return std::copy(text.begin(), text.end(), to);
  }

#ifndef NDEBUG
  // Whether the formatted text has the original's tokens, in order, with
  // the same bytes, and a line break wherever the original has one kept.
  bool SameTokens(const std::string& formatted) const {
    TTokenStream stream(formatted);
    std::size_t removed = 0;
    for (std::uint32_t s = 0; s < Segments_.size(); ++s) {
      if (removed < Removed_.size() && Removed_[removed] == s) {
        ++removed;
        continue;
      }
      const TSegment& segment = Segments_[s];
      for (std::uint32_t k = segment.First; k <= segment.Break; ++k) {
        const TStreamToken& token = stream.Next();
        if (token.Kind != Tokens_[k].Kind || stream.Text(token) != TextOf(k)) return false;
      }
    }
    return true;
  }
#endif

  const std::string& Source_;  // for the scanner, which reads up to its zero byte
  const std::string_view Text_;
  const TFormatStyle& Style_;
  const std::uint32_t Tab_;
  std::vector<TToken>& Tokens_;
  std::vector<TSegment>& Segments_;
  std::vector<TCandidate>& Candidates_;
  std::vector<std::uint32_t>& CandidatesOf_;  // each line's first candidate, and the end
  std::vector<TRun>& Runs_;
  std::vector<std::uint32_t>& Removed_;  // the lines left out
  TFormatRefusal Refusal_;
};

}  // namespace

std::size_t MaxFormattedSize(std::size_t size) { return size * 8 + (std::size_t{64} << 20); }

TFormatter::TFormatter() : Storage_(std::make_unique<TStorage>()) {}
TFormatter::~TFormatter() = default;

TFormatResult TFormatter::Format(const std::string& text, const TFormatStyle& style) {
  return TLayout(text, style, *Storage_).Run();
}

TFormatResult FormatText(const std::string& text, const TFormatStyle& style) { return TFormatter().Format(text, style); }
