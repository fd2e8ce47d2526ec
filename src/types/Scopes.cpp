#include "types/Scopes.h"

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "documents/Documents.h"
#include "documents/Failure.h"
#include "documents/Rules.h"
#include "scanner/Names.h"
#include "types/Arena.h"

const char* const IdentifierKindNames[5] = {"unknown", "undeclared", "type", "variable", "function"};

const char* IdentifierKindName(unsigned kind) { return IdentifierKindNames[kind < 5 ? kind : 0]; }

std::vector<TScope*> TopScopes;
TScope BuiltinScope;

namespace {

TSymbol* BuiltinBuckets[BucketCount];
TBucketAux BuiltinAux[BucketCount];

// The shared table of the open function scope, and which of its buckets
// are in use, so that closing the scope clears only those.
TSymbol* LocalBuckets[BucketCount];
TBucketAux LocalAux[BucketCount];
std::uint8_t LocalTouched[BucketCount];
int LocalTouchedCount = 0;

TSymbol* const EmptyBuckets[BucketCount] = {};

// Bucket tables of document scopes already finished, kept for the next
// document scopes: a run of many small files then uses a few tables in turn
// instead of one per file.
struct TScopeTables {
  TSymbol** Buckets;
  TBucketAux* Aux;
};
constexpr int MaxSpareTables = 4;
TScopeTables SpareTables[MaxSpareTables];
int SpareTableCount = 0;

// How many scopes of TopScopes (after the first) have had their names moved
// to the finished files' bindings.
std::size_t MergedTopScopes = 1;

// The name's symbol in this open scope. Only the scopes still open hold
// bindings, so the list is as short as the scopes are few.
inline TSymbol* BoundIn(const TScope& scope, const TName& name) {
  for (TSymbol* symbol = name.Bound; symbol; symbol = symbol->Shadowed)
    if (symbol->Owner == &scope) return symbol;
  return nullptr;
}

inline TSymbol* FindTokenInScope(const TScope& scope) { return BoundIn(scope, *CurrentToken.Name); }

// The name-table entry of a declared symbol's name.
inline TName& EntryOf(const TSymbol& symbol) {
  return *FindName(symbol.Name, symbol.NameLength, symbol.FullHash);
}

// Makes the symbol the newest binding of its name, in the scope.
inline void Bind(TScope& scope, TSymbol* symbol, TName& name) {
  symbol->Owner = &scope;
  symbol->Shadowed = name.Bound;
  name.Bound = symbol;
}

// Takes the symbol out of its name's bindings, when it is bound.
void Unbind(TSymbol* symbol) {
  if (!symbol->Owner) return;
  TSymbol** link = &EntryOf(*symbol).Bound;
  while (*link != symbol) link = &(*link)->Shadowed;
  *link = symbol->Shadowed;
  symbol->Owner = nullptr;
  symbol->Shadowed = nullptr;
}

// Unbinds the names bound in the scope, if any are.
void UnbindScope(TScope& scope) {
  if (!scope.HasBindings) return;
  for (int i = 0; i < BucketCount; ++i)
    for (TSymbol* symbol = scope.Buckets[i]; symbol; symbol = symbol->Next) Unbind(symbol);
  scope.HasBindings = false;
}

// Empties the scope's tables, leaving any bindings of its names alone.
void EmptyTables(TScope& scope) {
  std::memset(scope.Buckets, 0, sizeof(TSymbol*) * BucketCount);
  for (int i = 0; i < BucketCount; ++i) scope.Aux[i] = TBucketAux{};
  scope.SetAside = nullptr;
}

// Appends a named symbol at the tail of its bucket's chain and binds its name.
void AppendToBucket(TScope& scope, std::uint8_t hash, TSymbol* symbol, TName& name) {
  symbol->Next = nullptr;
  TBucketAux& aux = scope.Aux[hash];
  if (aux.Tail) {
    aux.Tail->Next = symbol;
  } else {
    scope.Buckets[hash] = symbol;
    if (scope.Buckets == LocalBuckets) LocalTouched[LocalTouchedCount++] = hash;
  }
  aux.Tail = symbol;
  scope.HasBindings = true;
  Bind(scope, symbol, name);
}

void SetAsideSymbol(TScope& scope, TSymbol* symbol) {
  symbol->Name = nullptr;
  symbol->NameLength = 0;
  symbol->Next = scope.SetAside;
  scope.SetAside = symbol;
}

void ReportAlreadyDeclared(const TSymbol* existing) {
  TParseError* error = NewError(ekAlreadyDeclared);
  error->Subject = existing;
  error->Detail = IdentifierKindName(existing->Kind);
  AddError(error);
}

// A warning about a name that hides another; decided only when it is on.
void ReportShadowing(TErrorKind kind, const TSymbol* hidden) {
  if (!RuleIsOn(kind)) return;
  TParseError* error = NewError(kind);
  error->Subject = hidden;
  AddError(error);
}

}  // namespace

