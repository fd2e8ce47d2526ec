/*
 * Turns a document's text and symbols into what an editor asks for: foldable line ranges, and
 * semantic tokens sent whole or as a delta. Folding walks the token stream once with a stack of
 * open blocks and needs no symbols. Semantic tokens come from the declarations and uses in the
 * view's index, are sorted by byte offset, and become one flat array of five numbers a token. Both
 * text writers take that array and build their JSON by hand through the same helpers.
 */
#include "lsp/Structure.h"

#include <algorithm>

#include "lsp/Protocol.h"
#include "scanner/TokenStream.h"

namespace {

struct TSemanticToken {
  std::size_t Start;
  std::size_t Length;
  std::uint32_t Type;
  std::uint32_t Modifiers;
};

// Place and declaration are passed apart, so a use is coloured by what it refers to yet placed
// where it stands. A type gets the default library modifier when declared outside the target, a
// native wherever it is declared.
TSemanticToken TokenOf(const TTargetView& view, const TDeclaration& d, std::size_t start, std::size_t length) {
  std::uint32_t modifiers = d.File != view.Target && d.Role != TDeclarationRole::Function ? stmDefaultLibrary : 0;
  switch (d.Role) {
    case TDeclarationRole::Type:
      return {start, length, sttType, modifiers};
    case TDeclarationRole::Native:
      return {start, length, sttFunction, stmDefaultLibrary};
    case TDeclarationRole::Function:
      return {start, length, sttFunction, 0};
    case TDeclarationRole::Parameter:
      return {start, length, sttParameter, 0};
    case TDeclarationRole::Local:
      return {start, length, sttVariable, 0};
    case TDeclarationRole::Global:
      return {start, length, sttVariable, stmStatic | (d.Constant ? stmReadonly : 0u)};
  }
  return {start, length, sttVariable, 0};
}

}  // namespace

TJson FoldingRangesJson(std::string_view text, const TLineIndex& lines) {
  TJson ranges = TJson::array();
  auto add = [&](std::uint32_t start, std::uint32_t end, const char* kind) {
    if (end <= start) return;
    TJson range = {{"startLine", start}, {"endLine", end}};
    if (kind) range["kind"] = kind;
    ranges.push_back(std::move(range));
  };
  // Open blocks: the keyword that opened each and the line its current
  // part began on.
  std::vector<std::pair<TTokenKind, std::uint32_t>> open;
  std::uint32_t comments = 0, commentRun = 0;
  auto closeTo = [&](TTokenKind opener, std::uint32_t line, bool reopen) {
    // A closing word closes the nearest block it belongs to and the blocks
    // left open inside that one.
    auto found = std::find_if(open.rbegin(), open.rend(), [&](const auto& o) { return o.first == opener; });
    if (found == open.rend()) return;
    std::size_t at = static_cast<std::size_t>(open.rend() - found) - 1;
    add(open[at].second, line - 1, nullptr);
    open.resize(at);
    if (reopen) open.emplace_back(opener, line);
  };
  // Each line by its first token (`debug` and `constant` before it left
  // out): a comment, a word that opens or closes a block, or anything else.
  TTokenStream stream(text);
  bool lineStart = true, headFound = false;
  std::uint32_t line = 0;
  auto endCommentRun = [&](std::uint32_t before) {
    if (commentRun > 1) add(comments, before - 1, "comment");
    commentRun = 0;
  };
  for (const TStreamToken* token = &stream.Next(); token->Kind != ttEnd; token = &stream.Next()) {
    if (token->Kind == ttNewLine) {
      if (lineStart) endCommentRun(lines.LineOf(token->Start));  // a blank line
      lineStart = true;
      continue;
    }
    if (lineStart) {
      lineStart = false;
      headFound = false;
      line = lines.LineOf(token->Start);
      if (token->Kind == ttComment) {
        if (commentRun++ == 0) comments = line;
        headFound = true;
        continue;
      }
      endCommentRun(line);
    }
    // Skipping these two leaves headFound unset, so in `constant function` the next token,
    // `function`, is taken as the line's head.
    if (headFound || token->Kind == ttDebug || token->Kind == ttConstant) continue;
    headFound = true;
    switch (token->Kind) {
      case ttFunction:
      case ttGlobals:
      case ttIf:
      case ttLoop:
        open.emplace_back(token->Kind, line);
        break;
      case ttEndFunction:
        closeTo(ttFunction, line, false);
        break;
      case ttEndGlobals:
        closeTo(ttGlobals, line, false);
        break;
      case ttEndIf:
        closeTo(ttIf, line, false);
        break;
      case ttEndLoop:
        closeTo(ttLoop, line, false);
        break;
      case ttElse:
      case ttElseIf:
        closeTo(ttIf, line, true);
        break;
      default:
        break;
    }
  }
  endCommentRun(lines.LineCount());
  return ranges;
}

