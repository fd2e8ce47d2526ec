#include "lsp/Navigation.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "lsp/Features.h"
#include "lsp/Protocol.h"
#include "lsp/Uri.h"
#include "scanner/LanguageFacts.h"
#include "scanner/TokenStream.h"

namespace {

constexpr std::size_t MaxWorkspaceSymbols = 1000;

// A place in a run file.
struct TPlace {
  const TRunFile* File;
  std::size_t Start;
  std::size_t Length;
};

// Whether two runs' declarations are the same: the same file and place, or
// the same built-in type.
bool SameDeclaration(const TOpenDocument& a, const TDeclaration& da, const TOpenDocument& b, const TDeclaration& db) {
  if (da.File == NoFile || db.File == NoFile) return da.File == db.File && da.Name == db.Name;
  return da.Start == db.Start && a.RunFiles[da.File].Uri == b.RunFiles[db.File].Uri;
}

// Every place of the declaration: its own name (when asked) and its uses,
// in the view's run and in the other open documents' runs.
std::vector<TPlace> PlacesOf(const TDocuments& documents, const TTargetView& view, std::size_t index,
                             bool includeDeclaration) {
  std::vector<TPlace> places;
  std::set<std::pair<std::string, std::size_t>> seen;
  auto add = [&](const TOpenDocument& document, std::uint32_t file, std::size_t start, std::size_t length) {
    const TRunFile& run = document.RunFiles[file];
    if (seen.emplace(run.Uri, start).second) places.push_back({&run, start, length});
  };
  const TDeclaration& declaration = view.Declaration(index);
  auto collect = [&](const TOpenDocument& document, std::size_t at) {
    const TDeclaration& d = document.Symbols.Declarations[at];
    if (includeDeclaration && d.File != NoFile) add(document, d.File, d.Start, d.Length);
    for (const TUse& use : document.Symbols.Uses)
      if (use.Declaration == at) add(document, use.File, use.Start, use.Length);
  };
  collect(view.Document, index);
  // Other documents see the declaration only when it is in a natives file
  // (or built in).
  if (declaration.File == view.Target) return places;
  for (const auto& [uri, document] : documents) {
    if (&document == &view.Document || document.RunFiles.empty()) continue;
    const std::vector<TDeclaration>& all = document.Symbols.Declarations;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].Name == declaration.Name && SameDeclaration(view.Document, declaration, document, all[i])) {
        collect(document, i);
        break;
      }
  }
  return places;
}

TJson LocationJson(const TPlace& place, TPositionEncoding encoding) {
  return {{"uri", place.File->Uri}, {"range", RangeJson(*place.File->Lines, place.Start, place.Start + place.Length, encoding)}};
}

// The places of the names that a `set` assigns to, in text order.
std::vector<std::size_t> SetTargets(std::string_view text) {
  std::vector<std::size_t> targets;
  TTokenStream stream(text);
  bool afterSet = false;
  for (const TStreamToken* token = &stream.Next(); token->Kind != ttEnd; token = &stream.Next()) {
    if (afterSet && token->Kind == ttIdentifier) targets.push_back(token->Start);
    afterSet = token->Kind == ttSet;
  }
  return targets;
}

// The token of the text that holds `offset` or ends right at it, when it
// is a name or a keyword; none (ttNone) otherwise.
TStreamToken WordAt(std::string_view text, const TLineIndex& lines, std::size_t offset) {
  TTokenStream stream(text, lines.LineStart(lines.LineOf(offset)));
  TStreamToken found;
  for (const TStreamToken* token = &stream.Next(); token->Kind != ttEnd && token->Start <= offset; token = &stream.Next())
    if (offset <= token->Start + token->Length) found = *token;
  if (found.Kind != ttIdentifier && !IsKeywordKind(found.Kind)) return {};
  return found;
}

// Why a text cannot be a declaration's new name: it must be read as one
// name token by the checker's own scanner, and neither a keyword nor a
// built-in type. Empty when it can.
std::string NotAName(const std::string& name) {
  TTokenStream stream(name);
  const TStreamToken first = stream.Next();
  const bool whole = first.Start == 0 && first.Length == name.size() && stream.Next().Kind == ttEnd;
  if (whole && IsKeywordKind(first.Kind)) return "'" + name + "' is a keyword";
  if (!whole || first.Kind != ttIdentifier)
    return "'" + name + "' is not a name: a letter or _, then letters, digits or _";
  if (IsBuiltinTypeName(name)) return "'" + name + "' is a built-in type";
  return {};
}

