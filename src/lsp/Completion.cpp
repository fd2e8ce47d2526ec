#include "lsp/Completion.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "lsp/Lexer.h"

namespace {

// Completion item kinds as the protocol numbers them.
constexpr int ItemFunction = 3;
constexpr int ItemVariable = 6;
constexpr int ItemClass = 7;
constexpr int ItemKeyword = 14;
constexpr int ItemConstant = 21;

// More items than this make the list incomplete: the client asks again as
// more of the name is typed.
constexpr std::size_t MaxItems = 1000;

constexpr std::string_view BuiltinTypes[] = {"boolean", "code", "handle", "integer", "real", "string"};

enum class TArea : std::uint8_t { TopLevel, Globals, Function };

// Where a line stands among the blocks: what the lines before it opened.
struct TBlockState {
  TArea Area = TArea::TopLevel;
  int Loops = 0;
  int Ifs = 0;
  bool Statements = false;        // a statement (not a local) came before, in this function
  std::size_t FunctionStart = 0;  // the function's `function` keyword
};

bool Is(std::string_view text, const TLexToken& token, std::string_view word) {
  return token.Kind == TLexKind::Keyword && TokenText(text, token) == word;
}

// A statement's tokens, `debug` before it left out.
std::vector<TLexToken> Statement(std::string_view text, const std::vector<TLexToken>& tokens, std::size_t& i) {
  std::vector<TLexToken> statement;
  for (; i < tokens.size() && tokens[i].Kind != TLexKind::LineBreak; ++i)
    if (tokens[i].Kind != TLexKind::Comment) statement.push_back(tokens[i]);
  if (!statement.empty() && Is(text, statement[0], "debug")) statement.erase(statement.begin());
  return statement;
}

void Advance(TBlockState& state, std::string_view text, const std::vector<TLexToken>& statement) {
  if (statement.empty()) return;
  const TLexToken& first = statement[0];
  const TLexToken& head = Is(text, first, "constant") && statement.size() > 1 ? statement[1] : first;
  if (Is(text, first, "globals")) {
    state = {};
    state.Area = TArea::Globals;
  } else if (Is(text, first, "endglobals") || Is(text, first, "endfunction")) {
    state = {};
  } else if (state.Area != TArea::Globals && Is(text, head, "function")) {
    state = {};
    state.Area = TArea::Function;
    state.FunctionStart = head.Start;
  } else if (state.Area == TArea::Function) {
    if (Is(text, first, "loop")) ++state.Loops;
    if (Is(text, first, "endloop")) state.Loops = std::max(0, state.Loops - 1);
    if (Is(text, first, "if")) ++state.Ifs;
    if (Is(text, first, "endif")) state.Ifs = std::max(0, state.Ifs - 1);
    if (!Is(text, first, "local")) state.Statements = true;
  }
}

// The first line before `lineStart` that is surely outside every block: the
// line of the last function, native or type declared before it.
std::size_t TopLevelLineBefore(const TTargetView& view, std::size_t lineStart) {
  const std::vector<TDeclaration>& all = view.Symbols().Declarations;
  for (std::size_t i = all.size(); i-- > 0;) {
    const TDeclaration& d = all[i];
    if (d.File != view.Target || d.Start >= lineStart || d.Container >= 0) continue;
    if (d.Role == TDeclarationRole::Function || d.Role == TDeclarationRole::Native || d.Role == TDeclarationRole::Type)
      return view.Lines.LineStart(view.Lines.LineOf(d.Start));
  }
  return 0;
}

TBlockState BlocksBefore(const TTargetView& view, std::size_t lineStart) {
  TBlockState state;
  std::size_t from = TopLevelLineBefore(view, lineStart);
  std::vector<TLexToken> tokens = Lex(view.Text, from, lineStart);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].Start >= lineStart) break;
    Advance(state, view.Text, Statement(view.Text, tokens, i));
  }
  return state;
}

// The declaration index of the function whose `function` keyword is at
// `keyword`, or -1.
std::int32_t FunctionDeclaredAfter(const TTargetView& view, std::size_t keyword) {
  const std::vector<TDeclaration>& all = view.Symbols().Declarations;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const TDeclaration& d = all[i];
    if (d.File == view.Target && d.Role == TDeclarationRole::Function && d.Start > keyword)
      return view.Lines.LineOf(d.Start) == view.Lines.LineOf(keyword) ? static_cast<std::int32_t>(i) : -1;
  }
  return -1;
}

