#include "types/Scopes.h"

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "documents/Documents.h"
#include "documents/Failure.h"
#include "types/Arena.h"

const char* const IdentifierKindNames[5] = {"unknown", "undeclared", "type", "variable", "function"};

const char* IdentifierKindName(unsigned kind) { return IdentifierKindNames[kind < 5 ? kind : 0]; }

std::vector<TScope*> TopScopes;
TScope BuiltinScope;

// An open-addressing table of a long chain's symbols by their full hash. The
// slots keep the hashes, so probing past other names touches no symbol.
struct TIndexSlot {
  std::uint32_t FullHash;
  TSymbol* Symbol;
};

struct TBucketIndex {
  std::uint32_t Mask;
  std::uint32_t Used;
  TIndexSlot* Slots;
};

std::uint64_t FilterBitsFor(std::uint64_t names) {
  std::uint64_t bits = 1024;
  while (bits < names * FilterBitsPerName * 4 && bits < MaxFilterBits) bits *= 2;
  return bits;
}

namespace {

// A scope gets a name filter at this many names, with at least this many
// bits per name.
constexpr std::uint32_t FilterFrom = 256;

inline void FilterAdd(TScope& scope, std::uint32_t fullHash) {
  std::uint32_t bit = fullHash & scope.FilterMask;
  scope.Filter[bit >> 6] |= std::uint64_t{1} << (bit & 63);
}

inline bool MayContain(const TScope& scope, std::uint32_t fullHash) {
  if (!scope.Filter) return true;
  std::uint32_t bit = fullHash & scope.FilterMask;
  return (scope.Filter[bit >> 6] >> (bit & 63)) & 1;
}

// Makes the filter four times as large as the names need now and fills it.
void RebuildFilter(TScope& scope) {
  std::uint64_t bits = FilterBitsFor(scope.NameCount);
  scope.FilterMask = static_cast<std::uint32_t>(bits - 1);
  scope.Filter = static_cast<std::uint64_t*>(ArenaAllocate(bits / 8, alignof(std::uint64_t)));
  std::memset(scope.Filter, 0, bits / 8);
  for (int i = 0; i < BucketCount; ++i)
    for (TSymbol* symbol = scope.Buckets[i]; symbol; symbol = symbol->Next) FilterAdd(scope, symbol->FullHash);
}

// Whether the filter has fewer bits per name than it should and can still
// grow (it is never larger than one bit per full hash).
inline bool FilterTooSmall(const TScope& scope) {
  std::uint64_t bits = std::uint64_t{scope.FilterMask} + 1;
  return std::uint64_t{scope.NameCount} * FilterBitsPerName > bits && bits < MaxFilterBits;
}

// Chains longer than this get an index.
constexpr std::uint32_t IndexThreshold = 4;

TSymbol* BuiltinBuckets[BucketCount];
TBucketAux BuiltinAux[BucketCount];

// The shared table of the open function scope, and which of its buckets
// are in use, so that closing the scope clears only those.
TSymbol* LocalBuckets[BucketCount];
TBucketAux LocalAux[BucketCount];
std::uint8_t LocalTouched[BucketCount];
int LocalTouchedCount = 0;

TSymbol* const EmptyBuckets[BucketCount] = {};

// Bucket tables of document scopes already taken into the common table,
// kept for the next document scopes: a run of many small files then uses a
// few tables in turn instead of one per file.
struct TScopeTables {
  TSymbol** Buckets;
  TBucketAux* Aux;
};
constexpr int MaxSpareTables = 4;
TScopeTables SpareTables[MaxSpareTables];
int SpareTableCount = 0;

inline bool NameEquals(const TSymbol& symbol, const char* start, std::uint32_t length) {
  return symbol.NameLength == length && std::memcmp(symbol.Name, start, length) == 0;
}

TSymbol* FindInBucket(const TScope& scope, std::uint8_t hash, std::uint32_t fullHash, const char* start,
                      std::uint32_t length) {
  if (!MayContain(scope, fullHash)) return nullptr;
  if (scope.Aux) {
    if (const TBucketIndex* index = scope.Aux[hash].Index) {
      for (std::uint32_t i = fullHash & index->Mask;; i = (i + 1) & index->Mask) {
        const TIndexSlot& slot = index->Slots[i];
        if (!slot.Symbol) return nullptr;
        if (slot.FullHash == fullHash && NameEquals(*slot.Symbol, start, length)) return slot.Symbol;
      }
    }
  }
  for (TSymbol* symbol = scope.Buckets[hash]; symbol; symbol = symbol->Next)
    if (symbol->FullHash == fullHash && NameEquals(*symbol, start, length)) return symbol;
  return nullptr;
}

inline TSymbol* FindTokenInBucket(const TScope& scope) {
  return FindInBucket(scope, CurrentToken.Hash, CurrentToken.FullHash, CurrentToken.Start,
                      TokenLength(CurrentToken));
}

void IndexInsert(TBucketIndex& index, TSymbol* symbol) {
  std::uint32_t i = symbol->FullHash & index.Mask;
  while (index.Slots[i].Symbol) i = (i + 1) & index.Mask;
  index.Slots[i] = {symbol->FullHash, symbol};
  ++index.Used;
}

// Rebuilds the bucket's index from its chain, at least twice as large as the chain.
void BuildIndex(TArena& arena, TBucketAux& aux, TSymbol* head) {
  std::uint32_t capacity = 32;
  while (capacity < std::uint64_t{aux.Count} * 2) capacity *= 2;
  auto* index = arena.New<TBucketIndex>();
  index->Mask = capacity - 1;
  index->Used = 0;
  index->Slots = static_cast<TIndexSlot*>(arena.Allocate(sizeof(TIndexSlot) * capacity, alignof(TIndexSlot)));
  std::memset(index->Slots, 0, sizeof(TIndexSlot) * capacity);
  for (TSymbol* symbol = head; symbol; symbol = symbol->Next) IndexInsert(*index, symbol);
  aux.Index = index;
}

// Appends a named symbol at the tail of its bucket's chain.
void AppendToBucket(TScope& scope, std::uint8_t hash, TSymbol* symbol) {
  symbol->Next = nullptr;
  TBucketAux& aux = scope.Aux[hash];
  if (aux.Tail)
    aux.Tail->Next = symbol;
  else
    scope.Buckets[hash] = symbol;
  aux.Tail = symbol;
  ++aux.Count;
  if (scope.Buckets == LocalBuckets && aux.Count == 1) LocalTouched[LocalTouchedCount++] = hash;
  if (aux.Index && (aux.Index->Used + 1) * 2 <= aux.Index->Mask + 1)
    IndexInsert(*aux.Index, symbol);
  else if (aux.Count > IndexThreshold)
    BuildIndex(scope.Buckets == LocalBuckets ? LocalArena : SymbolArena, aux, scope.Buckets[hash]);
  if (scope.Filtered) {
    ++scope.NameCount;
    if (scope.NameCount >= FilterFrom && FilterTooSmall(scope))
      RebuildFilter(scope);
    else if (scope.Filter)
      FilterAdd(scope, symbol->FullHash);
  }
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
  return symbol.Name && NameEquals(symbol, CurrentToken.Start, TokenLength(CurrentToken));
}

void ClearScope(TScope& scope) {
  std::memset(scope.Buckets, 0, sizeof(TSymbol*) * BucketCount);
  for (int i = 0; i < BucketCount; ++i) scope.Aux[i] = TBucketAux{};
  scope.NameCount = 0;
  scope.FilterMask = 0;
  scope.Filter = nullptr;
  scope.SetAside = nullptr;
}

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
  scope->Filtered = true;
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
    LocalBuckets[LocalTouched[i]] = nullptr;
    LocalAux[LocalTouched[i]] = TBucketAux{};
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
  if (FindInBucket(scope, hash, symbol->FullHash, symbol->Name, symbol->NameLength))
    Fail("EDuplicateDeclaration", std::string(symbol->Name) + " is already declared");
  AppendToBucket(scope, hash, symbol);
}