TVariableSymbol*& TParameterList::Append() {
  if (Count == Capacity) {
    std::uint32_t capacity = Capacity ? Capacity * 2 : 4;
    auto** items = static_cast<TVariableSymbol**>(ArenaAllocate(sizeof(TVariableSymbol*) * capacity,
                                                                alignof(TVariableSymbol*)));
    if (Count) std::memcpy(items, Items, sizeof(TVariableSymbol*) * Count);
    Items = items;
    Capacity = capacity;
  }
  Items[Count] = nullptr;
  return Items[Count++];
}

std::uint8_t NameHash(const char* name) {
  unsigned hash = 0;
  for (; *name; ++name) hash += static_cast<unsigned char>(*name);
  return static_cast<std::uint8_t>(hash);
}

bool TokenNameEquals(const TSymbol& symbol) {
  return symbol.Name && symbol.NameLength == TokenLength(CurrentToken) &&
         std::memcmp(symbol.Name, CurrentToken.Start, symbol.NameLength) == 0;
}

void ClearScope(TScope& scope) {
  UnbindScope(scope);
  EmptyTables(scope);
}

void ForgetScopeNames(TScope& scope) { UnbindScope(scope); }

TScope* NewDocumentScope() {
  auto* scope = ArenaNew<TScope>();
  if (SpareTableCount) {
    --SpareTableCount;
    scope->Buckets = SpareTables[SpareTableCount].Buckets;
    scope->Aux = SpareTables[SpareTableCount].Aux;
  } else {
    scope->Buckets = static_cast<TSymbol**>(ArenaAllocate(sizeof(TSymbol*) * BucketCount, alignof(TSymbol*)));
    scope->Aux = static_cast<TBucketAux*>(ArenaAllocate(sizeof(TBucketAux) * BucketCount, alignof(TBucketAux)));
  }
  ClearScope(*scope);
  return scope;
}

TScope* NewLocalScope(TScope* parent) {
  auto* scope = ArenaNew<TScope>();
  scope->Buckets = LocalBuckets;
  scope->Aux = LocalAux;
  scope->Parent = parent;
  return scope;
}

void ResetLocalBuckets() {
  for (int i = 0; i < LocalTouchedCount; ++i) {
    std::uint8_t hash = LocalTouched[i];
    for (TSymbol* symbol = LocalBuckets[hash]; symbol; symbol = symbol->Next) Unbind(symbol);
    LocalBuckets[hash] = nullptr;
    LocalAux[hash] = TBucketAux{};
  }
  LocalTouchedCount = 0;
}

void CloseLocalScope(TScope& scope) {
  if (scope.Buckets != LocalBuckets) return;
  // The symbols stay alive (diagnostics and parameter lists refer to them)
  // but are no longer found by name.
  ResetLocalBuckets();
  scope.Buckets = const_cast<TSymbol**>(EmptyBuckets);
  scope.Aux = nullptr;
  // Set-aside locals may live in the local arena, which the parser rewinds.
  scope.SetAside = nullptr;
}

