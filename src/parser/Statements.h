// The parser state, the document loop, declarations and statements.
//
// The parser is a single-pass recursive descent driven by CurrentToken. It
// builds no tree: it declares names as it reads them, checks types, and
// records what is wrong as diagnostics of the current document. Every parse
// routine starts at the first token of its construct and returns at the
// first token after it.
#pragma once

#include <cstdint>

#include "documents/Documents.h"
#include "types/Scopes.h"

// Parser state: one set for the whole program; documents are parsed one
// after another.
extern TScope* CurrentScope;
extern TScope* DocumentScope;
extern TFunction* CurrentFunction;
extern bool InConstantDeclaration;      // a constant global, function or native is being read
extern TVariableSymbol* DeclaredVariable;  // the variable whose initializer is being read
extern bool InGlobalInitializer;
extern bool InLocalDeclaration;
extern std::int32_t LoopDepth;
extern bool LocalsClosed;               // a statement has closed the locals section
extern bool ReturnMissing;              // no return statement seen in this function yet
extern TParseError* LastReturnMismatch; // the type mismatch of the previous return
extern bool FunctionsBegun;             // a function (not a native) has been declared in the document

// Nesting is counted as a reader counts it: every `if` and `loop` block,
// every pair of parentheses (grouping or a call's arguments), every pair of
// brackets of an array index and every prefix operator (`not`, `-`, `+`)
// opens one level inside the one around it. Deeper nesting than this is a
// failure of the file ("ENestingTooDeep"), which keeps the call stack
// bounded: the deepest allowed nesting fits a 1 MiB stack with room to spare,
// in an unoptimised build too.
inline constexpr std::uint32_t MaxNestingDepth = 1000;

// Counts one level of nesting while it lives; every recursion of the parser
// passes through one.
class TNestingGuard {
 public:
  TNestingGuard() {
    if (++Depth > MaxNestingDepth) FailTooDeep();
  }
  ~TNestingGuard() { --Depth; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;

  static std::uint32_t Depth;

 private:
  // Takes back the level just counted (no destructor runs for it) and fails.
  [[noreturn]] static void FailTooDeep();
};

// Parses one whole document opened for scanning; returns at ttEnd.
void ParseDocument(TScope& scope);

// Puts the parser state back to its values outside any document.
void ResetParserState();

// Ends a declaration or statement: a line break (or the end of the text),
// then any empty lines.
void ExpectEndOfStatement();

void ParseGlobalsBlock();
void ParseGlobalVariable();
void ParseTypeDeclaration();
void ParseFunctionDeclaration();
void ParseFunctionHeader(TFunctionHeader& header);
void ParseLocalDeclaration(TTypeSymbol* given);

void ParseStatement();
void ParseIdentifierStatement();
void ParseSetStatement(TVariableSymbol* given);
void ParseCallStatement(TFunction* given);
void ParseReturnStatement();
void ParseIfStatement();
void ParseLoopStatement();
void ParseExitwhenStatement();
