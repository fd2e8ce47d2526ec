#include "types/Scopes.h"

#include "check/Checker.h"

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

namespace {

TSymbol* const EmptyBuckets[BucketCount] = {};

// The name's symbol in this open scope. Only the scopes still open hold
// bindings, so the list is as short as the scopes are few.
inline TSymbol* BoundIn(const TScope& scope, const TName& name) {
  for (TSymbol* symbol = name.Bound; symbol; symbol = symbol->Shadowed)
    if (symbol->Owner == &scope) return symbol;
  return nullptr;
}

}  // namespace

inline TSymbol* TChecker::FindTokenInScope(const TScope& scope) { return BoundIn(scope, *CurrentToken.Name); }

// The name-table entry of a declared symbol's name.
inline TName& TChecker::EntryOf(const TSymbol& symbol) {
  return *Names.Find(symbol.Name, symbol.NameLength, symbol.FullHash);
}

namespace {

// Makes the symbol the newest binding of its name, in the scope.
inline void Bind(TScope& scope, TSymbol* symbol, TName& name) {
  symbol->Owner = &scope;
  symbol->Shadowed = name.Bound;
  name.Bound = symbol;
}

}  // namespace

// Takes the symbol out of its name's bindings, when it is bound.
void TChecker::Unbind(TSymbol* symbol) {
  if (!symbol->Owner) return;
  TSymbol** link = &EntryOf(*symbol).Bound;
  while (*link != symbol) link = &(*link)->Shadowed;
  *link = symbol->Shadowed;
  symbol->Owner = nullptr;
  symbol->Shadowed = nullptr;
}

// Unbinds the names bound in the scope, if any are.
void TChecker::UnbindScope(TScope& scope) {
  if (!scope.HasBindings) return;
  for (int i = 0; i < BucketCount; ++i)
    for (TSymbol* symbol = scope.Buckets[i]; symbol; symbol = symbol->Next) Unbind(symbol);
  scope.HasBindings = false;
}

namespace {

// Empties the scope's tables, leaving any bindings of its names alone.
void EmptyTables(TScope& scope) {
  std::memset(scope.Buckets, 0, sizeof(TSymbol*) * BucketCount);
  for (int i = 0; i < BucketCount; ++i) scope.Aux[i] = TBucketAux{};
  scope.SetAside = nullptr;
}

void SetAsideSymbol(TScope& scope, TSymbol* symbol) {
  symbol->Name = nullptr;
  symbol->NameLength = 0;
  symbol->Next = scope.SetAside;
  scope.SetAside = symbol;
}

}  // namespace