// A token's type number is a position in the first array and a modifier bit a position in the
// second, so both must keep the order of the name tables.
TJson SemanticTokensLegend() {
  TJson types = TJson::array(), modifiers = TJson::array();
  for (std::string_view name : SemanticTokenTypeNames) types.push_back(name);
  for (std::string_view name : SemanticTokenModifierNames) modifiers.push_back(name);
  return {{"tokenTypes", std::move(types)}, {"tokenModifiers", std::move(modifiers)}};
}

std::vector<std::uint32_t> SemanticTokensData(const TTargetView& view, std::size_t from, std::size_t to,
                                              TPositionEncoding encoding) {
  std::vector<TSemanticToken> tokens;
  const std::vector<TDeclaration>& all = view.Symbols().Declarations;
  for (const TDeclaration& d : all) {
    // A name belongs to the range by where it starts: one that starts before `to` and runs past it
    // is kept whole.
    if (d.File != view.Target || d.Start < from || d.Start >= to || d.Length == 0) continue;
    TSemanticToken token = TokenOf(view, d, d.Start, d.Length);
    token.Modifiers |= stmDeclaration;
    tokens.push_back(token);
  }
  auto [first, last] = view.Symbols().UsesOf(view.Target);
  for (const TUse* use = first; use != last; ++use)
    if (use->Start >= from && use->Start < to && use->Length > 0)
      tokens.push_back(TokenOf(view, all[use->Declaration], use->Start, use->Length));
  // Tokens are written relative to the one before, in unsigned numbers, so their starts must
  // ascend.
  std::sort(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) { return a.Start < b.Start; });
  tokens.erase(std::unique(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) { return a.Start == b.Start; }),
               tokens.end());
  std::vector<std::uint32_t> data;
  data.reserve(tokens.size() * 5);
  TPosition previous;
  for (const TSemanticToken& token : tokens) {
    TPosition start = view.Lines.PositionOf(token.Start, encoding);
    TPosition end = view.Lines.PositionOf(token.Start + token.Length, encoding);
    // Skipped before `previous` moves on, so the next token still counts from the last one
    // written.
    if (end.Line != start.Line) continue;
    data.insert(data.end(), {start.Line - previous.Line,
                             start.Line == previous.Line ? start.Character - previous.Character : start.Character,
                             end.Character - start.Character, token.Type, token.Modifiers});
    previous = start;
  }
  return data;
}

namespace {

// Written as text: a large map has hundreds of thousands of numbers, too
// many to make a JSON value of each.
void AppendNumbers(std::string& out, const std::uint32_t* first, const std::uint32_t* last) {
  out += '[';
  // Ten digits is the most a 32-bit value needs. They are found last first and so fill the buffer
  // from its end: 305 puts 5, then 0, then 3.
  char digits[16];
  for (const std::uint32_t* at = first; at != last; ++at) {
    if (at != first) out += ',';
    char* end = digits + sizeof digits;
    char* put = end;
    std::uint32_t value = *at;
    do {
      *--put = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value);
    out.append(put, end);
  }
  out += ']';
}

// Ends with a comma, so another member must follow it.
void AppendResultId(std::string& out, std::string_view resultId) {
  if (resultId.empty()) return;
  // An id of digits: nothing to escape.
  out += "\"resultId\":\"";
  out += resultId;
  out += "\",";
}

}  // namespace

std::string SemanticTokensText(const std::vector<std::uint32_t>& data, std::string_view resultId) {
  std::string out;
  out.reserve(data.size() * 4 + 48);
  out += '{';
  AppendResultId(out, resultId);
  out += "\"data\":";
  AppendNumbers(out, data.data(), data.data() + data.size());
  return out + "}";
}

std::string SemanticTokensDeltaText(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after,
                                    std::string_view resultId) {
  constexpr std::size_t TokenSize = 5;
  const std::size_t common = std::min(before.size(), after.size());
  std::size_t start = 0;
  while (start < common && before[start] == after[start]) ++start;
  // Back to a whole token. If only number 12 of 15 differs, start goes from 12 to 10, the tail
  // from 2 to 0, and the edit replaces the 5 numbers from 10.
  start -= start % TokenSize;
  // The common end, not reaching into the common start.
  std::size_t tail = 0;
  while (tail < common - start && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
  tail -= tail % TokenSize;
  std::string out;
  out += '{';
  AppendResultId(out, resultId);
  out += "\"edits\":[";
  // Equal arrays give 0 and 0, and an empty edit list. One more copy of a repeated token gives 0
  // deleted and 5 inserted, since the tail can't count numbers the start already took.
  const std::size_t deleted = before.size() - tail - start, inserted = after.size() - tail - start;
  if (deleted > 0 || inserted > 0) {
    out += "{\"start\":" + std::to_string(start) + ",\"deleteCount\":" + std::to_string(deleted) + ",\"data\":";
    AppendNumbers(out, after.data() + start, after.data() + start + inserted);
    out += '}';
  }
  return out + "]}";
}