void DeclareSymbol(TScope& scope, TSymbol* symbol) {
  std::uint8_t hash = NameHash(symbol->Name);
  symbol->NameLength = static_cast<std::uint32_t>(std::strlen(symbol->Name));
  symbol->FullHash = FullHashOf(symbol->Name, symbol->NameLength);
  // Entering the name may move the entries: meant for start-up, before any
  // token refers to one.
  TName& name = *InternName(symbol->Name, symbol->NameLength, symbol->FullHash);
  if (BoundIn(scope, name)) Fail("EDuplicateDeclaration", std::string(symbol->Name) + " is already declared");
  AppendToBucket(scope, hash, symbol, name);
}

void DeclareIdentifier(TScope& scope, TSymbol* symbol, char* nameRoom) {
  if (CurrentToken.Kind != ttIdentifier) {
    ReportExpected(ttIdentifier, false);
    SetAsideSymbol(scope, symbol);
    return;
  }
  // A symbol of an outer scope may be hidden only when it is a plain
  // variable; the game also lets a local or parameter hide a global array.
  const bool local = scope.Parent && symbol->Kind == ikVariable;
  if (TSymbol* outer = FindInOuterScopes(scope)) {
    bool variable = outer->Kind == ikVariable;
    bool plain = variable && !static_cast<TVariableSymbol*>(outer)->Has(vfArray);
    if (local && variable && (plain || GameProfile))
      ReportShadowing(ekShadowGlobal, outer);
    else if (!plain)
      ReportAlreadyDeclared(outer);
  }
  if (TSymbol* existing = FindTokenInScope(scope)) {
    // The game lets a local or parameter repeat a parameter's name: the last
    // declaration wins.
    bool repeatsParameter = GameProfile && local && existing->Kind == ikVariable &&
                            static_cast<TVariableSymbol*>(existing)->Has(vfParameter);
    if (!repeatsParameter) {
      ReportAlreadyDeclared(existing);
      SetAsideSymbol(scope, symbol);
      NextToken();
      return;
    }
    ReportShadowing(ekShadowParam, existing);
  }
  TName& name = *CurrentToken.Name;
  symbol->NameLength = name.Length;
  symbol->FullHash = name.FullHash;
  if (nameRoom) {
    std::memcpy(nameRoom, CurrentToken.Start, symbol->NameLength);
    nameRoom[symbol->NameLength] = '\0';
    symbol->Name = nameRoom;
  } else {
    symbol->Name = ArenaCopy({CurrentToken.Start, symbol->NameLength});
  }
  AppendToBucket(scope, CurrentToken.Hash, symbol, name);
  if (SymbolDeclaredHook) SymbolDeclaredHook(*symbol);
  NextToken();
}

namespace {

// A new symbol record with room for the current identifier's name right
// behind it, so that the name and the record share their memory.
template <typename T>
T* NewSymbolRecord(TArena& arena, char*& nameRoom) {
  std::size_t room = CurrentToken.Kind == ttIdentifier ? TokenLength(CurrentToken) + 1 : 0;
  auto* memory = static_cast<char*>(arena.Allocate(sizeof(T) + room, alignof(T)));
  nameRoom = room ? memory + sizeof(T) : nullptr;
  return new (memory) T();
}

template <typename T>
T* NewDeclaredSymbol(TScope& scope, TArena& arena = SymbolArena) {
  char* nameRoom;
  T* symbol = NewSymbolRecord<T>(arena, nameRoom);
  if constexpr (std::is_same_v<T, TFunction>) {
    // The local scope's parent is the scope the function is declared in.
    symbol->Locals = NewLocalScope(&scope);
  }
  DeclareIdentifier(scope, symbol, nameRoom);
  return symbol;
}

}  // namespace

