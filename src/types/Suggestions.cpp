#include "types/Suggestions.h"

#include "check/Checker.h"

#include <algorithm>

#include "scanner/Names.h"

namespace {

inline unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// The longest text the distance tables take: a name looked for and a
// candidate up to the largest limit longer.
constexpr std::size_t MaxCompared = MaxSuggestedLength + 3;

// Which entry of a text's four a kind mask uses.
int MaskIndex(unsigned kinds) {
  const bool type = kinds & (1u << ikType);
  const bool variable = kinds & (1u << ikVariable);
  const bool function = kinds & (1u << ikFunction);
  if (variable && function) return 3;
  if (function) return 2;
  if (variable) return 1;
  return type ? 0 : -1;
}

// A name a suggestion may give: one a script can write (the built-in
// pseudo-types "integer constant", "null" and "nothing" are none).
bool Suggestible(const TSymbol* symbol) {
  if (!symbol || !symbol->Name || symbol->NameLength == 0 || symbol->NameLength > MaxSuggestedLength) return false;
  if (symbol->Kind == ikType) {
    const TBuiltinType builtin = static_cast<const TTypeSymbol*>(symbol)->Builtin;
    if (builtin == btNull || builtin == btNothing) return false;
  }
  return std::string_view(symbol->Name, symbol->NameLength).find(' ') == std::string_view::npos;
}

// Whether more than `count` bits are set (without a popcount instruction,
// which the portable builds do not have).
inline bool MoreBitsThan(std::uint64_t bits, std::uint32_t count) {
  for (std::uint32_t i = 0; i <= count; ++i) {
    if (!bits) return false;
    bits &= bits - 1;
  }
  return true;
}

bool IsNativeFunction(const TSymbol* symbol) {
  return symbol && symbol->Kind == ikFunction && static_cast<const TFunction*>(symbol)->IsNative;
}

TSuggestionCandidate CandidateOf(const TSymbol* symbol) {
  const std::string_view name(symbol->Name, symbol->NameLength);
  return {symbol, name, LettersOf(name)};
}

// Whether `a` ranks before `b`: fewer edits without case, fewer with it,
// the nearer source, the name that sorts first.
bool RanksBefore(const TSuggestionBest& a, const TSuggestionBest& b) {
  if (!b.Symbol) return a.Symbol != nullptr;
  if (!a.Symbol) return false;
  if (a.Folded != b.Folded) return a.Folded < b.Folded;
  if (a.Exact != b.Exact) return a.Exact < b.Exact;
  if (a.Source != b.Source) return a.Source < b.Source;
  return a.Name < b.Name;
}

// The base of a built-in root: its constant form counts as the type itself.
TBuiltinType BaseOf(const TTypeSymbol* root) {
  if (!root) return btNone;
  switch (root->Builtin) {
    case btIntegerConstant: return btInteger;
    case btRealConstant: return btReal;
    case btStringConstant: return btString;
    case btBooleanConstant: return btBoolean;
    case btCodeConstant: return btCode;
    default: return root->Builtin;
  }
}

}  // namespace

std::uint64_t LettersOf(std::string_view text) {
  std::uint64_t letters = 0;
  for (char c : text) {
    const unsigned char folded = Fold(static_cast<unsigned char>(c));
    // a-z, 0-9 and '_' have a bit each; every other byte shares one of 26 more.
    const unsigned bit = folded >= 'a' && folded <= 'z'   ? folded - 'a'
                         : folded >= '0' && folded <= '9' ? 26u + (folded - '0')
                         : folded == '_'                   ? 36u
                                                           : 37u + folded % 27u;
    letters |= std::uint64_t{1} << bit;
  }
  return letters;
}

