// The parser state, the document loop, declarations and statements.
//
// The parser is a single-pass recursive descent driven by CurrentToken. It
// builds no tree: it declares names as it reads them, checks types, and
// records what is wrong as diagnostics of the current document. Every parse
// routine starts at the first token of its construct and returns at the
// first token after it. The routines are the checker's (check/Checker.h),
// one per rule of the grammar, with the rule above each in Statements.cpp
// and Expressions.cpp; the state they share is TParserState below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "documents/Documents.h"
#include "types/Scopes.h"

// The parser's state in a checker: documents are parsed one after another.
struct TParserState {
  TScope* CurrentScope = nullptr;
  TScope* DocumentScope = nullptr;
  TFunction* CurrentFunction = nullptr;
  bool InConstantDeclaration = false;        // a constant global, function or native is being read
  TVariableSymbol* DeclaredVariable = nullptr;  // the variable whose initializer is being read
  bool InGlobalInitializer = false;
  bool InLocalDeclaration = false;
  std::int32_t LoopDepth = 0;
  bool LocalsClosed = false;                 // a statement has closed the locals section
  bool ReturnMissing = false;                // no return statement seen in this function yet
  TParseError* LastReturnMismatch = nullptr; // the type mismatch of the previous return
  bool FunctionsBegun = false;               // a function (not a native) has been declared in the document
  std::uint32_t NestingDepth = 0;            // levels open (TNestingGuard)
  // The function the last "function NAME" named, and where that reference ended.
  TFunction* CodeReference = nullptr;
  const char* CodeReferenceEnd = nullptr;
};

// Nesting is counted as a reader counts it: every `if` and `loop` block,
// every pair of parentheses (grouping or a call's arguments), every pair of
// brackets of an array index and every prefix operator (`not`, `-`, `+`)
// opens one level inside the one around it. Deeper nesting than this is a
// failure of the file ("ENestingTooDeep"), which keeps the call stack
// bounded: the deepest allowed nesting fits a 1 MiB stack with room to spare,
// in an unoptimised build too (ParserStackSize is what a thread that checks
// is given).
inline constexpr std::uint32_t MaxNestingDepth = 1000;
inline constexpr std::size_t ParserStackSize = std::size_t{8} << 20;

// Counts one level of nesting in the parser's state while it lives; every
// recursion of the parser passes through one.
class TNestingGuard {
 public:
  explicit TNestingGuard(TParserState& state) : State_(state) {
    if (++State_.NestingDepth > MaxNestingDepth) FailTooDeep();
  }
  ~TNestingGuard() { --State_.NestingDepth; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;

 private:
  // Takes back the level just counted (no destructor runs for it) and fails.
  [[noreturn]] void FailTooDeep();
  TParserState& State_;
};
