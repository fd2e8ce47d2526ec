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

// A line of code kept for its columns: its tokens (in the kept list), its
// level and place, and where the first writing put it.
struct TSegment {
  std::uint32_t First = 0, End = 0;  // its tokens in the kept list
  std::uint32_t Level = 0;           // blocks open around it
  std::uint32_t Line = 0;            // zero-based line of the text
  std::size_t LineStart = 0;         // its first byte in the text
  std::size_t OutStart = 0, OutEnd = 0;  // its bytes as first written, line break excluded
  std::uint64_t CodeIndex = 0;       // lines of code before it; two lines lined up have neighbouring numbers
  bool Aligned = false;              // a token of it keeps a column
};

// A token that may keep a column: one space before it by the rules, and
// blanks before it in the original.
struct TCandidate {
  static constexpr std::uint32_t NoRun = UINT32_MAX;

  std::uint32_t Token;
  std::uint32_t Run = NoRun;   // the column it keeps, when it keeps one
  std::uint32_t Next = NoRun;  // the candidate of the next line in that column
  std::uint64_t Column;        // in the original
  TTokenKind Kind;
  bool Padded;  // more than one column of blanks before it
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

std::uint32_t LineBreaks(std::string_view text) {
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    count += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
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
  std::vector<TToken> Line, Pending;  // the tokens of the line being read, and of the line of code before it
  std::vector<TToken> Kept;           // the tokens of the lines kept for their columns
  std::vector<TSegment> Segments;     // the lines kept
  std::vector<TCandidate> Candidates;
  std::vector<std::uint32_t> CandidatesOf;
  std::vector<TRun> Runs;

  void Clear() {
    Line.clear();
    Pending.clear();
    Kept.clear();
    Segments.clear();
    Candidates.clear();
    CandidatesOf.clear();
    Runs.clear();
  }
};

namespace {

// The formatting of one text, with the lists of a formatter. The text is
// read once, each line written as it ends (its level from the blocks read
// so far, the gaps by the rules); the lines with more than one blank
// between two tokens, and the lines of code next to them, are kept, and
// where their tokens keep a column those lines are written again.
class TLayout {
 public:
  TLayout(std::string_view text, const TFormatStyle& style, TFormatter::TStorage& storage)
      : Text_(text), Style_(style), Tab_(std::clamp(style.IndentWidth, MinIndentWidth, MaxIndentWidth)),
        Limit_(MaxFormattedSize(text.size())), Line_(storage.Line), Pending_(storage.Pending),
        Kept_(storage.Kept), Segments_(storage.Segments), Candidates_(storage.Candidates),
        CandidatesOf_(storage.CandidatesOf), Runs_(storage.Runs) {
    storage.Clear();
  }