bool StartsWithFolded(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// What fits at the cursor.
enum TWant : unsigned {
  wantKeywords = 1,     // the statement keywords of the area
  wantTypes = 2,
  wantVariables = 4,    // every variable
  wantSettable = 8,     // variables that are not constant
  wantFunctions = 16,   // every function and native
  wantValues = 32,      // functions that return something, and true, false, null
  wantCode = 64,        // functions that take nothing
};

class TCompletionList {
 public:
  TCompletionList(std::string_view prefix, const std::string& uri) : Prefix_(prefix), Uri_(uri) {}

  void Keyword(std::string_view word, std::string_view detail = {}) {
    if (!Accept(word)) return;
    TJson item = {{"label", word}, {"kind", ItemKeyword}, {"sortText", "3" + std::string(word)}};
    if (!detail.empty()) item["detail"] = detail;
    Add(word, std::move(item));
  }
  void Declared(const TDeclaration& d, int group) {
    if (!Accept(d.Name)) return;
    int kind = ItemVariable;
    if (d.Role == TDeclarationRole::Type) kind = ItemClass;
    if (d.Role == TDeclarationRole::Function || d.Role == TDeclarationRole::Native) kind = ItemFunction;
    if (d.Detail.rfind("constant ", 0) == 0 && kind == ItemVariable) kind = ItemConstant;
    TJson item = {{"label", d.Name}, {"kind", kind}, {"detail", d.Detail}, {"sortText", std::to_string(group) + d.Name}};
    if (d.File != NoFile) item["data"] = {{"uri", Uri_}, {"file", d.File}, {"start", d.Start}};
    Add(d.Name, std::move(item));
  }
  TJson Take() { return {{"isIncomplete", Incomplete_}, {"items", std::move(Items_)}}; }

 private:
  // Whether an item of this name is wanted: it fits the prefix, is not
  // there yet, and there is room. Asked before the item is made.
  bool Accept(std::string_view name) {
    if (!StartsWithFolded(name, Prefix_) || Seen_.count(name)) return false;
    if (Items_.size() >= MaxItems) {
      Incomplete_ = true;
      return false;
    }
    Seen_.emplace(name);
    return true;
  }
  void Add(std::string_view, TJson item) { Items_.push_back(std::move(item)); }

  std::string_view Prefix_;
  const std::string& Uri_;
  std::set<std::string, std::less<>> Seen_;
  TJson Items_ = TJson::array();
  bool Incomplete_ = false;
};

void AddKeywords(TCompletionList& list, const TBlockState& state) {
  static constexpr std::string_view TopLevel[] = {"constant", "function", "globals", "native", "type"};
  static constexpr std::string_view Body[] = {"call", "debug", "endfunction", "if", "loop", "return", "set"};
  switch (state.Area) {
    case TArea::TopLevel:
      for (std::string_view word : TopLevel) list.Keyword(word);
      break;
    case TArea::Globals:
      list.Keyword("constant");
      list.Keyword("endglobals");
      break;
    case TArea::Function:
      if (!state.Statements) list.Keyword("local");
      for (std::string_view word : Body) list.Keyword(word);
      if (state.Loops > 0) list.Keyword("exitwhen"), list.Keyword("endloop");
      if (state.Ifs > 0) list.Keyword("else"), list.Keyword("elseif"), list.Keyword("endif");
      break;
  }
}

bool Fits(const TDeclaration& d, unsigned want) {
  switch (d.Role) {
    case TDeclarationRole::Type:
      return want & wantTypes;
    case TDeclarationRole::Function:
    case TDeclarationRole::Native:
      if (want & wantFunctions) return true;
      if ((want & wantCode) && d.Detail.find(" takes nothing ") != std::string::npos) return true;
      return (want & wantValues) && d.Detail.size() >= 16 &&
             d.Detail.compare(d.Detail.size() - 16, 16, " returns nothing") != 0;
    default:
      if (want & wantVariables) return true;
      return (want & wantSettable) && d.Detail.find("constant ") == std::string::npos;
  }
}

// Adds the declared names that fit and are visible at `offset`: the
// function's own parameters and locals first, then the document's names
// declared before the cursor, then the natives files'.
void AddDeclared(TCompletionList& list, const TTargetView& view, std::size_t offset, std::int32_t function,
                 unsigned want) {
  const std::vector<TDeclaration>& all = view.Symbols().Declarations;
  std::uint32_t line = view.Lines.LineOf(offset);
  std::vector<std::pair<int, std::size_t>> visible;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const TDeclaration& d = all[i];
    if (d.Name.empty() || d.File == NoFile || d.File > view.Target || !Fits(d, want)) continue;
    int group = 2;
    if (d.Container >= 0) {
      if (d.File != view.Target || d.Container != function) continue;
      // A local is usable after its own declaration's line.
      if (d.Role == TDeclarationRole::Local && (d.Start >= offset || view.Lines.LineOf(d.Start) == line)) continue;
      group = 0;
    } else if (d.File == view.Target) {
      if (d.Start >= offset) continue;
      // A name declared on the cursor's line is not usable there yet,
      // except a function calling itself.
      if (d.Role != TDeclarationRole::Function && view.Lines.LineOf(d.Start) == line) continue;
      group = 1;
    }
    visible.emplace_back(group, i);
  }
  std::stable_sort(visible.begin(), visible.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [group, i] : visible) list.Declared(all[i], group);
  if (want & wantTypes)
    for (std::string_view type : BuiltinTypes) {
      TDeclaration builtin;
      builtin.Name = type;
      builtin.Detail = "type " + std::string(type);
      list.Declared(builtin, 2);
    }
  if (want & wantValues)
    for (std::string_view word : {"true", "false", "null", "not", "function"}) list.Keyword(word);
}