std::int64_t DeclarationIndexAt(const TTargetView& view, std::size_t offset) {
  return view.Symbols().DeclarationAt(offset, view.Target);
}

// The function (declaration index) a place of the target lies in, or -1:
// the last function declared before it.
std::int32_t FunctionAround(const std::vector<std::pair<std::size_t, std::int32_t>>& functions, std::size_t at) {
  auto after = std::upper_bound(functions.begin(), functions.end(), std::make_pair(at, INT32_MAX));
  return after == functions.begin() ? -1 : (after - 1)->second;
}

// Why renaming declaration `index` to `name` would clash with a name
// already visible at one of its places, or nothing.
std::optional<std::string> Clash(const TTargetView& view, std::size_t index, const std::vector<TPlace>& places,
                                 const std::string& name) {
  const std::vector<TDeclaration>& all = view.Symbols().Declarations;
  const TDeclaration& renamed = all[index];
  std::vector<std::pair<std::size_t, std::int32_t>> functions;
  std::set<std::int32_t> around;  // the functions the places lie in
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].File == view.Target && all[i].Role == TDeclarationRole::Function)
      functions.emplace_back(all[i].Start, static_cast<std::int32_t>(i));
  for (const TPlace& place : places)
    if (place.File == &view.Document.RunFiles[view.Target]) around.insert(FunctionAround(functions, place.Start));
  if (renamed.Container >= 0) around.insert(renamed.Container);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const TDeclaration& d = all[i];
    if (i == index || d.Name != name) continue;
    if (d.Container < 0) return "'" + name + "' is already declared: " + DescribeDeclaration(view.Symbols(), d);
    if (d.File == view.Target && around.count(d.Container))
      return "'" + name + "' is already declared where '" + std::string(renamed.Name) +
             "' is used: " + DescribeDeclaration(view.Symbols(), d);
  }
  return std::nullopt;
}

// The declaration to rename at `offset` and the range of the name there.
std::variant<std::size_t, TRenameRefusal, std::monostate> RenameTarget(const TTargetView& view, std::size_t offset,
                                                                       bool documentIsNatives) {
  std::int64_t index = DeclarationIndexAt(view, offset);
  if (index < 0) {
    const TStreamToken word = WordAt(view.Text, view.Lines, offset);
    if (IsKeywordKind(word.Kind))
      return TRenameRefusal{"'" + std::string(view.Text.substr(word.Start, word.Length)) +
                            "' is a keyword and cannot be renamed"};
    return std::monostate{};
  }
  const TDeclaration& d = view.Declaration(static_cast<std::size_t>(index));
  const std::string name(d.Name);
  if (d.File == NoFile) return TRenameRefusal{"'" + name + "' is a built-in type and cannot be renamed"};
  if (d.File != view.Target || documentIsNatives) {
    // Named by its path, as the user knows it (a URI that is no file's as it is).
    const std::string& uri = view.Document.RunFiles[d.File].Uri;
    const std::string path = PathFromUri(uri);
    return TRenameRefusal{"'" + name + "' is declared in the natives file " + (path.empty() ? uri : path) +
                          " and cannot be renamed"};
  }
  return static_cast<std::size_t>(index);
}

// The query's letters in order in the name, the first one at its start,
// without regard to case: 0 for a prefix, 1 for a scattered match, -1 for
// none.
int FuzzyMatch(std::string_view name, std::string_view query) {
  if (query.empty()) return 0;
  auto fold = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  if (name.empty() || fold(name[0]) != fold(query[0])) return -1;
  bool prefix = name.size() >= query.size();
  for (std::size_t i = 0; prefix && i < query.size(); ++i) prefix = fold(name[i]) == fold(query[i]);
  if (prefix) return 0;
  std::size_t at = 1;
  for (std::size_t i = 1; i < query.size(); ++i) {
    while (at < name.size() && fold(name[at]) != fold(query[i])) ++at;
    if (at == name.size()) return -1;
    ++at;
  }
  return 1;
}

}  // namespace

TJson ReferencesJson(const TDocuments& documents, const TTargetView& view, std::size_t offset,
                     bool includeDeclaration, TPositionEncoding encoding) {
  std::int64_t index = DeclarationIndexAt(view, offset);
  if (index < 0) return nullptr;
  TJson locations = TJson::array();
  for (const TPlace& place : PlacesOf(documents, view, static_cast<std::size_t>(index), includeDeclaration))
    locations.push_back(LocationJson(place, encoding));
  return locations;
}