  TFormatResult Run() {
    TFormatResult result;
    if (Text_.size() > MaxSourceSize) return Refused({TFormatProblem::TooLong, 0, {}, {}, 0});
    if (!Stream(result)) return Refused(Refusal_);
    FindColumns();
    if (!Runs_.empty()) {
      PlaceColumns();
      if (!Realign(result.Text)) return Refused(Refusal_);
    }
#ifndef NDEBUG
    // The gaps are chosen so that no two tokens read as one (Spacing.h);
    // a build with checks scans the text written once more to be sure.
    if (!SameTokens(result)) return Refused({TFormatProblem::TokensChanged, 0, {}, {}, 0});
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

  // A token's bytes, a comment's up to its last visible one.
  std::string_view TextOf(const TToken& token) const {
    std::string_view text = Text_.substr(token.Start, token.Length);
    if (token.Kind == ttComment)
      while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
  }
  TSpacedToken Spaced(const TToken& token) const {
    return {token.Kind, Text_[token.Start], Text_[token.Start + token.Length - 1]};
  }
  // The gap before the token `i` (not the first) of a line's tokens.
  TGap Gap(const TToken* line, std::uint32_t i) const {
    return GapBetween(i >= 2 ? line[i - 2].Kind : ttNone, Spaced(line[i - 1]), Spaced(line[i]));
  }
  std::uint64_t IndentColumns(std::uint32_t level) const { return static_cast<std::uint64_t>(level) * Tab_; }

  // Copies a token's bytes (a comment's up to its last visible one), where
  // there is room for 16 bytes more.
  char* Put(char* to, const TToken& token) const {
    if (token.Length <= 16 && token.Kind != ttComment && Text_.size() - token.Start >= 16) {
      std::memcpy(to, Text_.data() + token.Start, 16);
      return to + token.Length;
    }
    const std::string_view text = TextOf(token);
    return std::copy(text.begin(), text.end(), to);
  }

  // Reads the text and writes each line as it ends; false for a text that
  // is refused.
  bool Stream(TFormatResult& result) {
    TTokenStream stream(Text_);
    TFormattedText& out = result.Text;
    out.resize(std::min(Limit_, Text_.size() + Text_.size() / 4) + 64);
    Line_.reserve(64);
    Pending_.reserve(64);
    bool singleLine = true, padded = false;
    std::size_t lineStart = 0, lastEnd = 0;
    std::uint32_t line = 0;
    for (;;) {
      const TStreamToken& token = stream.Next();
      const TToken here{static_cast<std::uint32_t>(token.Start), static_cast<std::uint32_t>(token.Length), token.Kind};
      if (token.Kind == ttEnd && token.Start != Text_.size()) {
        // The scanner stops at a zero byte: this is no script text.
        Refusal_ = {TFormatProblem::ZeroByte, LineBreaks(Text_.substr(0, token.Start)) + 1, {}, {}, 0};
        return false;
      }
      if (token.Kind == ttNewLine || token.Kind == ttEnd) {
        if (!EndLine(here, lineStart, line, singleLine, padded, result)) return false;
        if (token.Kind == ttEnd) break;
        Line_.clear();
        singleLine = true;
        padded = false;
        lineStart = token.Start + token.Length;
        ++line;
        continue;
      }
      // Past the line's first token, more than one blank before a token
      // (or a tab) may make a column.
      const std::size_t gap = token.Start - lastEnd;
      if (!Line_.empty() && (gap > 1 || (gap == 1 && Text_[token.Start - 1] == '\t'))) padded = true;
      lastEnd = token.Start + token.Length;
      if (token.Kind == ttInvalid || token.Kind == ttString || token.Kind == ttRawId) {
        const std::string_view text = stream.Text(token);
        TFormatProblem problem = TFormatProblem::None;
        if (token.Kind == ttInvalid) problem = TFormatProblem::InvalidBytes;
        if (token.Kind == ttString && !StringClosed(text)) problem = TFormatProblem::UnclosedString;
        if (token.Kind == ttRawId && !RawIdClosed(text)) problem = TFormatProblem::UnclosedRawId;
        if (problem != TFormatProblem::None) {
          Refusal_ = {problem, line + 1, std::string(text.substr(0, 64)), {}, 0};
          return false;
        }
        if (token.Kind == ttString && text.find_first_of("\r\n") != std::string_view::npos) {
          singleLine = false;
          line += LineBreaks(text);
        }
      }
      Line_.push_back(here);
    }
    out.resize(Used_);
    return Blocks_.Finish(Refusal_);
  }

  // A line has ended (at `lineBreak`, or the text's end): its level, its
  // text, and whether it is kept for its columns.
  bool EndLine(const TToken& lineBreak, std::size_t lineStart, std::uint32_t line, bool singleLine, bool padded,
               TFormatResult& result) {
    const bool blank = Line_.empty();
    const bool code = !blank && Line_.front().Kind != ttComment;
    std::uint32_t level = Blocks_.Level();
    if (code) {
      TLineHead head;
      head.First = Line_[0].Kind;
      head.FirstText = Text_.substr(Line_[0].Start, Line_[0].Length);
      if (Line_.size() > 1) {
        head.Second = Line_[1].Kind;
        head.SecondText = Text_.substr(Line_[1].Start, Line_[1].Length);
      }
      if (!Blocks_.Line(head, line + 1, level, Refusal_)) return false;
    }
    if (blank && BlankBefore_ && Style_.CollapseBlankLines && lineBreak.Kind == ttNewLine) {
      result.RemovedLines.push_back(line);
      return true;
    }
    BlankBefore_ = blank;
    TFormattedText& out = result.Text;
    // At most: the indentation, each token with a space before it, the line
    // break, and room to copy a short token whole.
    const std::uint64_t indent = Style_.Tabs ? level : IndentColumns(level);
    const std::uint64_t bytes = blank ? 0 : lineBreak.Start - Line_.front().Start;
    const std::uint64_t room = indent + 2 * bytes + lineBreak.Length + 16;
    if (out.size() - Used_ < room) out.resize(std::max<std::uint64_t>(out.size() * 2, Used_ + room));
    char* to = out.data() + Used_;
    const std::size_t outStart = Used_;
    if (!blank) {
      to = std::fill_n(to, indent, Style_.Tabs ? '\t' : ' ');
      const TToken* tokens = Line_.data();
      to = Put(to, tokens[0]);
      for (std::uint32_t i = 1; i < Line_.size(); ++i) {
        *to = ' ';
        to += Gap(tokens, i) == TGap::Space;
        to = Put(to, tokens[i]);
      }
    }
    // A blank line between a lone carriage return and a line feed keeps a
    // blank: without it the two breaks would read as one ("\r\n").
    if (blank && lineBreak.Length != 0 && Text_[lineBreak.Start] == '\n' && Used_ != 0 && out[Used_ - 1] == '\r')
      *to++ = ' ';
    const std::size_t outEnd = static_cast<std::size_t>(to - out.data());
    std::memcpy(to, Text_.data() + lineBreak.Start, lineBreak.Length);
    Used_ = outEnd + lineBreak.Length;
    if (Used_ > Limit_) {
      Refusal_ = {TFormatProblem::TooLarge, line + 1, {}, {}, 0, Limit_};
      return false;
    }
    if (code && (Style_.AlignColumns || Style_.AlignTrailingComments))
      KeepForColumns({0, 0, level, line, lineStart, outStart, outEnd, 0, false}, singleLine, padded);
    return true;
  }

  // A column needs a line with more than one blank between two tokens:
  // such lines are kept, and the lines of code next to them (lines that
  // are blank or hold only a comment between them do not count; a line with
  // a string over lines stands between columns). The line of code before
  // is held until the next one tells whether it is needed.
  void KeepForColumns(TSegment segment, bool singleLine, bool padded) {
    if (!singleLine) {
      PendingValid_ = false;
      CodeIndex_ += 2;
      return;
    }
    segment.CodeIndex = ++CodeIndex_;
    const bool keep = padded || (PendingValid_ && PendingPadded_);
    if (padded && PendingValid_ && !PendingKept_) Keep(PendingSegment_, Pending_);
    if (keep) Keep(segment, Line_);
    std::swap(Pending_, Line_);
    PendingSegment_ = segment;
    PendingValid_ = true;
    PendingPadded_ = padded;
    PendingKept_ = keep;
  }

  void Keep(TSegment segment, const std::vector<TToken>& tokens) {
    segment.First = static_cast<std::uint32_t>(Kept_.size());
    Kept_.insert(Kept_.end(), tokens.begin(), tokens.end());
    segment.End = static_cast<std::uint32_t>(Kept_.size());
    Segments_.push_back(segment);
  }

  // The blanks before a kept token, after the one before it (or the line's
  // start).
  std::string_view GapBefore(std::uint32_t k, const TSegment& segment) const {
    const std::size_t from = k == segment.First ? segment.LineStart : Kept_[k - 1].Start + Kept_[k - 1].Length;
    return Text_.substr(from, Kept_[k].Start - from);
  }

  // The tokens of the kept lines that may keep a column, and the columns
  // kept: a token with blanks before it that stands in the same column as
  // a token of its kind on the line of code above or below, one of the two
  // with more than one blank column before it, keeps that column with the
  // tokens it is lined up with.
  void FindColumns() {
    if (Segments_.empty()) return;
    CandidatesOf_.assign(Segments_.size() + 1, 0);
    for (std::size_t s = 0; s < Segments_.size(); ++s) {
      CandidatesOf_[s] = static_cast<std::uint32_t>(Candidates_.size());
      const TSegment& segment = Segments_[s];
      if (segment.End - segment.First < 2) continue;
      const TToken* line = &Kept_[segment.First];
      std::uint64_t column = Advance(0, GapBefore(segment.First, segment), Tab_);
      column = Advance(column, Text_.substr(line[0].Start, line[0].Length), Tab_);
      for (std::uint32_t k = segment.First + 1; k < segment.End; ++k) {
        const std::uint64_t end = column;
        const std::string_view gap = GapBefore(k, segment);
        column = Advance(column, gap, Tab_);
        const bool comment = Kept_[k].Kind == ttComment;
        const bool wanted = comment ? Style_.AlignTrailingComments : Style_.AlignColumns;
        if (wanted && !gap.empty() && Gap(line, k - segment.First) == TGap::Space)
          Candidates_.push_back({k, TCandidate::NoRun, TCandidate::NoRun, column, Kept_[k].Kind, column - end >= 2});
        column = Advance(column, Text_.substr(Kept_[k].Start, Kept_[k].Length), Tab_);
      }
    }
    CandidatesOf_[Segments_.size()] = static_cast<std::uint32_t>(Candidates_.size());
    for (std::size_t s = 1; s < Segments_.size(); ++s)
      if (Segments_[s].CodeIndex == Segments_[s - 1].CodeIndex + 1) LineUp(s - 1, s);
  }

  // The candidates of two neighbouring lines in the order of their
  // columns, merged.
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

  // Where each token of a kept line goes, placed from the left as far as
  // asked.
  struct TCursor {
    std::uint32_t Next = 0;    // the next token to place
    std::uint64_t Column = 0;  // where the last one placed ends
  };

  // The column a kept token starts in, placed after the tokens before it.
  std::uint64_t StartOf(std::uint32_t k, const TSegment& segment, std::uint64_t column, std::uint64_t aligned) const {
    if (k == segment.First) return IndentColumns(segment.Level);
    if (aligned != 0) return aligned;
    return Gap(&Kept_[segment.First], k - segment.First) == TGap::None ? column : column + 1;
  }

  void PlaceUpTo(TCursor& cursor, const TSegment& segment, std::uint32_t k) const {
    while (cursor.Next < k) {
      cursor.Column = Advance(StartOf(cursor.Next, segment, cursor.Column, 0), TextOf(Kept_[cursor.Next]), Tab_);
      ++cursor.Next;
    }
  }

  // Each kept column's place in the formatted text: the columns from the
  // left, so that what comes before a token on its line is placed first.
  // A column moves with the indentation of its lines and moves right
  // where a token before it on one of its lines grew.
  void PlaceColumns() {
    std::vector<std::uint32_t> order(Runs_.size());
    for (std::uint32_t r = 0; r < order.size(); ++r) order[r] = r;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return Runs_[a].Column < Runs_[b].Column; });
    std::vector<TCursor> cursors(Segments_.size());
    for (std::size_t s = 0; s < Segments_.size(); ++s) cursors[s].Next = Segments_[s].First;
    std::vector<std::uint32_t> segmentOf(Candidates_.size());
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
        const std::uint64_t kept = run.Column - indent + IndentColumns(segment.Level);
        target = std::max({target, cursor.Column + 1, kept});
      }
      run.Target = target;
      for (std::uint32_t c = run.Head; c != TCandidate::NoRun; c = Candidates_[c].Next) {
        TCursor& cursor = cursors[segmentOf[c]];
        cursor.Column = Advance(target, TextOf(Kept_[Candidates_[c].Token]), Tab_);
        ++cursor.Next;
      }
    }
  }

  // The text again, with the lines that keep a column written anew.
  bool Realign(TFormattedText& text) {
    TFormattedText out;
    out.reserve(text.size() + text.size() / 8 + 64);
    std::size_t copied = 0;
    for (std::uint32_t s = 0; s < Segments_.size(); ++s) {
      const TSegment& segment = Segments_[s];
      if (!segment.Aligned) continue;
      out.append(text, copied, segment.OutStart - copied);
      if (Style_.Tabs)
        out.append(segment.Level, '\t');
      else
        out.append(IndentColumns(segment.Level), ' ');
      out += TextOf(Kept_[segment.First]);
      std::uint64_t column = Advance(IndentColumns(segment.Level), TextOf(Kept_[segment.First]), Tab_);
      std::uint32_t c = CandidatesOf_[s];
      for (std::uint32_t k = segment.First + 1; k < segment.End; ++k) {
        std::uint64_t aligned = 0;
        while (c < CandidatesOf_[s + 1] && Candidates_[c].Token < k) ++c;
        if (c < CandidatesOf_[s + 1] && Candidates_[c].Token == k && Candidates_[c].Run != TCandidate::NoRun)
          aligned = Runs_[Candidates_[c].Run].Target;
        const std::uint64_t start = StartOf(k, segment, column, aligned);
        const std::string_view token = TextOf(Kept_[k]);
        out.append(start - column, ' ');
        out += token;
        column = Advance(start, token, Tab_);
      }
      copied = segment.OutEnd;
      if (out.size() > Limit_) {
        Refusal_ = {TFormatProblem::TooLarge, segment.Line + 1, {}, {}, 0, Limit_};
        return false;
      }
    }
    out.append(text, copied, TFormattedText::npos);
    if (out.size() > Limit_) {
      Refusal_ = {TFormatProblem::TooLarge, 0, {}, {}, 0, Limit_};
      return false;
    }
    text.swap(out);
    return true;
  }

