// Scopes and symbols. A scope is a table of 256 buckets indexed by the 8-bit
// byte sum of a name, which keeps the scope's symbols in declaration order.
// Lookups do not walk the buckets: every name has one entry in the run's name
// table (scanner/Names.h), which the scanner found while reading the
// identifier, and the entry knows the symbols of that name in the scopes
// still open (a short list, newest first: the open function's local, the
// open file's global, the built-in type) and in the finished files (the
// first one's). A lookup is therefore a pointer chase from the token.
//
// Symbols, scopes and parameter lists live in the checker's arena and are
// released together at the end of the run. The operations on scopes and
// symbols (declaring, finding, marking and rewinding) are the checker's
// (check/Checker.h); the state they work on is TScopeState below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "scanner/Names.h"
#include "types/Arena.h"

struct TDocumentInfo;
struct TName;
struct TScope;
struct TTypeSymbol;

enum TIdentifierKind : std::uint8_t { ikUnknown, ikUndeclared, ikType, ikVariable, ikFunction };

extern const char* const IdentifierKindNames[5];
const char* IdentifierKindName(unsigned kind);

// The binding fields that a lookup walks come first. Kind comes last, so
// that each kind's own small fields fill the tail behind it (where the ABI
// allows that) and a variable's record is 56 bytes.
struct TSymbol {
  TScope* Owner = nullptr;         // the open scope the name is bound in; none once unbound
  TSymbol* Shadowed = nullptr;     // the next older binding of the same name
  char* Name = nullptr;            // none for a symbol that was set aside
  TSymbol* Next = nullptr;         // bucket chain, or the set-aside list
  std::uint32_t NameLength = 0;
  std::uint32_t FullHash = 0;      // the name's 32-bit hash (FullHashOf)
  TIdentifierKind Kind;

  explicit TSymbol(TIdentifierKind kind) : Kind(kind) {}
};

// What a type knows about its place in the `extends` tree, so that root and
// ancestor queries never walk the whole chain: its root, its depth (a root
// is at 0) and a jump pointer to an ancestor, placed so that any ancestor is
// reached in a logarithmic number of steps (skew-binary jumps). These are
// valid while Stamp equals TypeChainStamp.
struct TTypeChain {
  TTypeSymbol* Root;
  TTypeSymbol* Jump;
  std::uint32_t Depth = 0;
  std::uint32_t Stamp = 0;
};

// The built-in types, known by what they are wherever a type is at hand.
enum TBuiltinType : std::uint8_t {
  btNone,  // a type of a script
  btHandle, btString, btInteger, btReal, btBoolean, btCode, btNull, btStringConstant, btIntegerConstant,
  btRealConstant, btBooleanConstant, btCodeConstant, btNothing,
};

struct TTypeSymbol : TSymbol {
  bool HasSubtypes = false;
  TBuiltinType Builtin = btNone;
  TTypeSymbol* ParentType = nullptr;
  TTypeChain Chain{this, this};
  TTypeSymbol() : TSymbol(ikType) {}
};

// "nothing", the return type of a function that returns nothing.
inline bool IsNothing(const TTypeSymbol* type) { return type && type->Builtin == btNothing; }

// vfRead is kept only while a warning about unread or unset variables is on.
enum TVariableFlag : std::uint8_t { vfArray, vfParameter, vfConstant, vfLocal, vfRead };

struct TVariableSymbol : TSymbol {
  std::uint8_t Flags = 0;          // bit n = TVariableFlag n
  bool Initialized = false;
  // Room of the warnings (parser/Warnings.h) in what would be padding: a
  // constant's value, or the entry of the document's records about it.
  std::uint32_t WarnSlot = 0;
  TTypeSymbol* VarType = nullptr;

  TVariableSymbol() : TSymbol(ikVariable) {}
  bool Has(TVariableFlag flag) const { return Flags & (1u << flag); }
  void Add(TVariableFlag flag) { Flags |= static_cast<std::uint8_t>(1u << flag); }
};

// The parameters of a function in declaration order; the array lives in the
// arena and grows by doubling.
struct TParameterList {
  std::uint32_t Count = 0;
  std::uint32_t Capacity = 0;
  TVariableSymbol** Items = nullptr;

  // Appends an empty slot and returns it; a larger array comes from the arena.
  TVariableSymbol*& Append(TArena& arena);
  TVariableSymbol* operator[](std::uint32_t i) const { return Items[i]; }
};

struct TFunctionHeader {
  TParameterList Params;
  TTypeSymbol* ReturnType = nullptr;  // TypeNothing for "returns nothing"
};