void DeclareIdentifier(TScope& scope, TSymbol* symbol, char* nameRoom) {
  if (CurrentToken.Kind != ttIdentifier) {
    ReportExpected(ttIdentifier, false);
    SetAsideSymbol(scope, symbol);
    return;
  }
  // A symbol of an outer scope may be hidden only when it is a plain variable.
  if (TSymbol* outer = FindInOuterScopes(scope)) {
    if (outer->Kind != ikVariable || static_cast<TVariableSymbol*>(outer)->Has(vfArray))
      ReportAlreadyDeclared(outer);
  }
  if (TSymbol* existing = FindTokenInBucket(scope)) {
    ReportAlreadyDeclared(existing);
    SetAsideSymbol(scope, symbol);
    NextToken();
    return;
  }
  symbol->NameLength = TokenLength(CurrentToken);
  symbol->FullHash = CurrentToken.FullHash;
  if (nameRoom) {
    std::memcpy(nameRoom, CurrentToken.Start, symbol->NameLength);
    nameRoom[symbol->NameLength] = '\0';
    symbol->Name = nameRoom;
  } else {
    symbol->Name = ArenaCopy({CurrentToken.Start, symbol->NameLength});
  }
  AppendToBucket(scope, CurrentToken.Hash, symbol);
  if (SymbolDeclaredHook) SymbolDeclaredHook(*symbol);
  NextToken();
}

namespace {

// A new symbol record with room for the current identifier's name right
// behind it, so that checking a found name touches the symbol's own memory.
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
  TSymbol* symbol = FindTokenInBucket(scope);
  if (!symbol && searchOuter) symbol = FindInOuterScopes(scope);
  if (symbol && SymbolResolvedHook) SymbolResolvedHook(*symbol);
  return symbol;
}