// Whether the cursor sits inside a comment, a string or a raw id of the
// line's tokens.
bool InsideText(const std::vector<TLexToken>& tokens, std::string_view text, std::size_t offset) {
  for (const TLexToken& token : tokens) {
    if (token.Start >= offset) break;
    std::size_t end = token.Start + token.Length;
    if (token.Kind == TLexKind::Comment) return true;
    if (token.Kind != TLexKind::String && token.Kind != TLexKind::RawId) continue;
    bool closed = token.Length >= 2 && text[end - 1] == text[token.Start];
    if (offset < end || (offset == end && !closed)) return true;
  }
  return false;
}

// What fits after the tokens of the statement before the cursor.
unsigned WantAfter(std::string_view text, const std::vector<TLexToken>& before, const TBlockState& state) {
  if (before.empty()) return state.Area == TArea::Globals ? unsigned{wantKeywords | wantTypes} : unsigned{wantKeywords};
  const TLexToken& last = before.back();
  const TLexToken& first = before.front();
  std::string_view word = last.Kind == TLexKind::Keyword ? TokenText(text, last) : std::string_view();
  bool inTakes = false;
  for (const TLexToken& token : before) {
    if (Is(text, token, "takes")) inTakes = true;
    if (Is(text, token, "returns")) inTakes = false;
  }
  if (word == "takes" || word == "returns" || word == "local" || word == "extends" ||
      (inTakes && TokenText(text, last) == ","))
    return wantTypes;
  if (word == "constant") return state.Area == TArea::Globals ? unsigned{wantTypes} : 0u;
  if (word == "call") return wantFunctions;
  if (word == "set" && before.size() == 1) return wantSettable;
  if (word == "function") return before.size() > 1 && !Is(text, before[before.size() - 2], "constant") ? unsigned{wantCode} : 0u;
  // A declaration's new name, or an operand just written: nothing to offer.
  if (last.Kind == TLexKind::Name || last.Kind == TLexKind::Number || last.Kind == TLexKind::String ||
      last.Kind == TLexKind::RawId || TokenText(text, last) == ")" || TokenText(text, last) == "]" ||
      word == "nothing" || word == "true" || word == "false" || word == "null" || word == "array" ||
      word == "native" || word == "type" || word == "endif" || word == "endloop" || word == "endfunction" ||
      word == "endglobals" || word == "globals" || word == "loop" || word == "else")
    return 0;
  if (Is(text, first, "type") || Is(text, first, "native")) return 0;
  return wantVariables | wantValues;
}

}  // namespace

TJson CompletionJson(const TTargetView& view, std::size_t offset) {
  offset = std::min(offset, view.Text.size());
  std::size_t prefixStart = offset;
  while (prefixStart > 0 && IsNameChar(view.Text[prefixStart - 1])) --prefixStart;
  std::string_view prefix = view.Text.substr(prefixStart, offset - prefixStart);
  TCompletionList list(prefix, view.Document.Uri);
  // A number is being written, not a name.
  if (!prefix.empty() && !IsNameStart(prefix[0])) return list.Take();
  std::size_t lineStart = view.Lines.LineStart(view.Lines.LineOf(offset));
  std::vector<TLexToken> line = Lex(view.Text, lineStart, offset);
  if (InsideText(line, view.Text, offset)) return list.Take();
  std::vector<TLexToken> before;
  for (const TLexToken& token : line)
    if (token.Start + token.Length <= prefixStart && token.Kind != TLexKind::Comment) before.push_back(token);
  if (!before.empty() && Is(view.Text, before[0], "debug")) before.erase(before.begin());

  TBlockState state = BlocksBefore(view, lineStart);
  unsigned want = WantAfter(view.Text, before, state);
  if (want & wantKeywords) AddKeywords(list, state);
  std::int32_t function = state.Area == TArea::Function ? FunctionDeclaredAfter(view, state.FunctionStart) : -1;
  if (want & ~static_cast<unsigned>(wantKeywords)) AddDeclared(list, view, prefixStart, function, want);
  return list.Take();
}

