// What the checker resolved while it checked a run: every declaration of
// every file in the run, with its facts as fields (never as text to search:
// the lines shown are made from the facts, DescribeDeclaration), and every
// name that resolved to a declaration (in the target, the document the
// editor asks about, and in the natives files checked before it, for
// references). Recorded by a recorder that observes the checker
// (TCheckObserver) while it is set on it: the natives run (NativesRun.h)
// sets one on its checker for each check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/Check.h"

struct TSymbol;
class TChecker;

enum class TDeclarationRole : std::uint8_t { Type, Global, Parameter, Local, Function, Native };

inline constexpr std::uint32_t NoFile = UINT32_MAX;  // a built-in type
inline constexpr std::int32_t NoDeclaration = -1;

// A declaration and its facts, as the checker knew them once its file was
// read. The places of other declarations (its type, its parameters, its
// function) are indices into the same index's declarations.
struct TDeclaration {
  // The name: its bytes in the run file's text (which the index's holder
  // keeps alive with it), or a built-in type's name.
  std::string_view Name;
  std::uint32_t File = NoFile;   // index of the run input it is declared in
  std::uint32_t Start = 0;       // the name's bytes in that input
  std::uint32_t Length = 0;
  TDeclarationRole Role = TDeclarationRole::Type;
  bool Constant = false;         // a constant global, or a constant native or function
  bool Array = false;            // an array variable
  std::uint8_t Builtin = 0;      // a built-in type's TBuiltinType (types/Scopes.h); 0 for every other
  std::int32_t Type = NoDeclaration;     // a variable's type
  std::int32_t Returns = NoDeclaration;  // a function's return type (the built-in `nothing` for none)
  std::int32_t Extends = NoDeclaration;  // a type's parent
  std::int32_t Container = NoDeclaration;  // a parameter's or local's function
  // A function's parameters: TSymbolIndex::Parameters[FirstParameter] on.
  std::uint32_t FirstParameter = 0;
  std::uint32_t ParameterCount = 0;
};

struct TUse {
  std::uint32_t File = 0;        // index of the run input it is in
  std::uint32_t Start = 0;
  std::uint32_t Length = 0;
  std::uint32_t Declaration = 0;
};

struct TSymbolIndex {
  std::vector<TDeclaration> Declarations;
  std::vector<std::uint32_t> Parameters;  // the functions' parameters (declaration indices), each function's in order
  std::vector<TUse> Uses;        // ordered by file, then by Start

  // The declaration named at `offset` of the target file: by a use, or by a
  // declaration's own name; -1 when none.
  std::int64_t DeclarationAt(std::size_t offset, std::uint32_t target) const;
  // The use at `offset` of a file (its name's bytes, or just behind them),
  // or null.
  const TUse* UseAt(std::size_t offset, std::uint32_t file) const;
  // The uses of one file, in order.
  std::pair<const TUse*, const TUse*> UsesOf(std::uint32_t file) const;

  // A declaration by an index the facts hold, or null for none.
  const TDeclaration* At(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < Declarations.size() ? &Declarations[static_cast<std::size_t>(index)]
                                                                               : nullptr;
  }
  // Whether a function returns nothing (false when its return type is not known).
  bool ReturnsNothing(const TDeclaration& function) const;
};

// The declaration as a line of source, made from its facts ("constant
// integer array counts", "function F takes unit u returns nothing", "type
// unit extends widget extends handle"): what hover, completion and the
// outline show. `parameters`, when given, receives the byte ranges of a
// function's parameters in that line.
std::string DescribeDeclaration(const TSymbolIndex& index, const TDeclaration& declaration,
                                std::vector<std::pair<std::size_t, std::size_t>>* parameters = nullptr);

// Declarations by symbol: open addressing over the symbols' addresses,
// cheaper than a node-based map for the one lookup every resolved name costs.
class TSymbolMap {
 public:
  TSymbolMap() { Clear(); }
  // The declaration index of a symbol, or -1.
  std::int64_t Find(const TSymbol* symbol) const;
  void Set(const TSymbol* symbol, std::uint32_t index);
  void Clear();
  // Becomes a copy of `from` with room for `room` symbols, in the storage
  // it has where that is enough.
  void Assign(const TSymbolMap& from, std::size_t room);

 private:
  std::size_t SlotOf(const TSymbol* symbol) const;
  std::vector<std::pair<const TSymbol*, std::uint32_t>> Slots_;
  std::size_t Count_ = 0;
};

// What a recorder holds between two files: the index so far and the
// declarations by symbol, enough for another recorder to go on from there.
struct TRecordedState {
  TSymbolIndex Index;
  TSymbolMap Known;
};

// Observes the checker while it lives.
class TSymbolRecorder : public TCheckObserver {
 public:
  // `texts` are the run's inputs in order.
  TSymbolRecorder(TChecker& checker, std::vector<const char*> texts);
  ~TSymbolRecorder() override;
  TSymbolRecorder(const TSymbolRecorder&) = delete;
  TSymbolRecorder& operator=(const TSymbolRecorder&) = delete;

  // Completes what was declared in the file just checked (while its symbols
  // are alive: right after its check, before the next file's).
  void FinishFile();
  // The same for a file whose check failed: the checker has forgotten its
  // symbols (their memory may be gone), so its declarations keep what was
  // recorded when they were met, without the descriptions still to come.
  void FinishFailedFile();
  // Takes the storage of what the last check of the same document recorded
  // (its lists and its map of symbols, emptied) with room for an eighth
  // more, so that a large map's lists are neither grown (and moved) step by
  // step nor taken anew from the system on every check. Before Resume.
  void Reuse(TSymbolIndex&& last, TSymbolMap&& known);
  // What was recorded so far (a copy), between two files.
  TRecordedState State() const;
  // Goes on from a state another recorder had after the first files of
  // `texts`, whose symbols are still alive (checked before a mark of the
  // check state that was rewound to since): before the first file is checked.
  void Resume(const TRecordedState& state);
  TSymbolIndex Take();
  // The map of symbols, for Reuse by the next recorder (after Take).
  TSymbolMap TakeMap() { return std::move(Known_); }

 private:
  void Declared(const TChecker& checker, TSymbol& symbol) override;
  void Resolved(const TChecker& checker, TSymbol& symbol) override;
  std::uint32_t FileOfCurrentToken(const TChecker& checker);
  void FinishPendingVariables();
  // The declaration index of a type, a built-in one added when first met;
  // -1 for none.
  std::int32_t TypeIndex(const TSymbol* type);
  std::int32_t AddBuiltinType(const TSymbol& type);

  TChecker& Checker_;
  TCheckObserver* Previous_;
  std::vector<const char*> Texts_;
  TSymbolIndex Index_;
  TSymbolMap Known_;
  std::vector<std::pair<TSymbol*, std::uint32_t>> PendingVariables_;
  std::vector<std::pair<TSymbol*, std::uint32_t>> PendingOthers_;
  const void* LastDocument_ = nullptr;
  std::uint32_t LastFile_ = NoFile;
  std::size_t Reserved_ = 0;  // declarations Reuse made room for
};