std::uint32_t BoundedEditDistance(std::string_view a, std::string_view b, std::uint32_t limit, bool foldCase,
                                  std::uint64_t& work) {
  const std::uint32_t over = limit + 1;
  const std::size_t n = a.size(), m = b.size();
  if ((n > m ? n - m : m - n) > limit || n > MaxCompared || m > MaxCompared) return over;
  auto same = [foldCase](char x, char y) {
    const auto ux = static_cast<unsigned char>(x), uy = static_cast<unsigned char>(y);
    return foldCase ? Fold(ux) == Fold(uy) : ux == uy;
  };
  // Three rows of the table (the one before the last for swaps); only the
  // cells within `limit` of the diagonal are computed, the others stand
  // for "more than the limit".
  std::uint32_t rows[3][MaxCompared + 2];
  std::uint32_t* before = rows[0];
  std::uint32_t* last = rows[1];
  std::uint32_t* row = rows[2];
  for (std::size_t j = 0; j <= m + 1; ++j) before[j] = last[j] = over;
  for (std::size_t j = 0; j <= std::min<std::size_t>(m, limit); ++j) last[j] = static_cast<std::uint32_t>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    const std::size_t low = i > limit ? i - limit : 1;
    const std::size_t high = std::min<std::size_t>(m, i + limit);
    row[low - 1] = low == 1 ? std::min<std::uint32_t>(static_cast<std::uint32_t>(i), over) : over;
    std::uint32_t least = row[low - 1];
    for (std::size_t j = low; j <= high; ++j) {
      std::uint32_t cell = std::min(last[j] + 1, row[j - 1] + 1);
      cell = std::min(cell, last[j - 1] + (same(a[i - 1], b[j - 1]) ? 0u : 1u));
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) cell = std::min(cell, before[j - 2] + 1);
      row[j] = std::min(cell, over);
      least = std::min(least, row[j]);
    }
    if (high < m) row[high + 1] = over;
    work += high - low + 1;
    if (least > limit) return over;
    std::uint32_t* spare = before;
    before = last;
    last = row;
    row = spare;
  }
  return std::min(last[m], over);
}

void TChecker::PrepareSuggestions() {
  TSuggestionState& s = *Suggest;
  s.Ready = true;
  s.Work = 0;
  s.Finished.clear();
  s.FinishedStart.assign(MaxSuggestedLength + 2, 0);
  s.Document.resize(MaxSuggestedLength + 1);
  for (auto& list : s.Document) list.clear();
  s.DocumentTails.fill(nullptr);
  s.DocumentArenaAt = TArena::TMark{SIZE_MAX, nullptr, SIZE_MAX};
  s.LocalsOf = nullptr;
  s.Locals.clear();
  s.LocalTails.fill(nullptr);
  s.Asked.clear();
  // The built-in types, and the first declaration of every name in the
  // finished files (the one a lookup finds), counted by length.
  for (const TSymbol* const* bucket = BuiltinScope.Buckets; bucket != BuiltinScope.Buckets + BucketCount; ++bucket)
    for (const TSymbol* symbol = *bucket; symbol; symbol = symbol->Next)
      if (Suggestible(symbol)) s.Finished.push_back(CandidateOf(symbol));
  const TName* slots = Names.Slots();
  s.NativesSeen = false;
  for (std::size_t i = 0; Names.Capacity() > 1 && i < Names.Capacity(); ++i) {
    if (!slots[i].Length || !Suggestible(slots[i].Earlier)) continue;
    s.Finished.push_back(CandidateOf(slots[i].Earlier));
    // Only the natives of the files before it count: a map's script often
    // declares a few natives of its own.
    s.NativesSeen = s.NativesSeen || IsNativeFunction(slots[i].Earlier);
  }
  s.Work += Names.Capacity() + s.Finished.size();
  std::stable_sort(s.Finished.begin(), s.Finished.end(),
                   [](const TSuggestionCandidate& a, const TSuggestionCandidate& b) { return a.Name.size() < b.Name.size(); });
  std::size_t at = 0;
  for (std::uint32_t length = 0; length <= MaxSuggestedLength + 1; ++length) {
    while (at < s.Finished.size() && s.Finished[at].Name.size() < length) ++at;
    s.FinishedStart[length] = static_cast<std::uint32_t>(at);
  }
}