TTypeSymbol* NewTypeSymbol(TScope& scope) { return NewDeclaredSymbol<TTypeSymbol>(scope); }

TVariableSymbol* NewVariableSymbol(TScope& scope) { return NewDeclaredSymbol<TVariableSymbol>(scope); }

TVariableSymbol* NewLocalVariableSymbol(TScope& scope) {
  return NewDeclaredSymbol<TVariableSymbol>(scope, LocalArena);
}

TFunction* NewFunctionSymbol(TScope& scope) { return NewDeclaredSymbol<TFunction>(scope); }

void (*SymbolDeclaredHook)(TSymbol& symbol) = nullptr;
void (*SymbolResolvedHook)(TSymbol& symbol) = nullptr;

TSymbol* FindSymbol(const TScope& scope, bool searchOuter) {
  TSymbol* symbol = FindTokenInScope(scope);
  if (!symbol && searchOuter) symbol = FindInOuterScopes(scope);
  if (symbol && SymbolResolvedHook) SymbolResolvedHook(*symbol);
  return symbol;
}

namespace {

// A finished file's tables go to the spares once its names are bound as
// the finished files'.
void RetireScopeTables(TScope& scope) {
  if (!scope.Aux || scope.Buckets == LocalBuckets || &scope == &BuiltinScope || SpareTableCount == MaxSpareTables)
    return;
  SpareTables[SpareTableCount++] = {scope.Buckets, scope.Aux};
  scope.Buckets = const_cast<TSymbol**>(EmptyBuckets);
  scope.Aux = nullptr;
}

// Moves a finished file's names from the open scopes' bindings to the
// finished files': a name already declared by an earlier file keeps that
// file's symbol.
void MergeFinishedScope(TScope& scope) {
  for (int i = 0; i < BucketCount; ++i)
    for (TSymbol* symbol = scope.Buckets[i]; symbol; symbol = symbol->Next) {
      if (symbol->Owner != &scope) continue;
      TName& name = EntryOf(*symbol);
      Unbind(symbol);
      if (!name.Earlier) name.Earlier = symbol;
    }
  scope.HasBindings = false;
  RetireScopeTables(scope);
}

// TopScopes only grows between InitScopes and ReleaseScopes; the scopes
// added since the last lookup are taken in on the next one.
inline void UpdateFinishedScopes() {
  while (MergedTopScopes < TopScopes.size()) MergeFinishedScope(*TopScopes[MergedTopScopes++]);
}

}  // namespace

TSymbol* FindInOuterScopes(const TScope& scope) {
  // The parent chain, then the top scopes: the first (the built-in types)
  // on its own, then the finished files, whose first declaration of each
  // name is the name's Earlier.
  const TName& name = *CurrentToken.Name;
  for (const TScope* outer = scope.Parent; outer; outer = outer->Parent)
    if (TSymbol* symbol = BoundIn(*outer, name)) return symbol;
  if (TopScopes.empty()) return nullptr;
  if (TSymbol* symbol = BoundIn(*TopScopes.front(), name)) return symbol;
  UpdateFinishedScopes();
  return name.Earlier;
}

TSymbol* FindGlobalByText(std::string_view text) {
  auto length = static_cast<std::uint32_t>(text.size());
  if (length != text.size()) return nullptr;
  const TName* name = FindName(text.data(), length, FullHashOf(text.data(), length));
  if (!name) return nullptr;
  for (TSymbol* symbol = name->Bound; symbol; symbol = symbol->Shadowed)
    if (symbol->Owner && !symbol->Owner->Parent) return symbol;
  UpdateFinishedScopes();
  return name->Earlier;
}

TSymbol* FindSymbolOfKind(const TScope& scope, TIdentifierKind kind) {
  TSymbol* symbol = FindSymbol(scope, true);
  if (!symbol) {
    TParseError* error = NewError(ekUndeclaredIdentifier);
    error->Text = TokenText(CurrentToken);
    AddError(error);
    return nullptr;
  }
  if (symbol->Kind != kind) {
    TParseError* error = NewError(ekWrongIdentifierKind);
    error->Param1 = kind;
    error->Param2 = symbol->Kind;
    error->Detail = symbol->Name;
    AddError(error);
    return nullptr;
  }
  return symbol;
}

