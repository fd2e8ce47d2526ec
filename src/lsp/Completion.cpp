#include "lsp/Completion.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "lsp/Protocol.h"
#include "scanner/LanguageFacts.h"
#include "scanner/TokenStream.h"

namespace {

// More items than this make the list incomplete: the client asks again as
// more of the name is typed.
constexpr std::size_t MaxItems = 1000;

using TTokens = std::vector<TStreamToken>;

// The tokens that start in [from, to): the last may run on past `to`.
TTokens TokensBetween(TTokenStream& stream, std::size_t from, std::size_t to) {
  TTokens tokens;
  stream.Seek(from);
  for (const TStreamToken* token = &stream.Next(); token->Kind != ttEnd && token->Start < to; token = &stream.Next())
    tokens.push_back(*token);
  return tokens;
}

bool IsNumber(TTokenKind kind) {
  return kind == ttNumber || kind == ttOctalNumber || kind == ttFloat || kind == ttHexNumber;
}

enum class TArea : std::uint8_t { TopLevel, Globals, Function };

// Where a line stands among the blocks: what the lines before it opened.
struct TBlockState {
  TArea Area = TArea::TopLevel;
  int Loops = 0;
  int Ifs = 0;
  bool Statements = false;        // a statement (not a local) came before, in this function
  std::size_t FunctionStart = 0;  // the function's `function` keyword
};

// A statement's tokens, `debug` before it left out.
TTokens Statement(const TTokens& tokens, std::size_t& i) {
  TTokens statement;
  for (; i < tokens.size() && tokens[i].Kind != ttNewLine; ++i)
    if (tokens[i].Kind != ttComment) statement.push_back(tokens[i]);
  if (!statement.empty() && statement[0].Kind == ttDebug) statement.erase(statement.begin());
  return statement;
}

void Advance(TBlockState& state, const TTokens& statement) {
  if (statement.empty()) return;
  const TTokenKind first = statement[0].Kind;
  const TStreamToken& head = first == ttConstant && statement.size() > 1 ? statement[1] : statement[0];
  if (first == ttGlobals) {
    state = {};
    state.Area = TArea::Globals;
  } else if (first == ttEndGlobals || first == ttEndFunction) {
    state = {};
  } else if (state.Area != TArea::Globals && head.Kind == ttFunction) {
    state = {};
    state.Area = TArea::Function;
    state.FunctionStart = head.Start;
  } else if (state.Area == TArea::Function) {
    if (first == ttLoop) ++state.Loops;
    if (first == ttEndLoop) state.Loops = std::max(0, state.Loops - 1);
    if (first == ttIf) ++state.Ifs;
    if (first == ttEndIf) state.Ifs = std::max(0, state.Ifs - 1);
    if (first != ttLocal) state.Statements = true;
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

TBlockState BlocksBefore(TTokenStream& stream, const TTargetView& view, std::size_t lineStart) {
  TBlockState state;
  TTokens tokens = TokensBetween(stream, TopLevelLineBefore(view, lineStart), lineStart);
  for (std::size_t i = 0; i < tokens.size(); ++i) Advance(state, Statement(tokens, i));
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
  TCompletionList(std::string_view prefix, const TTargetView& view) : Prefix_(prefix), View_(view) {}

  void Keyword(TTokenKind keyword) {
    const std::string_view word = KeywordText(keyword);
    if (!Accept(word)) return;
    Add(word, {{"label", word}, {"kind", ciKeyword}, {"sortText", "3" + std::string(word)}});
  }
  void Declared(const TDeclaration& d, int group) {
    if (!Accept(d.Name)) return;
    int kind = ciVariable;
    if (d.Role == TDeclarationRole::Type) kind = ciClass;
    if (d.Role == TDeclarationRole::Function || d.Role == TDeclarationRole::Native) kind = ciFunction;
    if (d.Constant && kind == ciVariable) kind = ciConstant;
    TJson item = {{"label", d.Name},
                  {"kind", kind},
                  {"detail", DescribeDeclaration(View_.Symbols(), d)},
                  {"sortText", std::to_string(group) + std::string(d.Name)}};
    if (d.File != NoFile) item["data"] = {{"uri", View_.Document.Uri}, {"file", d.File}, {"start", d.Start}};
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
  const TTargetView& View_;
  std::set<std::string, std::less<>> Seen_;
  TJson Items_ = TJson::array();
  bool Incomplete_ = false;
};

void AddKeywords(TCompletionList& list, const TBlockState& state) {
  static constexpr TTokenKind TopLevel[] = {ttConstant, ttFunction, ttGlobals, ttNative, ttType};
  static constexpr TTokenKind Body[] = {ttCall, ttDebug, ttEndFunction, ttIf, ttLoop, ttReturn, ttSet};
  switch (state.Area) {
    case TArea::TopLevel:
      for (TTokenKind keyword : TopLevel) list.Keyword(keyword);
      break;
    case TArea::Globals:
      list.Keyword(ttConstant);
      list.Keyword(ttEndGlobals);
      break;
    case TArea::Function:
      if (!state.Statements) list.Keyword(ttLocal);
      for (TTokenKind keyword : Body) list.Keyword(keyword);
      if (state.Loops > 0) list.Keyword(ttExitWhen), list.Keyword(ttEndLoop);
      if (state.Ifs > 0) list.Keyword(ttElse), list.Keyword(ttElseIf), list.Keyword(ttEndIf);
      break;
  }
}

bool Fits(const TSymbolIndex& index, const TDeclaration& d, unsigned want) {
  switch (d.Role) {
    case TDeclarationRole::Type:
      return want & wantTypes;
    case TDeclarationRole::Function:
    case TDeclarationRole::Native:
      if (want & wantFunctions) return true;
      if ((want & wantCode) && d.ParameterCount == 0) return true;
      return (want & wantValues) && !index.ReturnsNothing(d);
    default:
      if (want & wantVariables) return true;
      return (want & wantSettable) && !d.Constant;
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
    if (d.Name.empty() || d.File == NoFile || d.File > view.Target || !Fits(view.Symbols(), d, want)) continue;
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
    for (const TBuiltinTypeFact& type : BuiltinTypes) {
      if (!type.Named) continue;
      TDeclaration builtin;
      builtin.Name = type.Name;
      list.Declared(builtin, 2);
    }
  if (want & wantValues)
    for (TTokenKind keyword : {ttTrue, ttFalse, ttNull, ttNot, ttFunction}) list.Keyword(keyword);
}

// Whether the cursor sits inside a comment, a string or a raw id of the
// line's tokens.
bool InsideText(const TTokens& tokens, std::string_view text, std::size_t offset) {
  for (const TStreamToken& token : tokens) {
    if (token.Start >= offset) break;
    std::size_t end = token.Start + token.Length;
    if (token.Kind == ttComment) return true;
    if (token.Kind != ttString && token.Kind != ttRawId) continue;
    bool closed = token.Length >= 2 && text[end - 1] == text[token.Start];
    if (offset < end || (offset == end && !closed)) return true;
  }
  return false;
}

// What fits after the tokens of the statement before the cursor.
unsigned WantAfter(const TTokens& before, const TBlockState& state) {
  if (before.empty()) return state.Area == TArea::Globals ? unsigned{wantKeywords | wantTypes} : unsigned{wantKeywords};
  const TTokenKind last = before.back().Kind;
  const TTokenKind first = before.front().Kind;
  bool inTakes = false;
  for (const TStreamToken& token : before) {
    if (token.Kind == ttTakes) inTakes = true;
    if (token.Kind == ttReturns) inTakes = false;
  }
  switch (last) {
    case ttTakes:
    case ttReturns:
    case ttLocal:
    case ttExtends:
      return wantTypes;
    case ttComma:
      if (inTakes) return wantTypes;
      break;
    case ttConstant:
      return state.Area == TArea::Globals ? unsigned{wantTypes} : 0u;
    case ttCall:
      return wantFunctions;
    case ttSet:
      if (before.size() == 1) return wantSettable;
      break;
    case ttFunction:
      return before.size() > 1 && before[before.size() - 2].Kind != ttConstant ? unsigned{wantCode} : 0u;
    // A declaration's new name, or an operand just written: nothing to offer.
    case ttIdentifier: case ttNumber: case ttOctalNumber: case ttFloat: case ttHexNumber: case ttString:
    case ttRawId: case ttCloseParen: case ttCloseBracket: case ttNothing: case ttTrue: case ttFalse: case ttNull:
    case ttArray: case ttNative: case ttType: case ttEndIf: case ttEndLoop: case ttEndFunction:
    case ttEndGlobals: case ttGlobals: case ttLoop: case ttElse:
      return 0;
    default:
      break;
  }
  if (first == ttType || first == ttNative) return 0;
  return wantVariables | wantValues;
}

}  // namespace

TJson CompletionJson(const TTargetView& view, std::size_t offset) {
  offset = std::min(offset, view.Text.size());
  std::size_t lineStart = view.Lines.LineStart(view.Lines.LineOf(offset));
  TTokenStream stream(view.Text);
  TTokens line = TokensBetween(stream, lineStart, offset);
  // The name being written: the part before the cursor of the name (or
  // keyword) the cursor is in or right behind.
  std::size_t prefixStart = offset;
  if (!line.empty() && line.back().Start + line.back().Length >= offset) {
    const TStreamToken& at = line.back();
    if (at.Kind == ttIdentifier || IsKeywordKind(at.Kind)) prefixStart = at.Start;
    // A number is being written, not a name.
    if (IsNumber(at.Kind)) return TCompletionList({}, view).Take();
  }
  std::string_view prefix = view.Text.substr(prefixStart, offset - prefixStart);
  TCompletionList list(prefix, view);
  if (InsideText(line, view.Text, offset)) return list.Take();
  TTokens before;
  for (const TStreamToken& token : line)
    if (token.Start + token.Length <= prefixStart && token.Kind != ttComment) before.push_back(token);
  if (!before.empty() && before[0].Kind == ttDebug) before.erase(before.begin());

  TBlockState state = BlocksBefore(stream, view, lineStart);
  unsigned want = WantAfter(before, state);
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

TJson SignatureHelpJson(const TTargetView& view, std::size_t offset) {
  offset = std::min(offset, view.Text.size());
  std::size_t lineStart = view.Lines.LineStart(view.Lines.LineOf(offset));
  TTokenStream stream(view.Text);
  TTokens tokens = TokensBetween(stream, lineStart, offset);
  if (InsideText(tokens, view.Text, offset)) return nullptr;
  // The open parentheses before the cursor: each with the name before it
  // (none for a grouping) and the commas seen inside it.
  struct TOpen {
    std::int64_t Name;
    std::uint32_t Commas;
  };
  std::vector<TOpen> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TTokenKind kind = tokens[i].Kind;
    if (kind == ttOpenParen || kind == ttOpenBracket) {
      bool named = kind == ttOpenParen && i > 0 && tokens[i - 1].Kind == ttIdentifier;
      open.push_back({named ? static_cast<std::int64_t>(i - 1) : -1, 0});
    } else if ((kind == ttCloseParen || kind == ttCloseBracket) && !open.empty()) {
      open.pop_back();
    } else if (kind == ttComma && !open.empty()) {
      ++open.back().Commas;
    }
  }
  while (!open.empty() && open.back().Name < 0) open.pop_back();
  if (open.empty()) return nullptr;
  const TStreamToken& name = tokens[static_cast<std::size_t>(open.back().Name)];
  std::int64_t index = view.Symbols().DeclarationAt(name.Start, view.Target);
  if (index < 0) return nullptr;
  const TDeclaration& function = view.Declaration(static_cast<std::size_t>(index));
  if (function.Role != TDeclarationRole::Function && function.Role != TDeclarationRole::Native) return nullptr;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  const std::string label = DescribeDeclaration(view.Symbols(), function, &ranges);
  TJson parameters = TJson::array();
  for (auto [start, end] : ranges) parameters.push_back({{"label", {start, end}}});
  TJson signature = {{"label", label}, {"parameters", parameters}};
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
