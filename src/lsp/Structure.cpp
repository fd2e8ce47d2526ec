#include "lsp/Structure.h"

#include <algorithm>

#include "lsp/Lexer.h"

namespace {

// Indices into the legend's token types, and its modifiers' bits.
constexpr std::uint32_t tokType = 0, tokFunction = 1, tokVariable = 2, tokParameter = 3;
constexpr std::uint32_t modDeclaration = 1, modReadonly = 2, modStatic = 4, modDefaultLibrary = 8;

// The first word of a line, `debug` and `constant` before it left out.
std::string_view FirstWord(std::string_view line) {
  for (int skips = 0; skips < 3; ++skips) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    std::size_t end = start;
    while (end < line.size() && IsNameChar(line[end])) ++end;
    std::string_view word = line.substr(start, end - start);
    if (word != "debug" && word != "constant") return word;
    line.remove_prefix(end);
  }
  return {};
}

bool IsCommentLine(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  return start != std::string_view::npos && line.substr(start, 2) == "//";
}

struct TSemanticToken {
  std::size_t Start;
  std::size_t Length;
  std::uint32_t Type;
  std::uint32_t Modifiers;
};

TSemanticToken TokenOf(const TTargetView& view, const TDeclaration& d, std::size_t start, std::size_t length) {
  std::uint32_t modifiers = d.File != view.Target && d.Role != TDeclarationRole::Function ? modDefaultLibrary : 0;
  switch (d.Role) {
    case TDeclarationRole::Type:
      return {start, length, tokType, modifiers};
    case TDeclarationRole::Native:
      return {start, length, tokFunction, modDefaultLibrary};
    case TDeclarationRole::Function:
      return {start, length, tokFunction, 0};
    case TDeclarationRole::Parameter:
      return {start, length, tokParameter, 0};
    case TDeclarationRole::Local:
      return {start, length, tokVariable, 0};
    case TDeclarationRole::Global:
      return {start, length, tokVariable,
              modStatic | (d.Detail.rfind("constant ", 0) == 0 ? modReadonly : 0)};
  }
  return {start, length, tokVariable, 0};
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
  std::vector<std::pair<std::string_view, std::uint32_t>> open;
  std::uint32_t comments = 0, commentRun = 0;
  auto closeTo = [&](std::string_view opener, std::uint32_t line, bool reopen) {
    // A closing word closes the nearest block it belongs to and the blocks
    // left open inside that one.
    auto found = std::find_if(open.rbegin(), open.rend(), [&](const auto& o) { return o.first == opener; });
    if (found == open.rend()) return;
    std::size_t at = static_cast<std::size_t>(open.rend() - found) - 1;
    add(open[at].second, line - 1, nullptr);
    open.resize(at);
    if (reopen) open.emplace_back(opener, line);
  };
  for (std::uint32_t line = 0; line < lines.LineCount(); ++line) {
    std::string_view content = text.substr(lines.LineStart(line), lines.LineEnd(line) - lines.LineStart(line));
    if (IsCommentLine(content)) {
      if (commentRun++ == 0) comments = line;
      continue;
    }
    if (commentRun > 1) add(comments, line - 1, "comment");
    commentRun = 0;
    std::string_view word = FirstWord(content);
    if (word == "function" || word == "globals" || word == "if" || word == "loop") {
      open.emplace_back(word, line);
    } else if (word == "endfunction") {
      closeTo("function", line, false);
    } else if (word == "endglobals") {
      closeTo("globals", line, false);
    } else if (word == "endif") {
      closeTo("if", line, false);
    } else if (word == "endloop") {
      closeTo("loop", line, false);
    } else if (word == "else" || word == "elseif") {
      closeTo("if", line, true);
    }
  }
  if (commentRun > 1) add(comments, lines.LineCount() - 1, "comment");
  return ranges;
}

TJson SemanticTokensLegend() {
  return {{"tokenTypes", {"type", "function", "variable", "parameter"}},
          {"tokenModifiers", {"declaration", "readonly", "static", "defaultLibrary"}}};
}

std::string SemanticTokensText(const TTargetView& view, std::size_t from, std::size_t to, TPositionEncoding encoding) {
  std::vector<TSemanticToken> tokens;
  const std::vector<TDeclaration>& all = view.Symbols().Declarations;
  for (const TDeclaration& d : all) {
    if (d.File != view.Target || d.Start < from || d.Start >= to || d.Length == 0) continue;
    TSemanticToken token = TokenOf(view, d, d.Start, d.Length);
    token.Modifiers |= modDeclaration;
    tokens.push_back(token);
  }
  auto [first, last] = view.Symbols().UsesOf(view.Target);
  for (const TUse* use = first; use != last; ++use)
    if (use->Start >= from && use->Start < to && use->Length > 0)
      tokens.push_back(TokenOf(view, all[use->Declaration], use->Start, use->Length));
  std::sort(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) { return a.Start < b.Start; });
  tokens.erase(std::unique(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) { return a.Start == b.Start; }),
               tokens.end());
  // Written as text: a large map has hundreds of thousands of numbers,
  // too many to make a JSON value of each.
  std::string data = "{\"data\":[";
  data.reserve(tokens.size() * 16 + 16);
  auto number = [&](std::uint32_t value) {
    data += std::to_string(value);
    data += ',';
  };
  TPosition previous;
  for (const TSemanticToken& token : tokens) {
    TPosition start = view.Lines.PositionOf(token.Start, encoding);
    TPosition end = view.Lines.PositionOf(token.Start + token.Length, encoding);
    if (end.Line != start.Line) continue;
    number(start.Line - previous.Line);
    number(start.Line == previous.Line ? start.Character - previous.Character : start.Character);
    number(end.Character - start.Character);
    number(token.Type);
    number(token.Modifiers);
    previous = start;
  }
  if (data.back() == ',') data.pop_back();
  return data + "]}";
}