TJson ResolveCompletionItem(const TOpenDocument* document, TJson item) {
  // Members are looked up with find: the client may send anything.
  if (!document || !item.is_object()) return item;
  auto data = item.find("data");
  if (data == item.end() || !data->is_object()) return item;
  auto fileMember = data->find("file");
  auto startMember = data->find("start");
  if (fileMember == data->end() || startMember == data->end() || !fileMember->is_number_unsigned() ||
      !startMember->is_number_unsigned())
    return item;
  auto file = fileMember->get<std::uint64_t>();
  auto start = startMember->get<std::uint64_t>();
  if (file >= document->RunFiles.size()) return item;
  const TRunFile& run = document->RunFiles[file];
  if (!run.Text || start > run.Text->size()) return item;
  std::string comments = CommentsAbove(*run.Text, *run.Lines, start);
  if (!comments.empty()) item["documentation"] = {{"kind", "plaintext"}, {"value", comments}};
  return item;
}

std::vector<std::pair<std::size_t, std::size_t>> ParameterRanges(std::string_view detail) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t takes = detail.find(" takes ");
  std::size_t returns = detail.rfind(" returns ");
  if (takes == std::string_view::npos || returns == std::string_view::npos || returns < takes) return ranges;
  std::size_t at = takes + 7;
  if (detail.substr(at, returns - at) == "nothing") return ranges;
  while (at < returns) {
    std::size_t comma = detail.find(", ", at);
    std::size_t end = comma == std::string_view::npos || comma > returns ? returns : comma;
    ranges.emplace_back(at, end);
    at = end + 2;
  }
  return ranges;
}

TJson SignatureHelpJson(const TTargetView& view, std::size_t offset) {
  offset = std::min(offset, view.Text.size());
  std::size_t lineStart = view.Lines.LineStart(view.Lines.LineOf(offset));
  std::vector<TLexToken> tokens = Lex(view.Text, lineStart, offset);
  if (InsideText(tokens, view.Text, offset)) return nullptr;
  // The open parentheses before the cursor: each with the name before it
  // (none for a grouping) and the commas seen inside it.
  struct TOpen {
    std::int64_t Name;
    std::uint32_t Commas;
  };
  std::vector<TOpen> open;
  for (std::size_t i = 0; i < tokens.size() && tokens[i].Start < offset; ++i) {
    std::string_view text = TokenText(view.Text, tokens[i]);
    if (text == "(" || text == "[") {
      bool named = text == "(" && i > 0 && tokens[i - 1].Kind == TLexKind::Name;
      open.push_back({named ? static_cast<std::int64_t>(i - 1) : -1, 0});
    } else if ((text == ")" || text == "]") && !open.empty()) {
      open.pop_back();
    } else if (text == "," && !open.empty()) {
      ++open.back().Commas;
    }
  }
  while (!open.empty() && open.back().Name < 0) open.pop_back();
  if (open.empty()) return nullptr;
  const TLexToken& name = tokens[static_cast<std::size_t>(open.back().Name)];
  std::int64_t index = view.Symbols().DeclarationAt(name.Start, view.Target);
  if (index < 0) return nullptr;
  const TDeclaration& function = view.Declaration(static_cast<std::size_t>(index));
  if (function.Role != TDeclarationRole::Function && function.Role != TDeclarationRole::Native) return nullptr;
  TJson parameters = TJson::array();
  for (auto [start, end] : ParameterRanges(function.Detail)) parameters.push_back({{"label", {start, end}}});
  TJson signature = {{"label", function.Detail}, {"parameters", parameters}};
  if (function.File != NoFile) {
    std::string comments = CommentsAbove(view.FileText(function.File), *view.Document.RunFiles[function.File].Lines,
                                         function.Start);
    if (!comments.empty()) signature["documentation"] = {{"kind", "plaintext"}, {"value", comments}};
  }
  std::uint32_t active = open.back().Commas;
  if (!parameters.empty()) active = std::min<std::uint32_t>(active, static_cast<std::uint32_t>(parameters.size() - 1));
  signature["activeParameter"] = active;
  return {{"signatures", {signature}}, {"activeSignature", 0}, {"activeParameter", active}};
}