// Appends a named symbol at the tail of its bucket's chain and binds its name.
void TChecker::AppendToBucket(TScope& scope, std::uint8_t hash, TSymbol* symbol, TName& name) {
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

void TChecker::ReportAlreadyDeclared(const TSymbol* existing, bool strictOnly) {
  TParseError* error = NewError(ekAlreadyDeclared);
  error->Subject = existing;
  error->Detail = IdentifierKindName(existing->Kind);
  error->StrictOnly = strictOnly;
  AddError(error);
}

// A warning about a name that hides another; decided only when it is on.
void TChecker::ReportShadowing(TErrorKind kind, const TSymbol* hidden) {
  if (!RuleIsOn(kind)) return;
  TParseError* error = NewError(kind);
  error->Subject = hidden;
  AddError(error);
}

TVariableSymbol*& TParameterList::Append(TArena& arena) {
  if (Count == Capacity) {
    std::uint32_t capacity = Capacity ? Capacity * 2 : 4;
    auto** items =
        static_cast<TVariableSymbol**>(arena.Allocate(sizeof(TVariableSymbol*) * capacity, alignof(TVariableSymbol*)));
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

void TChecker::ClearScope(TScope& scope) {
  UnbindScope(scope);
  EmptyTables(scope);
}

void TChecker::ForgetScopeNames(TScope& scope) { UnbindScope(scope); }

TScope* TChecker::NewDocumentScope() {
  auto* scope = SymbolArena.New<TScope>();
  if (SpareTableCount) {
    --SpareTableCount;
    scope->Buckets = SpareTables[SpareTableCount].Buckets;
    scope->Aux = SpareTables[SpareTableCount].Aux;
  } else {
    scope->Buckets =
        static_cast<TSymbol**>(SymbolArena.Allocate(sizeof(TSymbol*) * BucketCount, alignof(TSymbol*)));
    scope->Aux =
        static_cast<TBucketAux*>(SymbolArena.Allocate(sizeof(TBucketAux) * BucketCount, alignof(TBucketAux)));
  }
  ClearScope(*scope);
  return scope;
}

TScope* TChecker::NewLocalScope(TScope* parent) {
  auto* scope = SymbolArena.New<TScope>();
  scope->Buckets = LocalBuckets;
  scope->Aux = LocalAux;
  scope->Parent = parent;
  return scope;
}

void TChecker::ResetLocalBuckets() {
  for (int i = 0; i < LocalTouchedCount; ++i) {
    std::uint8_t hash = LocalTouched[i];
    for (TSymbol* symbol = LocalBuckets[hash]; symbol; symbol = symbol->Next) Unbind(symbol);
    LocalBuckets[hash] = nullptr;
    LocalAux[hash] = TBucketAux{};
  }
  LocalTouchedCount = 0;
}

void TChecker::CloseLocalScope(TScope& scope) {
  if (scope.Buckets != LocalBuckets) return;
  // The symbols stay alive (diagnostics and parameter lists refer to them)
  // but are no longer found by name.
  ResetLocalBuckets();
  scope.Buckets = const_cast<TSymbol**>(EmptyBuckets);
  scope.Aux = nullptr;
  // Set-aside locals may live in the local arena, which the parser rewinds.
  scope.SetAside = nullptr;
}

void TChecker::DeclareSymbol(TScope& scope, TSymbol* symbol) {
  std::uint8_t hash = NameHash(symbol->Name);
  symbol->NameLength = static_cast<std::uint32_t>(std::strlen(symbol->Name));
  symbol->FullHash = FullHashOf(symbol->Name, symbol->NameLength);
  // Entering the name may move the entries: meant for start-up, before any
  // token refers to one.
  TName& name = *Names.Intern(symbol->Name, symbol->NameLength, symbol->FullHash);
  if (BoundIn(scope, name)) Fail("EDuplicateDeclaration", txDuplicateDeclaration, {{"name", symbol->Name}});
  AppendToBucket(scope, hash, symbol, name);
}

void TChecker::DeclareIdentifier(TScope& scope, TSymbol* symbol, char* nameRoom) {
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
      // The game lets a local or parameter hide a global array too.
      ReportAlreadyDeclared(outer, local && variable);
  }
  if (TSymbol* existing = FindTokenInScope(scope)) {
    // The game lets a local or parameter repeat a parameter's name: the last
    // declaration wins.
    const bool parameterName =
        local && existing->Kind == ikVariable && static_cast<TVariableSymbol*>(existing)->Has(vfParameter);
    if (!(GameProfile && parameterName)) {
      // Only the strict profile refuses a repeated parameter's name.
      ReportAlreadyDeclared(existing, parameterName);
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
    symbol->Name = SymbolArena.Copy({CurrentToken.Start, symbol->NameLength});
  }
  AppendToBucket(scope, CurrentToken.Hash, symbol, name);
  if (Observer) Observer->Declared(*this, *symbol);
  NextToken();
}

// A new symbol record with room for the current identifier's name right
// behind it, so that the name and the record share their memory.
template <typename T>
T* TChecker::NewSymbolRecord(TArena& arena, char*& nameRoom) {
  std::size_t room = CurrentToken.Kind == ttIdentifier ? TokenLength(CurrentToken) + 1 : 0;
  auto* memory = static_cast<char*>(arena.Allocate(sizeof(T) + room, alignof(T)));
  nameRoom = room ? memory + sizeof(T) : nullptr;
  return new (memory) T();
}

template <typename T>
T* TChecker::NewDeclaredSymbol(TScope& scope, TArena& arena) {
  char* nameRoom;
  T* symbol = NewSymbolRecord<T>(arena, nameRoom);
  if constexpr (std::is_same_v<T, TFunction>) {
    // The local scope's parent is the scope the function is declared in.
    symbol->Locals = NewLocalScope(&scope);
  }
  DeclareIdentifier(scope, symbol, nameRoom);
  return symbol;
}

TTypeSymbol* TChecker::NewTypeSymbol(TScope& scope) { return NewDeclaredSymbol<TTypeSymbol>(scope, SymbolArena); }

TVariableSymbol* TChecker::NewVariableSymbol(TScope& scope) {
  return NewDeclaredSymbol<TVariableSymbol>(scope, SymbolArena);
}

TVariableSymbol* TChecker::NewLocalVariableSymbol(TScope& scope) {
  return NewDeclaredSymbol<TVariableSymbol>(scope, LocalArena);
}

TFunction* TChecker::NewFunctionSymbol(TScope& scope) { return NewDeclaredSymbol<TFunction>(scope, SymbolArena); }

TSymbol* TChecker::FindSymbol(const TScope& scope, bool searchOuter) {
  TSymbol* symbol = FindTokenInScope(scope);
  if (!symbol && searchOuter) symbol = FindInOuterScopes(scope);
  if (symbol && Observer) Observer->Resolved(*this, *symbol);
  return symbol;
}

// A finished file's tables go to the spares once its names are bound as
// the finished files'.
void TChecker::RetireScopeTables(TScope& scope) {
  if (!scope.Aux || scope.Buckets == LocalBuckets || &scope == &BuiltinScope || SpareTableCount == MaxSpareTables)
    return;
  SpareTables[SpareTableCount++] = {scope.Buckets, scope.Aux};
  scope.Buckets = const_cast<TSymbol**>(EmptyBuckets);
  scope.Aux = nullptr;
}

// Moves a finished file's names from the open scopes' bindings to the
// finished files': a name already declared by an earlier file keeps that
// file's symbol.
void TChecker::MergeFinishedScope(TScope& scope) {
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
inline void TChecker::UpdateFinishedScopes() {
  while (MergedTopScopes < TopScopes.size()) MergeFinishedScope(*TopScopes[MergedTopScopes++]);
}

TSymbol* TChecker::FindInOuterScopes(const TScope& scope) {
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

TSymbol* TChecker::FindGlobalByText(std::string_view text) {
  auto length = static_cast<std::uint32_t>(text.size());
  if (length != text.size()) return nullptr;
  const TName* name = Names.Find(text.data(), length, FullHashOf(text.data(), length));
  if (!name) return nullptr;
  for (TSymbol* symbol = name->Bound; symbol; symbol = symbol->Shadowed)
    if (symbol->Owner && !symbol->Owner->Parent) return symbol;
  UpdateFinishedScopes();
  return name->Earlier;
}

TSymbol* TChecker::FindSymbolOfKind(const TScope& scope, TIdentifierKind kind) {
  TSymbol* symbol = FindSymbol(scope, true);
  if (!symbol) {
    ReportUndeclared(1u << kind);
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

TSymbol* TChecker::FindOfKind(const TScope& scope, TIdentifierKind kind, bool advance) {
  if (CurrentToken.Kind != ttIdentifier) {
    ReportExpected(ttIdentifier, false);
    return nullptr;
  }
  TSymbol* symbol = FindSymbolOfKind(scope, kind);
  if (advance) NextToken();
  return symbol;
}

TTypeSymbol* TChecker::FindType(const TScope& scope, bool advance) {
  return static_cast<TTypeSymbol*>(FindOfKind(scope, ikType, advance));
}

TVariableSymbol* TChecker::FindVariable(const TScope& scope, bool advance) {
  return static_cast<TVariableSymbol*>(FindOfKind(scope, ikVariable, advance));
}

TFunction* TChecker::FindFunction(const TScope& scope, bool advance) {
  return static_cast<TFunction*>(FindOfKind(scope, ikFunction, advance));
}

// Makes the type's chain record from its parent's, which must be current
// (and so are the parent's ancestors'). The jump pointer follows the
// skew-binary rule: when the parent's jump and the jump after it span equal
// distances, the new type jumps over both, else it jumps to its parent.
void TChecker::LinkTypeChain(TTypeSymbol& type) {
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

// Remakes the topmost stale record along the chain, then the next one down,
// until the type's own is current. This costs the square of the stale depth,
// but records go stale only when a type that has subtypes gets a parent,
// which declarations never do.
const TTypeChain& TChecker::RefreshTypeChain(TTypeSymbol& type) {
  while (type.Chain.Stamp != TypeChainStamp) {
    TTypeSymbol* top = &type;
    while (top->ParentType && top->ParentType->Chain.Stamp != TypeChainStamp) top = top->ParentType;
    LinkTypeChain(*top);
  }
  return type.Chain;
}

bool TChecker::IsSameOrAncestorType(TTypeSymbol* ancestor, TTypeSymbol* type) {
  const TTypeChain& target = TypeChainOf(*ancestor);
  const TTypeChain& start = TypeChainOf(*type);
  if (start.Root != target.Root || start.Depth < target.Depth) return false;
  // Every record along the chain is current now.
  TTypeSymbol* at = type;
  while (at->Chain.Depth > target.Depth)
    at = at->Chain.Jump->Chain.Depth >= target.Depth ? at->Chain.Jump : at->ParentType;
  return at == ancestor;
}

bool TChecker::SetParentType(TTypeSymbol& type, TTypeSymbol* parent) {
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

void TChecker::FreeScopeSymbols(TScope& scope) {
  if (scope.Buckets && scope.Aux && scope.Buckets != LocalBuckets) EmptyTables(scope);
  scope.HasBindings = false;
  scope.SetAside = nullptr;
}

// Forgets the finished files and the spare tables (whose memory goes with
// the arena), and every name with its bindings.
void TChecker::ResetFinishedScopes() {
  MergedTopScopes = 1;
  SpareTableCount = 0;
  Names.Reset();
}

TScopesMark TChecker::MarkScopes() {
  static_assert(MaxSpareTables == 4, "TScopesMark keeps four spare tables");
  UpdateFinishedScopes();
  TScopesMark mark;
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
  const TName* slots = Names.Slots();
  for (std::size_t i = 0; i < Names.Capacity(); ++i) {
    TSymbol* symbol = slots[i].Length ? slots[i].Earlier : nullptr;
    if (symbol && symbol->Kind == ikVariable) {
      auto* variable = static_cast<TVariableSymbol*>(symbol);
      mark.States.push_back({symbol, variable->Flags, variable->Initialized});
    } else if (symbol && symbol->Kind == ikFunction) {
      mark.States.push_back({symbol, static_cast<TFunction*>(symbol)->Traits, false});
    }
  }
  // The copy of the name table last: a mark is released explicitly, so a
  // failure in the list above must not leave a copy behind.
  mark.Names = Names.Mark();
  return mark;
}

void TChecker::RewindScopes(const TScopesMark& mark, bool giveBack) {
  // The shared function table first: its names are unbound through the
  // name table, which is put back after.
  ResetLocalBuckets();
  // The one step that can fail (a table that grew is taken anew at the
  // mark's size), before anything else changes.
  Names.Rewind(mark.Names);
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

void TChecker::ReleaseScopesMark(TScopesMark& mark) {
  TNameTable::ReleaseMark(mark.Names);
  mark = TScopesMark{};
}

void TChecker::InitScopes() {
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

void TChecker::ReleaseScopes() {
  FreeScopeSymbols(BuiltinScope);
  TopScopes.clear();
  TopScopes.shrink_to_fit();
  ResetLocalBuckets();
  ResetFinishedScopes();
  SymbolArena.Release();
  LocalArena.Release();
}