#ifndef NDEBUG
  // Whether the formatted text has the original's tokens, in order, with
  // the same bytes, and every line break but those of the lines removed.
  bool SameTokens(const TFormatResult& result) const {
    TTokenStream original(Text_), formatted(result.Text);
    std::size_t breaks = 0, kept = 0;
    for (;;) {
      const TStreamToken* a = &original.Next();
      for (; a->Kind == ttNewLine; a = &original.Next()) ++breaks;
      const TStreamToken* b = &formatted.Next();
      for (; b->Kind == ttNewLine; b = &formatted.Next()) ++kept;
      const TToken left{static_cast<std::uint32_t>(a->Start), static_cast<std::uint32_t>(a->Length), a->Kind};
      if (a->Kind != b->Kind || TextOf(left) != formatted.Text(*b)) return false;
      if (a->Kind == ttEnd) return kept + result.RemovedLines.size() == breaks;
    }
  }
#endif

  const std::string_view Text_;
  const TFormatStyle& Style_;
  const std::uint32_t Tab_;
  const std::size_t Limit_;
  std::vector<TToken>& Line_;
  std::vector<TToken>& Pending_;
  std::vector<TToken>& Kept_;
  std::vector<TSegment>& Segments_;
  std::vector<TCandidate>& Candidates_;
  std::vector<std::uint32_t>& CandidatesOf_;  // each kept line's first candidate, and the end
  std::vector<TRun>& Runs_;
  TBlockReader Blocks_;
  TFormatRefusal Refusal_;
  std::size_t Used_ = 0;  // bytes written
  bool BlankBefore_ = false;
  // The line of code before the one being read, for the columns.
  TSegment PendingSegment_;
  bool PendingValid_ = false, PendingPadded_ = false, PendingKept_ = false;
  std::uint64_t CodeIndex_ = 0;
};

}  // namespace

std::size_t MaxFormattedSize(std::size_t size) { return size * 8 + (std::size_t{64} << 20); }

TFormatter::TFormatter() : Storage_(std::make_unique<TStorage>()) {}
TFormatter::~TFormatter() = default;

TFormatResult TFormatter::Format(std::string_view text, const TFormatStyle& style) {
  return TLayout(text, style, *Storage_).Run();
}

TFormatResult FormatText(std::string_view text, const TFormatStyle& style) { return TFormatter().Format(text, style); }