TJson DocumentHighlightsJson(const TTargetView& view, std::size_t offset, TPositionEncoding encoding) {
  std::int64_t index = DeclarationIndexAt(view, offset);
  if (index < 0) return nullptr;
  TJson highlights = TJson::array();
  const TDeclaration& d = view.Declaration(static_cast<std::size_t>(index));
  auto add = [&](std::size_t start, std::size_t length, int kind) {
    highlights.push_back({{"range", RangeJson(view.Lines, start, start + length, encoding)}, {"kind", kind}});
  };
  if (d.File == view.Target) add(d.Start, d.Length, hlWrite);
  const std::vector<std::size_t> targets = SetTargets(view.Text);
  auto [first, last] = view.Symbols().UsesOf(view.Target);
  for (const TUse* use = first; use != last; ++use)
    if (use->Declaration == index)
      add(use->Start, use->Length,
          std::binary_search(targets.begin(), targets.end(), std::size_t{use->Start}) ? hlWrite : hlRead);
  return highlights;
}

std::variant<TJson, TRenameRefusal> PrepareRename(const TTargetView& view, std::size_t offset,
                                                  bool documentIsNatives, TPositionEncoding encoding) {
  auto target = RenameTarget(view, offset, documentIsNatives);
  if (auto* refusal = std::get_if<TRenameRefusal>(&target)) return *refusal;
  if (std::holds_alternative<std::monostate>(target)) return TJson(nullptr);
  const TDeclaration& d = view.Declaration(std::get<std::size_t>(target));
  std::size_t start = d.Start, length = d.Length;
  if (const TUse* use = view.Symbols().UseAt(offset, view.Target)) start = use->Start, length = use->Length;
  return TJson{{"range", RangeJson(view.Lines, start, start + length, encoding)}, {"placeholder", d.Name}};
}

std::variant<TJson, TRenameRefusal> Rename(const TDocuments& documents, const TTargetView& view, std::size_t offset,
                                           const std::string& newName, bool documentIsNatives,
                                           TPositionEncoding encoding) {
  auto target = RenameTarget(view, offset, documentIsNatives);
  if (auto* refusal = std::get_if<TRenameRefusal>(&target)) return *refusal;
  if (std::holds_alternative<std::monostate>(target)) return TRenameRefusal{"There is no name to rename here"};
  if (std::string problem = NotAName(newName); !problem.empty()) return TRenameRefusal{problem};
  std::size_t index = std::get<std::size_t>(target);
  std::vector<TPlace> places = PlacesOf(documents, view, index, true);
  if (newName != view.Declaration(index).Name)
    if (auto clash = Clash(view, index, places, newName)) return TRenameRefusal{*clash};
  TJson changes = TJson::object();
  for (const TPlace& place : places) {
    TJson& edits = changes[place.File->Uri];
    if (edits.is_null()) edits = TJson::array();
    edits.push_back(
        {{"range", RangeJson(*place.File->Lines, place.Start, place.Start + place.Length, encoding)}, {"newText", newName}});
  }
  return TJson{{"changes", std::move(changes)}};
}

TJson WorkspaceSymbolsJson(const TDocuments& documents, const std::string& query, TPositionEncoding encoding) {
  struct TFound {
    int Score;
    const TOpenDocument* Document;
    const TDeclaration* Declaration;
  };
  std::vector<TFound> found;
  std::set<std::pair<std::string, std::size_t>> seen;
  for (const auto& [uri, document] : documents) {
    for (const TDeclaration& d : document.Symbols.Declarations) {
      if (d.File == NoFile || d.Container >= 0 || d.File >= document.RunFiles.size()) continue;
      int score = FuzzyMatch(d.Name, query);
      if (score < 0 || !seen.emplace(document.RunFiles[d.File].Uri, d.Start).second) continue;
      found.push_back({score, &document, &d});
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
    return a.Score != b.Score ? a.Score < b.Score : a.Declaration->Name.size() < b.Declaration->Name.size();
  });
  if (found.size() > MaxWorkspaceSymbols) found.resize(MaxWorkspaceSymbols);
  TJson symbols = TJson::array();
  for (const TFound& f : found) {
    const TRunFile& file = f.Document->RunFiles[f.Declaration->File];
    symbols.push_back({{"name", f.Declaration->Name},
                       {"kind", SymbolKindOf(*f.Declaration)},
                       {"location", LocationJson({&file, f.Declaration->Start, f.Declaration->Length}, encoding)}});
  }
  return symbols;
}