namespace {

TSymbol* FindOfKind(const TScope& scope, TIdentifierKind kind, bool advance) {
  if (CurrentToken.Kind != ttIdentifier) {
    ReportExpected(ttIdentifier, false);
    return nullptr;
  }
  TSymbol* symbol = FindSymbolOfKind(scope, kind);
  if (advance) NextToken();
  return symbol;
}

}  // namespace

TTypeSymbol* FindType(const TScope& scope, bool advance) {
  return static_cast<TTypeSymbol*>(FindOfKind(scope, ikType, advance));
}

TVariableSymbol* FindVariable(const TScope& scope, bool advance) {
  return static_cast<TVariableSymbol*>(FindOfKind(scope, ikVariable, advance));
}

TFunction* FindFunction(const TScope& scope, bool advance) {
  return static_cast<TFunction*>(FindOfKind(scope, ikFunction, advance));
}

std::uint32_t TypeChainStamp = 0;

namespace {

// Makes the type's chain record from its parent's, which must be current
// (and so are the parent's ancestors'). The jump pointer follows the
// skew-binary rule: when the parent's jump and the jump after it span equal
// distances, the new type jumps over both, else it jumps to its parent.
void LinkTypeChain(TTypeSymbol& type) {
  TTypeSymbol* parent = type.ParentType;
  if (!parent) {
    type.Chain = {&type, &type, 0, TypeChainStamp};
    return;
  }
  const TTypeChain& up = parent->Chain;
  const TTypeChain& upJump = up.Jump->Chain;
  TTypeSymbol* jump = up.Depth - upJump.Depth == upJump.Depth - upJump.Jump->Chain.Depth ? upJump.Jump : parent;
  type.Chain = {up.Root, jump, up.Depth + 1, TypeChainStamp};
}

}  // namespace

// Remakes the topmost stale record along the chain, then the next one down,
// until the type's own is current. This costs the square of the stale depth,
// but records go stale only when a type that has subtypes gets a parent,
// which declarations never do.
const TTypeChain& RefreshTypeChain(TTypeSymbol& type) {
  while (type.Chain.Stamp != TypeChainStamp) {
    TTypeSymbol* top = &type;
    while (top->ParentType && top->ParentType->Chain.Stamp != TypeChainStamp) top = top->ParentType;
    LinkTypeChain(*top);
  }
  return type.Chain;
}

bool IsSameOrAncestorType(TTypeSymbol* ancestor, TTypeSymbol* type) {
  const TTypeChain& target = TypeChainOf(*ancestor);
  const TTypeChain& start = TypeChainOf(*type);
  if (start.Root != target.Root || start.Depth < target.Depth) return false;
  // Every record along the chain is current now.
  TTypeSymbol* at = type;
  while (at->Chain.Depth > target.Depth)
    at = at->Chain.Jump->Chain.Depth >= target.Depth ? at->Chain.Jump : at->ParentType;
  return at == ancestor;
}

bool SetParentType(TTypeSymbol& type, TTypeSymbol* parent) {
  if (parent && IsSameOrAncestorType(&type, parent)) return false;
  // Subtypes of the type (or its old place in the tree) would move with it.
  bool restamp = type.HasSubtypes || type.ParentType;
  type.ParentType = parent;
  if (parent) parent->HasSubtypes = true;
  if (restamp)
    ++TypeChainStamp;
  else
    LinkTypeChain(type);
  return true;
}

void FreeScopeSymbols(TScope& scope) {
  if (scope.Buckets && scope.Aux && scope.Buckets != LocalBuckets) EmptyTables(scope);
  scope.HasBindings = false;
  scope.SetAside = nullptr;
}