// What some warnings know about particular natives and functions, by name
// (given at declaration, only while such a warning is on), and what the
// check learns of a function.
enum TFunctionTrait : std::uint8_t {
  ftWaits = 1,          // waits: TriggerSleepAction, or calls a function that waits
  ftRunsCallbacks = 2,  // its code arguments run as callbacks (ForGroup, TimerStart, ...)
  ftFilter = 4,         // Filter: its function must return a boolean
  ftCondition = 8,      // Condition: its function must not return a value other than a boolean
  ftExecuteFunc = 16,   // ExecuteFunc: its string names a function
  ftInitUnsafe = 32,    // misbehaves in a global initializer
  ftModulo = 64,        // ModuloInteger: its second argument divides
  ftUsedAsCode = 128,   // named by "function NAME" somewhere
};

struct TFunction : TSymbol {
  bool IsNative = false;
  bool IsConstant = false;
  std::uint8_t Traits = 0;  // TFunctionTrait bits
  // Room of the warnings (parser/Warnings.h) in what would be padding: the
  // entry of what they know of the function.
  std::uint32_t WarnSlot = 0;
  TFunctionHeader Header;
  TScope* Locals = nullptr;

  TFunction() : TSymbol(ikFunction) {}
};

inline constexpr int BucketCount = 256;

// What a bucket keeps besides its chain: the tail, for appending.
struct TBucketAux {
  TSymbol* Tail = nullptr;
};

struct TScope {
  TSymbol** Buckets = nullptr;     // BucketCount chain heads
  TSymbol* SetAside = nullptr;
  TScope* Parent = nullptr;
  TDocumentInfo* Document = nullptr;
  TBucketAux* Aux = nullptr;       // BucketCount entries beside the chain heads
  bool HasBindings = false;        // names may be bound in this scope
};

std::uint8_t NameHash(const char* name);

// Bucket tables of a document scope, kept for the next document scopes.
struct TScopeTables {
  TSymbol** Buckets;
  TBucketAux* Aux;
};

inline constexpr int MaxSpareTables = 4;

// The symbol tables of a checker (part of check/Checker.h's state).
struct TScopeState {
  // The scopes searched last: BuiltinScope first, then the scope of every
  // finished file in command-line order. A file's scope goes in once
  // nothing more is declared in it: its names are then unbound from the
  // open scopes' lists, each becomes its name's Earlier unless an earlier
  // file has one, and its own bucket tables are reused.
  std::vector<TScope*> TopScopes;
  TScope BuiltinScope;
  TSymbol* BuiltinBuckets[BucketCount] = {};
  TBucketAux BuiltinAux[BucketCount] = {};
  // The shared table of the open function scope, and which of its buckets
  // are in use, so that closing the scope clears only those.
  TSymbol* LocalBuckets[BucketCount] = {};
  TBucketAux LocalAux[BucketCount] = {};
  std::uint8_t LocalTouched[BucketCount] = {};
  int LocalTouchedCount = 0;
  // Bucket tables of document scopes already finished, kept for the next
  // document scopes: a run of many small files then uses a few tables in
  // turn instead of one per file.
  TScopeTables SpareTables[MaxSpareTables] = {};
  int SpareTableCount = 0;
  // How many scopes of TopScopes (after the first) have had their names
  // moved to the finished files' bindings.
  std::size_t MergedTopScopes = 1;
  // Moves on whenever a type that already has subtypes gets a parent, which
  // changes their roots and depths: their chain records are then made again
  // when next asked for. The parser never does that (a declared type is new
  // when it gets its parent), so there the records are made once.
  std::uint32_t TypeChainStamp = 0;
};

// The symbol tables as they were at a point of the run, to come back to: the
// finished files' scopes and their bindings, the names, the spare bucket
// tables and both arenas. Everything declared after the mark is forgotten by
// a rewind and its memory given back or kept for reuse, so a file checked
// after the mark and then rewound leaves nothing behind, whether its check
// finished or failed. Symbols from before the mark keep what later files
// wrote into them only where no check reads it back (a global's Initialized,
// which only locals are checked against; a type's HasSubtypes, which only
// keeps the type chain records' cache right).
//
// Taking a mark merges the finished files' names first and copies the name
// table (std::bad_alloc when there is no room, which changes nothing). One
// mark may be rewound to any number of times; it is released with
// ReleaseScopesMark. No function scope may be open when a mark is taken.
// What a check may change in a symbol declared before a mark (a global
// set, a variable read, a function found to wait or used as code), put back
// by a rewind so that every check from the mark starts alike.
struct TSymbolState {
  TSymbol* Symbol;
  std::uint8_t Bits;      // a variable's Flags, a function's Traits
  bool Initialized;
};

struct TScopesMark {
  std::vector<TSymbolState> States;
  std::size_t TopScopeCount = 0;
  std::uint32_t TypeChainStamp = 0;
  int SpareTableCount = 0;
  TSymbol** SpareBuckets[MaxSpareTables] = {};
  TBucketAux* SpareAux[MaxSpareTables] = {};
  TArena::TMark Symbols{};
  TArena::TMark Locals{};
  TNameTable::TMark Names;
};
