#include "types/Scopes.h"

#include <cstring>
#include <string>

#include "documents/Documents.h"
#include "documents/Failure.h"
#include "types/Arena.h"

const char* const IdentifierKindNames[5] = {"unknown", "undeclared", "type", "variable", "function"};

const char* IdentifierKindName(unsigned kind) { return IdentifierKindNames[kind < 5 ? kind : 0]; }

std::vector<TScope*> TopScopes;
TScope BuiltinScope;

namespace {

TSymbol* BuiltinBuckets[BucketCount];
TSymbol* LocalBuckets[BucketCount];
TSymbol* const EmptyBuckets[BucketCount] = {};

inline bool NameEquals(const TSymbol& symbol, const char* start, std::uint32_t length) {
  return symbol.NameLength == length && std::memcmp(symbol.Name, start, length) == 0;
}

inline TSymbol* FindInBucket(const TScope& scope, std::uint8_t hash) {
  const char* start = CurrentToken.Start;
  std::uint32_t length = TokenLength(CurrentToken);
  for (TSymbol* symbol = scope.Buckets[hash]; symbol; symbol = symbol->Next)
    if (NameEquals(*symbol, start, length)) return symbol;
  return nullptr;
}

void AppendToBucket(TSymbol** bucket, TSymbol* symbol) {
  symbol->Next = nullptr;
  while (*bucket) bucket = &(*bucket)->Next;
  *bucket = symbol;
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
  scope.SetAside = nullptr;
}

TScope* NewDocumentScope() {
  auto* scope = ArenaNew<TScope>();
  scope->Buckets = static_cast<TSymbol**>(ArenaAllocate(sizeof(TSymbol*) * BucketCount, alignof(TSymbol*)));
  ClearScope(*scope);
  return scope;
}

TScope* NewLocalScope(TScope* parent) {
  auto* scope = ArenaNew<TScope>();
  scope->Buckets = LocalBuckets;
  scope->Parent = parent;
  return scope;
}

void CloseLocalScope(TScope& scope) {
  if (scope.Buckets != LocalBuckets) return;
  // The symbols stay alive (diagnostics and parameter lists refer to them)
  // but are no longer found by name.
  for (TSymbol*& head : LocalBuckets) head = nullptr;
  scope.Buckets = const_cast<TSymbol**>(EmptyBuckets);
}

void ResetLocalBuckets() {
  for (TSymbol*& head : LocalBuckets) head = nullptr;
}

void DeclareSymbol(TScope& scope, TSymbol* symbol) {
  TSymbol** bucket = &scope.Buckets[NameHash(symbol->Name)];
  symbol->NameLength = static_cast<std::uint32_t>(std::strlen(symbol->Name));
  for (TSymbol* other = *bucket; other; other = other->Next)
    if (NameEquals(*other, symbol->Name, symbol->NameLength))
      Fail("EDuplicateDeclaration", std::string(symbol->Name) + " is already declared");
  AppendToBucket(bucket, symbol);
}

void DeclareIdentifier(TScope& scope, TSymbol* symbol) {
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
  if (TSymbol* existing = FindInBucket(scope, CurrentToken.Hash)) {
    ReportAlreadyDeclared(existing);
    SetAsideSymbol(scope, symbol);
    NextToken();
    return;
  }
  symbol->NameLength = TokenLength(CurrentToken);
  symbol->Name = ArenaCopy({CurrentToken.Start, symbol->NameLength});
  AppendToBucket(&scope.Buckets[CurrentToken.Hash], symbol);
  NextToken();
}

TTypeSymbol* NewTypeSymbol(TScope& scope) {
  auto* symbol = ArenaNew<TTypeSymbol>();
  DeclareIdentifier(scope, symbol);
  return symbol;
}

TVariableSymbol* NewVariableSymbol(TScope& scope) {
  auto* symbol = ArenaNew<TVariableSymbol>();
  DeclareIdentifier(scope, symbol);
  return symbol;
}

TFunction* NewFunctionSymbol(TScope& scope) {
  auto* symbol = ArenaNew<TFunction>();
  // The local scope's parent is the scope the function is declared in.
  symbol->Locals = NewLocalScope(&scope);
  DeclareIdentifier(scope, symbol);
  return symbol;
}

TSymbol* FindSymbol(const TScope& scope, bool searchOuter) {
  if (TSymbol* symbol = FindInBucket(scope, CurrentToken.Hash)) return symbol;
  return searchOuter ? FindInOuterScopes(scope) : nullptr;
}

TSymbol* FindInOuterScopes(const TScope& scope) {
  if (scope.Parent) return FindSymbol(*scope.Parent, true);
  for (TScope* top : TopScopes)
    if (TSymbol* symbol = FindInBucket(*top, CurrentToken.Hash)) return symbol;
  return nullptr;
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

TTypeSymbol* RootType(TTypeSymbol* type) {
  if (!type) return nullptr;
  while (type->ParentType) type = type->ParentType;
  return type;
}

bool SetParentType(TTypeSymbol& type, TTypeSymbol* parent) {
  for (TTypeSymbol* ancestor = parent; ancestor; ancestor = ancestor->ParentType)
    if (ancestor == &type) return false;
  type.ParentType = parent;
  return true;
}

void FreeScopeSymbols(TScope& scope) {
  if (scope.Buckets && scope.Buckets != EmptyBuckets) ClearScope(scope);
  scope.SetAside = nullptr;
}

void InitScopes() {
  TopScopes.clear();
  BuiltinScope = TScope{};
  BuiltinScope.Buckets = BuiltinBuckets;
  ResetLocalBuckets();
}

void ReleaseScopes() {
  FreeScopeSymbols(BuiltinScope);
  TopScopes.clear();
  TopScopes.shrink_to_fit();
  ResetLocalBuckets();
  ReleaseArena();
}