// Takes in the names declared since the last look: the document's globals
// (when the symbol arena moved on) and the locals of the function being read.
void TChecker::CatchUpSuggestions() {
  TSuggestionState& s = *Suggest;
  const TArena::TMark arena = SymbolArena.Mark();
  const bool moved = arena.Block != s.DocumentArenaAt.Block || arena.Position != s.DocumentArenaAt.Position ||
                     arena.LargeCount != s.DocumentArenaAt.LargeCount;
  if (moved && DocumentScope && DocumentScope->Aux) {
    s.DocumentArenaAt = arena;
    for (int b = 0; b < BucketCount; ++b) {
      const TSymbol* tail = DocumentScope->Aux[b].Tail;
      if (tail == s.DocumentTails[b]) continue;
      const TSymbol* symbol = s.DocumentTails[b] ? s.DocumentTails[b]->Next : DocumentScope->Buckets[b];
      for (; symbol; symbol = symbol->Next) {
        if (Suggestible(symbol)) s.Document[symbol->NameLength].push_back(CandidateOf(symbol));
        ++s.Work;
        if (symbol == tail) break;
      }
      s.DocumentTails[b] = tail;
    }
    s.Work += BucketCount;
  }
  const TScope* locals = CurrentScope && CurrentScope->Buckets == LocalBuckets ? CurrentScope : nullptr;
  if (locals != s.LocalsOf) {
    s.LocalsOf = locals;
    s.Locals.clear();
    s.LocalTails.fill(nullptr);
  }
  if (!locals) return;
  for (int t = 0; t < LocalTouchedCount; ++t) {
    const std::uint8_t b = LocalTouched[t];
    const TSymbol* tail = LocalAux[b].Tail;
    if (tail == s.LocalTails[b]) continue;
    const TSymbol* symbol = s.LocalTails[b] ? s.LocalTails[b]->Next : LocalBuckets[b];
    for (; symbol; symbol = symbol->Next) {
      if (Suggestible(symbol)) s.Locals.push_back(CandidateOf(symbol));
      ++s.Work;
      if (symbol == tail) break;
    }
    s.LocalTails[b] = tail;
  }
  s.Work += static_cast<std::uint64_t>(LocalTouchedCount);
}

const TSymbol* TChecker::SuggestName(std::string_view text, unsigned kinds) {
  // The common answers for a script without natives before it, first: no
  // file before it at all (TopScopes holds only the built-in types), or none
  // that declares a native.
  if (TopScopes.size() <= 1 || (Suggest && Suggest->Ready && !Suggest->NativesSeen)) return nullptr;
  const int index = MaskIndex(kinds);
  if (index < 0 || text.empty() || text.size() > MaxSuggestedLength) return nullptr;
  if (!Suggest) Suggest = std::make_unique<TSuggestionState>();
  TSuggestionState& s = *Suggest;
  // The lookup that failed took every finished file into the names'
  // bindings (each name's Earlier is then its first declaration).
  if (MergedTopScopes < TopScopes.size()) return nullptr;
  if (!s.Ready) PrepareSuggestions();
  if (!s.NativesSeen) return nullptr;
  if (s.Work > s.Budget) {
    // Out of work: only a name looked for before may still answer.
    auto found = s.Asked.find(text);
    if (found == s.Asked.end()) return nullptr;
  }
  CatchUpSuggestions();
  TSuggestionEntry& entry = s.Asked[text][static_cast<std::size_t>(index)];
  if (entry.OutOfWork) return nullptr;
  const auto length = static_cast<std::uint32_t>(text.size());
  const std::uint32_t limit = SuggestionDistanceLimit(length);
  const std::uint32_t shortest = length > limit ? length - limit : 1;
  const std::uint32_t longest = std::min(length + limit, MaxSuggestedLength);
  const std::uint64_t letters = LettersOf(text);
  auto consider = [&](TSuggestionBest& best, const TSuggestionCandidate& candidate, TCandidateSource source) {
    ++s.Work;
    if (!(kinds & (1u << candidate.Symbol->Kind))) return;
    if (candidate.Name.size() < shortest || candidate.Name.size() > longest) return;
    if (MoreBitsThan(candidate.Letters ^ letters, 2 * limit)) return;
    TSuggestionBest found{candidate.Symbol, candidate.Name, 0, 0, source};
    found.Folded = BoundedEditDistance(text, candidate.Name, limit, true, s.Work);
    if (found.Folded > limit) return;
    found.Exact = BoundedEditDistance(text, candidate.Name, limit + 8, false, s.Work);
    if (found.Exact == 0) return;  // the name itself, declared where it is not seen
    if (RanksBefore(found, best)) best = found;
  };
  auto outOfWork = [&] {
    if (s.Work <= s.Budget) return false;
    entry.OutOfWork = true;
    return true;
  };
  if (!entry.FinishedDone) {
    for (std::uint32_t l = shortest; l <= longest; ++l) {
      for (std::uint32_t i = s.FinishedStart[l]; i < s.FinishedStart[l + 1]; ++i)
        consider(entry.Finished, s.Finished[i], TCandidateSource::Finished);
      if (outOfWork()) return nullptr;
    }
    entry.FinishedDone = true;
  }
  for (std::uint32_t d = 0; d <= 2 * limit; ++d) {
    const std::uint32_t l = length - limit + d;
    if (l < 1 || l > MaxSuggestedLength) continue;
    const std::vector<TSuggestionCandidate>& list = s.Document[l];
    for (std::uint32_t& i = entry.DocumentSeen[d]; i < list.size(); ++i)
      consider(entry.Document, list[i], TCandidateSource::Document);
    if (outOfWork()) return nullptr;
  }
  if (entry.LocalsOf != s.LocalsOf) {
    entry.LocalsOf = s.LocalsOf;
    entry.LocalsSeen = 0;
    entry.Local = {};
  }
  for (; entry.LocalsSeen < s.Locals.size(); ++entry.LocalsSeen)
    consider(entry.Local, s.Locals[entry.LocalsSeen], TCandidateSource::Local);
  if (outOfWork()) return nullptr;
  const TSuggestionBest* best = &entry.Finished;
  if (RanksBefore(entry.Document, *best)) best = &entry.Document;
  if (RanksBefore(entry.Local, *best)) best = &entry.Local;
  if (!best->Symbol) return nullptr;
  // The name must lead to the symbol found: a local hides every global of
  // its name, and a global of the file one of an earlier file.
  if (best->Source == TCandidateSource::Local) return best->Symbol;
  for (const TSuggestionCandidate& local : s.Locals)
    if (local.Name == best->Name) return nullptr;
  return FindGlobalByText(best->Name) == best->Symbol ? best->Symbol : nullptr;
}