namespace {

// Forgets the finished files and the spare tables (whose memory goes with
// the arena), and every name with its bindings.
void ResetFinishedScopes() {
  MergedTopScopes = 1;
  SpareTableCount = 0;
  ResetNames();
}

}  // namespace

TScopesMark MarkScopes() {
  static_assert(MaxSpareTables == 4, "TScopesMark keeps four spare tables");
  UpdateFinishedScopes();
  TScopesMark mark;
  mark.Names = MarkNames();
  mark.TopScopeCount = TopScopes.size();
  mark.TypeChainStamp = TypeChainStamp;
  mark.SpareTableCount = SpareTableCount;
  for (int i = 0; i < SpareTableCount; ++i) {
    mark.SpareBuckets[i] = SpareTables[i].Buckets;
    mark.SpareAux[i] = SpareTables[i].Aux;
  }
  mark.Symbols = SymbolArena.Mark();
  mark.Locals = LocalArena.Mark();
  // The finished files' symbols, each the first of its name.
  for (std::size_t i = 0; i <= NameMask; ++i) {
    TSymbol* symbol = NameSlots[i].Length ? NameSlots[i].Earlier : nullptr;
    if (symbol && symbol->Kind == ikVariable) {
      auto* variable = static_cast<TVariableSymbol*>(symbol);
      mark.States.push_back({symbol, variable->Flags, variable->Initialized});
    } else if (symbol && symbol->Kind == ikFunction) {
      mark.States.push_back({symbol, static_cast<TFunction*>(symbol)->Traits, false});
    }
  }
  return mark;
}

void RewindScopes(const TScopesMark& mark, bool giveBack) {
  // The shared function table first: its names are unbound through the
  // name table, which is put back after.
  ResetLocalBuckets();
  // The one step that can fail (a table that grew is taken anew at the
  // mark's size), before anything else changes.
  RewindNames(mark.Names);
  TopScopes.resize(mark.TopScopeCount);
  MergedTopScopes = mark.TopScopeCount;
  TypeChainStamp = mark.TypeChainStamp;
  SpareTableCount = mark.SpareTableCount;
  for (int i = 0; i < SpareTableCount; ++i) SpareTables[i] = {mark.SpareBuckets[i], mark.SpareAux[i]};
  SymbolArena.RewindTo(mark.Symbols);
  LocalArena.RewindTo(mark.Locals);
  for (const TSymbolState& state : mark.States) {
    if (state.Symbol->Kind == ikVariable) {
      auto* variable = static_cast<TVariableSymbol*>(state.Symbol);
      variable->Flags = state.Bits;
      variable->Initialized = state.Initialized;
    } else {
      static_cast<TFunction*>(state.Symbol)->Traits = state.Bits;
    }
  }
  if (giveBack) {
    SymbolArena.GiveBackUnused();
    LocalArena.GiveBackUnused();
  }
}

void ReleaseScopesMark(TScopesMark& mark) {
  ReleaseNamesMark(mark.Names);
  mark = TScopesMark{};
}

void InitScopes() {
  TopScopes.clear();
  ResetFinishedScopes();
  BuiltinScope = TScope{};
  BuiltinScope.Buckets = BuiltinBuckets;
  BuiltinScope.Aux = BuiltinAux;
  // Whatever the tables held belongs to an earlier run: emptied, not unbound.
  for (TSymbol*& head : BuiltinBuckets) head = nullptr;
  for (TBucketAux& aux : BuiltinAux) aux = TBucketAux{};
  for (TSymbol*& head : LocalBuckets) head = nullptr;
  for (TBucketAux& aux : LocalAux) aux = TBucketAux{};
  LocalTouchedCount = 0;
}

void ReleaseScopes() {
  FreeScopeSymbols(BuiltinScope);
  TopScopes.clear();
  TopScopes.shrink_to_fit();
  ResetLocalBuckets();
  ResetFinishedScopes();
  ReleaseArena();
}