namespace {

// One table over the names of the top scopes after the first (the finished
// files, in command-line order), keeping the first symbol of each name, so
// that a lookup costs the same whatever the number of files. It takes in
// the scopes added to TopScopes since the last lookup, on the next lookup.
struct TEarlierFiles {
  std::unique_ptr<TIndexSlot[]> Slots;
  std::size_t Mask = 0;        // capacity - 1, or 0 before the first table
  std::size_t Used = 0;
  std::size_t Merged = 1;      // top scopes taken in (the first is searched on its own)
};

TEarlierFiles EarlierFiles;

// Forgets the common table and the spare tables (whose memory goes with the
// arena).
void ResetEarlierFiles() {
  EarlierFiles = TEarlierFiles{};
  SpareTableCount = 0;
}

TIndexSlot* FindEarlierSlot(std::uint32_t fullHash, const char* start, std::uint32_t length) {
  TEarlierFiles& files = EarlierFiles;
  for (std::size_t i = fullHash & files.Mask;; i = (i + 1) & files.Mask) {
    TIndexSlot& slot = files.Slots[i];
    if (!slot.Symbol || (slot.FullHash == fullHash && NameEquals(*slot.Symbol, start, length))) return &slot;
  }
}

// Makes room for `count` more names; the table is untouched when that fails.
void ReserveEarlierFiles(std::size_t count) {
  TEarlierFiles& files = EarlierFiles;
  std::size_t capacity = files.Slots ? files.Mask + 1 : 0;
  if ((files.Used + count) * 2 <= capacity) return;
  std::size_t grown = capacity ? capacity : 64;
  while (grown < (files.Used + count) * 2) grown *= 2;
  std::unique_ptr<TIndexSlot[]> slots(new TIndexSlot[grown]());
  std::size_t mask = grown - 1;
  for (std::size_t i = 0; i < capacity; ++i) {
    const TIndexSlot& slot = files.Slots[i];
    if (!slot.Symbol) continue;
    std::size_t j = slot.FullHash & mask;
    while (slots[j].Symbol) j = (j + 1) & mask;
    slots[j] = slot;
  }
  files.Slots = std::move(slots);
  files.Mask = mask;
}

// Takes in one finished file's names; a name already there stays with the
// earlier file.
void MergeEarlierFile(const TScope& scope) {
  std::size_t count = 0;
  for (int i = 0; i < BucketCount; ++i)
    for (const TSymbol* symbol = scope.Buckets[i]; symbol; symbol = symbol->Next) ++count;
  ReserveEarlierFiles(count);
  for (int i = 0; i < BucketCount; ++i)
    for (TSymbol* symbol = scope.Buckets[i]; symbol; symbol = symbol->Next) {
      TIndexSlot* slot = FindEarlierSlot(symbol->FullHash, symbol->Name, symbol->NameLength);
      if (slot->Symbol) continue;
      *slot = {symbol->FullHash, symbol};
      ++EarlierFiles.Used;
    }
}


// A finished file's scope is found through the common table from now on;
// its own tables go to the spares.
void RetireScopeTables(TScope& scope) {
  if (!scope.Filtered || !scope.Aux || SpareTableCount == MaxSpareTables) return;
  SpareTables[SpareTableCount++] = {scope.Buckets, scope.Aux};
  scope.Buckets = const_cast<TSymbol**>(EmptyBuckets);
  scope.Aux = nullptr;
  scope.Filter = nullptr;
  scope.FilterMask = 0;
}

// TopScopes only grows between InitScopes and ReleaseScopes, which empty
// the common table.
void UpdateEarlierFiles() {
  TEarlierFiles& files = EarlierFiles;
  for (; files.Merged < TopScopes.size(); ++files.Merged) {
    MergeEarlierFile(*TopScopes[files.Merged]);
    RetireScopeTables(*TopScopes[files.Merged]);
  }
}

TSymbol* FindInEarlierFiles() {
  UpdateEarlierFiles();
  if (!EarlierFiles.Used) return nullptr;
  return FindEarlierSlot(CurrentToken.FullHash, CurrentToken.Start, TokenLength(CurrentToken))->Symbol;
}

}  // namespace

TSymbol* FindInOuterScopes(const TScope& scope) {
  // The parent chain, then the top scopes: the first (the built-in types)
  // on its own, then the finished files through their common table.
  for (const TScope* outer = scope.Parent; outer; outer = outer->Parent)
    if (TSymbol* symbol = FindTokenInBucket(*outer)) return symbol;
  if (TopScopes.empty()) return nullptr;
  if (TSymbol* symbol = FindTokenInBucket(*TopScopes.front())) return symbol;
  return FindInEarlierFiles();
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
  if (scope.Buckets && scope.Aux && scope.Buckets != LocalBuckets) ClearScope(scope);
  scope.SetAside = nullptr;
}

void InitScopes() {
  TopScopes.clear();
  ResetEarlierFiles();
  BuiltinScope = TScope{};
  BuiltinScope.Buckets = BuiltinBuckets;
  BuiltinScope.Aux = BuiltinAux;
  ClearScope(BuiltinScope);
  for (TSymbol*& head : LocalBuckets) head = nullptr;
  for (TBucketAux& aux : LocalAux) aux = TBucketAux{};
  LocalTouchedCount = 0;
}

void ReleaseScopes() {
  FreeScopeSymbols(BuiltinScope);
  TopScopes.clear();
  TopScopes.shrink_to_fit();
  ResetEarlierFiles();
  ResetLocalBuckets();
  ReleaseArena();
}