std::uint8_t TChecker::ConversionFor(TTypeSymbol* from, TTypeSymbol* to) {
  const TBuiltinType source = BaseOf(RootType(from));
  const TBuiltinType target = BaseOf(RootType(to));
  if (source == btNone || target == btNone) return 0;
  for (std::size_t i = 1; i < ConversionNativeCount; ++i) {
    const TConversionNative& native = ConversionNatives[i];
    if (native.From != source || native.To != target) continue;
    // It mends the mismatch only where the run declares it as the game does.
    const TSymbol* symbol = FindGlobalByText(native.Name);
    if (!symbol || symbol->Kind != ikFunction) return 0;
    const auto* function = static_cast<const TFunction*>(symbol);
    const TParameterList& params = function->Header.Params;
    if (params.Count != 1 || !params[0] || BaseOf(RootType(params[0]->VarType)) != source) return 0;
    if (BaseOf(RootType(function->Header.ReturnType)) != target) return 0;
    return static_cast<std::uint8_t>(i);
  }
  return 0;
}

// Out of line, so that the checks that may report it stay small.
[[gnu::noinline]] TParseError* TChecker::ReportTypeMismatch(TErrorKind kind, const TSourceSpan& span, TTypeSymbol* from,
                                                            TTypeSymbol* to) {
  TParseError* error = NewErrorAtPosition(kind, span);
  error->Subject = from;
  error->Extra = to;
  if (!AddError(error)) return nullptr;
  error->Conversion = ConversionFor(from, to);
  return error;
}

[[gnu::noinline]] void TChecker::ReportUndeclared(unsigned kinds) {
  TParseError* error = NewError(ekUndeclaredIdentifier);
  error->Text = TokenText(CurrentToken);
  if (AddError(error) && SuggestNames)
    error->Extra = SuggestName({CurrentToken.Start, TokenLength(CurrentToken)}, kinds);
}

// The game compares null with a value of any type (`equality`: the operator
// is == or !=).
[[gnu::noinline]] void TChecker::ReportComparisonMismatch(const TSourceSpan& span, TTypeSymbol* type,
                                                          TTypeSymbol* first, bool equality) {
  TParseError* error = ReportMismatch(span, type, first);
  if (error) error->StrictOnly = equality && (RootType(type) == TypeNull || RootType(first) == TypeNull);
}

// The game also passes null for a boolean or a real.
[[gnu::noinline]] void TChecker::ReportArgumentMismatch(const TSourceSpan& span, TTypeSymbol* type,
                                                        TTypeSymbol* parameterType) {
  TParseError* error = ReportMismatch(span, type, parameterType);
  if (error) error->StrictOnly = !GameProfile && RootType(type) == TypeNull;
}
