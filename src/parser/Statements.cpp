#include "parser/Statements.h"

#include "check/Checker.h"

#include <string>

#include "documents/Failure.h"
#include "documents/Rules.h"
#include "parser/Expressions.h"
#include "parser/ParseHelpers.h"
#include "parser/Warnings.h"
#include "scanner/Scanner.h"
#include "types/Arena.h"
#include "types/TypesUtils.h"

using namespace parse;

void TNestingGuard::FailTooDeep() {
  --State_.NestingDepth;
  Fail("ENestingTooDeep", txNestingTooDeep, {{"levels", std::to_string(MaxNestingDepth)}});
}

namespace {

// A statement beginning with one of these closes the locals section.
constexpr std::uint64_t LocalsClosingTokens = Bit(ttIdentifier) | Bit(ttReturns) | Bit(ttSet) | Bit(ttCall) |
                                              Bit(ttReturn) | Bit(ttIf) | Bit(ttLoop) | Bit(ttExitWhen) |
                                              Bit(ttDebug);
// Tokens that end a function body whatever encloses them.
constexpr std::uint64_t BodyEndTokens = Bit(ttEnd) | Bit(ttGlobals) | Bit(ttFunction) | Bit(ttEndFunction) |
                                        Bit(ttNative);
constexpr std::uint64_t IfBranchEndTokens = BodyEndTokens | Bit(ttEndIf) | Bit(ttElse) | Bit(ttElseIf);
constexpr std::uint64_t LoopBodyEndTokens = BodyEndTokens | Bit(ttEndLoop);

}  // namespace

// statements until one of the end tokens; answers whether there was any
// (line breaks aside), while the warnings about blocks are on (else true). A
// statement after a return in the same block is reported when unreachable
// code is.
bool TChecker::ParseStatements(std::uint64_t endTokens) {
  if (!Warn.Statements) {
    // Only the warnings about blocks and paths need to know what the block held.
    while (!InSet(endTokens, CurrentToken.Kind)) ParseStatement();
    return true;
  }
  const TWarnings::TBlock block = endTokens == IfBranchEndTokens     ? TWarnings::TBlock::Branch
                                  : endTokens == LoopBodyEndTokens ? TWarnings::TBlock::Loop
                                                                   : TWarnings::TBlock::Body;
  if (Warn.Flow) Warn.BlockBegins(block);
  bool any = false, returned = false, reported = false;
  while (!InSet(endTokens, CurrentToken.Kind)) {
    if (!Is(ttNewLine)) {
      if (returned && !reported) {
        Warn.Unreachable(CurrentToken);
        reported = true;  // once per block
      }
      returned = returned || Is(ttReturn);
      any = true;
    }
    if (Warn.Flow) {
      // Each statement's values are followed from its start; a call
      // statement drops its call's value.
      const bool call = Is(ttCall);
      const char* keywordEnd = CurrentToken.End;
      Warn.BeginStatement(call);
      ParseStatement();
      if (call) Warn.CallStatement(keywordEnd);
    } else {
      ParseStatement();
    }
  }
  if (Warn.Flow) Warn.BlockEnds(block, CurrentToken);
  return any;
}

// The game reads a script's declarations before its functions: in the game
// profile a globals block, native or type after the first function is an
// error, reported at its keyword.
void TChecker::CheckDeclarationOrder(const TToken& keyword) {
  if (!GameProfile || !FunctionsBegun) return;
  TParseError* error = NewErrorAtToken(ekLateDeclaration, keyword);
  error->Param1 = keyword.Kind;
  AddError(error);
}

void TChecker::ResetParserState() {
  CurrentScope = DocumentScope = nullptr;
  CurrentFunction = nullptr;
  InConstantDeclaration = false;
  DeclaredVariable = nullptr;
  InGlobalInitializer = InLocalDeclaration = false;
  LoopDepth = 0;
  LocalsClosed = false;
  ReturnMissing = false;
  LastReturnMismatch = nullptr;
  FunctionsBegun = false;
  WatchWithdrawable(nullptr);
  NestingDepth = 0;
  CodeReference = nullptr;
  CodeReferenceEnd = nullptr;
  ResetLocalBuckets();
  if (Suggest) Suggest->Ready = false;
}

// document := { newline | globals-block | type-declaration | function-declaration }
void TChecker::ParseDocument(TScope& scope) {
  ResetParserState();
  Warn.BeginDocument();
  DocumentScope = &scope;
  scope.Parent = nullptr;
  CurrentScope = &scope;
  for (;;) {
    switch (CurrentToken.Kind) {
      case ttNewLine:
        NextToken();
        break;
      case ttGlobals:
        CheckDeclarationOrder(CurrentToken);
        ParseGlobalsBlock();
        break;
      case ttFunction:
      case ttConstant:
      case ttNative:
        ParseFunctionDeclaration();
        break;
      case ttType:
        CheckDeclarationOrder(CurrentToken);
        ParseTypeDeclaration();
        break;
      case ttEnd:
        Warn.FinishDocument();
        DocumentScope = CurrentScope = nullptr;
        WatchWithdrawable(nullptr);
        return;
      default:
        ReportUnexpected(true);
    }
  }
}

void TChecker::ExpectEndOfStatement() {
  if (Is(ttEnd)) return;
  if (Is(ttNewLine))
    NextToken();
  else
    ReportExpected(ttNewLine, false);
  while (Is(ttNewLine)) NextToken();
}

// globals-block := 'globals' newline { global-variable | newline } 'endglobals'
void TChecker::ParseGlobalsBlock() {
  Expect(ttGlobals);
  ExpectEndOfStatement();
  for (;;) {
    switch (CurrentToken.Kind) {
      case ttIdentifier:
      case ttConstant:
        ParseGlobalVariable();
        break;
      case ttNewLine:
        NextToken();
        break;
      case ttEndGlobals:
        NextToken();
        return;
      case ttEnd:
        ReportExpected(ttEndGlobals, false);
        return;
      default:
        ReportUnexpected(true);
    }
  }
}

// global-variable := ['constant'] type-name ['array'] name ['=' expression]
void TChecker::ParseGlobalVariable() {
  InConstantDeclaration = Accept(ttConstant);
  TTypeSymbol* type = FindType(*CurrentScope, true);
  bool isArray = Accept(ttArray);
  const TToken name = CurrentToken;
  if (isArray && RootType(type) == TypeCode) ReportAt(ekCodeArray, name);
  TVariableSymbol* variable = NewVariableSymbol(*CurrentScope);
  variable->VarType = type;
  if (isArray) variable->Add(vfArray);
  if (InConstantDeclaration) variable->Add(vfConstant);
  if (Accept(ttAssign)) {
    if (isArray) ReportAt(ekArrayInitialized, name, variable);
    DeclaredVariable = variable;
    InGlobalInitializer = true;
    if (Warn.Flow) [[unlikely]] Warn.GlobalValueBegins();
    TSourceSpan value = ParseExpressionOfType(type);
    InGlobalInitializer = false;
    DeclaredVariable = nullptr;
    Warn.GlobalDeclared(*variable, &value);
  } else if (InConstantDeclaration) {
    TParseError* error = NewErrorAtToken(ekConstantNeedsInit, name);
    error->Text = TokenText(name);
    AddError(error);
  }
  InConstantDeclaration = false;
  ExpectEndOfStatement();
}

// type-declaration := 'type' name 'extends' type-name
void TChecker::ParseTypeDeclaration() {
  Expect(ttType);
  TTypeSymbol* type = NewTypeSymbol(*CurrentScope);
  Expect(ttExtends);
  // The new name is already declared, so "type t extends t" finds t itself;
  // a type never becomes its own ancestor: the name is reported instead.
  bool isName = Is(ttIdentifier);
  TTypeSymbol* parent = FindType(*CurrentScope, false);
  if (parent && !SetParentType(*type, parent)) ReportUnexpectedIdentifier(parent, false);
  if (isName) NextToken();
  ExpectEndOfStatement();
}

// function-declaration := ['constant'] ('native' name header | 'function' name header newline statements 'endfunction')
void TChecker::ParseFunctionDeclaration() {
  InConstantDeclaration = Accept(ttConstant);
  const TToken keyword = CurrentToken;
  bool isNative = Accept(ttNative);
  if (isNative)
    CheckDeclarationOrder(keyword);
  else
    Expect(ttFunction);
  TFunction* function = NewFunctionSymbol(*CurrentScope);
  function->IsNative = isNative;
  function->IsConstant = InConstantDeclaration;
  Warn.FunctionDeclared(*function);

  // The function's locals go to the local arena; when the function leaves no
  // diagnostic behind (nothing can then refer to them), the arena is rewound.
  const TArena::TMark localsMark = LocalArena.Mark();
  const std::uint64_t errorsBefore = RecordedErrorCount;

  CurrentFunction = function;
  TScope* outer = CurrentScope;
  CurrentScope = function->Locals;
  LoopDepth = 0;
  LastReturnMismatch = nullptr;
  WatchWithdrawable(nullptr);
  LocalsClosed = false;
  ReturnMissing = true;

  ParseFunctionHeader(function->Header);
  if (!isNative) {
    FunctionsBegun = true;
    ParseStatements(BodyEndTokens);
    TTypeSymbol* returnType = function->Header.ReturnType;
    if (ReturnMissing && returnType && returnType != TypeNothing) ReportExpected(ttReturn, false);
    Expect(ttEndFunction);
  }

  InConstantDeclaration = false;
  Warn.FunctionFinished(*function);
  CloseLocalScope(*function->Locals);
  if (RecordedErrorCount == errorsBefore) LocalArena.RewindTo(localsMark);
  CurrentScope = outer;
  CurrentFunction = nullptr;
  LoopDepth = 0;
  ExpectEndOfStatement();
}

// header := 'takes' ('nothing' | type-name name {',' type-name name}) 'returns' ('nothing' | type-name)
void TChecker::ParseFunctionHeader(TFunctionHeader& header) {
  Expect(ttTakes);
  if (!Accept(ttNothing)) {
    do {
      std::uint32_t slot = header.Params.Count;
      header.Params.Append(SymbolArena);
      TTypeSymbol* type = FindType(*CurrentScope, true);
      const TToken name = CurrentToken;
      TVariableSymbol* parameter = NewVariableSymbol(*CurrentScope);
      header.Params.Items[slot] = parameter;
      parameter->VarType = type;
      parameter->Initialized = true;
      parameter->Flags = 0;
      parameter->Add(vfParameter);
      Warn.VariableDeclared(*parameter, name);
    } while (Accept(ttComma));
  }
  Expect(ttReturns);
  if (Accept(ttNothing))
    header.ReturnType = TypeNothing;
  else
    header.ReturnType = FindType(*CurrentScope, true);
}

// local-declaration := ['constant'] 'local' type-name ['array'] name ['=' expression]
void TChecker::ParseLocalDeclaration(TTypeSymbol* given) {
  if (Is(ttConstant)) {
    AddError(NewError(ekConstantLocal));
    NextToken();
  }
  if (LocalsClosed) AddError(NewError(ekLateLocal));
  Expect(ttLocal);
  TTypeSymbol* type;
  if (given) {
    type = given;
    NextToken();
  } else {
    type = FindType(*CurrentScope, true);
  }
  bool isArray = Accept(ttArray);
  const TToken name = CurrentToken;
  if (isArray && RootType(type) == TypeCode) ReportAt(ekCodeArray, name);
  TVariableSymbol* variable = NewLocalVariableSymbol(*CurrentScope);
  variable->VarType = type;
  variable->Flags = 0;
  variable->Add(vfLocal);
  Warn.VariableDeclared(*variable, name);
  if (isArray) {
    variable->Add(vfArray);
    variable->Initialized = true;
  }
  if (Accept(ttAssign)) {
    if (isArray) ReportAt(ekArrayInitialized, name, variable);
    // A use inside its own initializer is reported as such, not as a use
    // before initialization.
    variable->Initialized = true;
    InLocalDeclaration = true;
    DeclaredVariable = variable;
    TSourceSpan value = ParseExpressionOfType(type);
    if (Warn.Flow) [[unlikely]] Warn.Assigned(variable, isArray, value);
    DeclaredVariable = nullptr;
    InLocalDeclaration = false;
  }
  ExpectEndOfStatement();
}

// The statements that may follow 'debug': set, call, if, loop. Answers
// whether the current token began one (and it was parsed).
bool TChecker::ParseDebuggableStatement() {
  switch (CurrentToken.Kind) {
    case ttSet:
      ParseSetStatement(nullptr);
      return true;
    case ttCall:
      ParseCallStatement(nullptr);
      return true;
    case ttIf:
      ParseIfStatement();
      return true;
    case ttLoop:
      ParseLoopStatement();
      return true;
    default:
      return false;
  }
}

// 'debug' ('set' | 'call' | 'if' | 'loop')
void TChecker::ParseDebugPrefix() {
  const TToken debug = CurrentToken;
  NextToken();
  if (ParseDebuggableStatement()) return;
  // The token after 'debug' stays current and is parsed as the next statement.
  TParseError* error = NewErrorAtToken(ekUnexpected, debug);
  error->Param1 = ttDebug;
  AddError(error);
}

// statement := newline | local-declaration | set | call | return | if | loop | exitwhen | 'debug' statement
void TChecker::ParseStatement() {
  if (InSet(LocalsClosingTokens, CurrentToken.Kind)) LocalsClosed = true;
  if (ParseDebuggableStatement()) return;
  switch (CurrentToken.Kind) {
    case ttNewLine:
      NextToken();
      return;
    case ttIdentifier:
      return ParseIdentifierStatement();
    case ttReturn:
    case ttReturns:
      return ParseReturnStatement();
    case ttLocal:
    case ttConstant:
      return ParseLocalDeclaration(nullptr);
    case ttExitWhen:
      return ParseExitwhenStatement();
    case ttDebug:
      return ParseDebugPrefix();
    default:
      ReportUnexpected(true);
  }
}

// A statement that begins with a name has lost its keyword; the name's kind
// tells which statement was meant.
void TChecker::ParseIdentifierStatement() {
  TSymbol* symbol = FindSymbol(*CurrentScope, true);
  if (!symbol) {
    ReportUnexpected(true);
    return;
  }
  switch (symbol->Kind) {
    case ikType:
      return ParseLocalDeclaration(static_cast<TTypeSymbol*>(symbol));
    case ikVariable:
      return ParseSetStatement(static_cast<TVariableSymbol*>(symbol));
    case ikFunction:
      return ParseCallStatement(static_cast<TFunction*>(symbol));
    default:
      ReportUnexpectedIdentifier(symbol, true);
  }
}

// set := 'set' name ['[' expression ']'] '=' expression
void TChecker::ParseSetStatement(TVariableSymbol* given) {
  Expect(ttSet);
  const TToken name = CurrentToken;
  TVariableSymbol* variable = given;
  if (given)
    NextToken();
  else
    variable = FindVariable(*CurrentScope, true);
  if (variable && InConstantDeclaration && !variable->Has(vfLocal) && !variable->Has(vfParameter))
    ReportAt(ekAssignInConstantFunction, name, variable);
  const bool indexed = Is(ttOpenBracket);
  if (Accept(ttOpenBracket)) {
    // The target's index is a bracket pair like any other: one level.
    TNestingGuard guard(*this);
    if (variable && !variable->Has(vfArray)) ReportAt(ekNotAnArray, name, variable);
    TSourceSpan index = ParseExpressionOfType(TypeInteger);
    if (Warn.Literals) Warn.ArrayIndex(index);
    Expect(ttCloseBracket);
  } else if (variable && variable->Has(vfArray)) {
    ReportAt(ekIsAnArray, name, variable);
  }
  Expect(ttAssign);
  if (variable) {
    TSourceSpan value = ParseExpressionOfType(variable->VarType);
    if (Warn.Flow) [[unlikely]] Warn.Assigned(variable, indexed, value);
    // Assigned only once the value has been read.
    variable->Initialized = true;
  } else {
    TSourceSpan span = CurrentSpan();
    ParseExpressionAt(span);
  }
  ExpectEndOfStatement();
}

// call := 'call' name '(' [expression {',' expression}] ')'
void TChecker::ParseCallStatement(TFunction* given) {
  Expect(ttCall);
  TFunction* function = given ? given : FindFunction(*CurrentScope, false);
  TSourceSpan span = CurrentSpan();
  ParseFunctionCall(span, function);
  ExpectEndOfStatement();
}

// return := 'return' [expression]
void TChecker::ParseReturnStatement() {
  const TToken keyword = CurrentToken;
  // Only the last return of a function may keep a type mismatch. A fault that
  // the mismatch's latch hid on its token takes its place. (The game profile
  // checks every return on its own, from patch 1.24 on.)
  if (LastReturnMismatch) {
    WithdrawError(LastReturnMismatch);
    LastReturnMismatch = nullptr;
  }
  WatchWithdrawable(nullptr);
  ReturnMissing = false;
  ExpectToken(ttReturn, true, true);
  TTypeSymbol* returnType = CurrentFunction ? CurrentFunction->Header.ReturnType : nullptr;
  TSourceSpan span = CurrentSpan();
  const bool valued = !Is(ttNewLine) && !Is(ttEnd);
  if (!valued) {
    // No value. The end of the text stands for the line break that would end
    // the statement: what is reported here belongs to that break, so the
    // latch does not hold the end of the text against what follows.
    if (returnType != TypeNothing) ReportAt(ekReturnMismatch, keyword, CurrentFunction);
    if (Is(ttEnd)) CurrentToken.ErrorLatch = false;
  } else if (returnType == TypeNothing) {
    ReportAt(ekReturnMismatch, keyword, CurrentFunction);
    ParseExpressionAt(span);
  } else if (ChecksEveryReturn()) {
    // Every value must convert, except inside a loop, where patches 1.24 to
    // 1.28 let any value through (maps relied on it to convert types).
    TTypeSymbol* type = ParseExpressionAt(span);
    if (!CanConvert(type, returnType)) ReportTypeMismatch(LoopDepth > 0 ? ekReturnInLoop : ekTypeMismatch, span, type, returnType);
  } else {
    TTypeSymbol* type = ParseExpressionAt(span);
    // Returned values are accepted more leniently: any type of the same root.
    if (!CanConvert(type, returnType) && RootType(type) != RootType(returnType)) {
      if (TParseError* error = ReportTypeMismatch(ekTypeMismatch, span, type, returnType)) {
        // Inside a loop the game lets any value through.
        error->StrictOnly = LoopDepth > 0;
        LastReturnMismatch = error;
        WatchWithdrawable(error);
      }
    }
  }
  if (Warn.Flow) [[unlikely]] Warn.Returned(keyword, valued ? &span : nullptr);
  ExpectEndOfStatement();
}

// if := 'if' expression 'then' newline statements {'elseif' expression 'then' newline statements}
//       ['else' newline statements] 'endif'
void TChecker::ParseIfStatement() {
  TNestingGuard guard(*this);
  TToken keyword = CurrentToken;
  Expect(ttIf);
  ParseExpressionOfType(TypeBoolean);
  Expect(ttThen);
  ExpectEndOfStatement();
  if (!ParseStatements(IfBranchEndTokens)) Warn.EmptyBlock(keyword);
  bool elseSeen = false;
  while (Is(ttElseIf) || Is(ttElse)) {
    if (elseSeen) ReportUnexpected(false);
    keyword = CurrentToken;
    if (Is(ttElseIf)) {
      NextToken();
      ParseExpressionOfType(TypeBoolean);
        Expect(ttThen);
    } else {
      elseSeen = true;
      NextToken();
      }
    ExpectEndOfStatement();
    if (!ParseStatements(IfBranchEndTokens)) Warn.EmptyBlock(keyword);
  }
  Expect(ttEndIf);
  ExpectEndOfStatement();
}

// loop := 'loop' newline statements 'endloop'
void TChecker::ParseLoopStatement() {
  TNestingGuard guard(*this);
  const TToken keyword = CurrentToken;
  Expect(ttLoop);
  ExpectEndOfStatement();
  ++LoopDepth;
  if (!ParseStatements(LoopBodyEndTokens)) Warn.EmptyBlock(keyword);
  --LoopDepth;
  Expect(ttEndLoop);
  ExpectEndOfStatement();
}

// exitwhen := 'exitwhen' expression
void TChecker::ParseExitwhenStatement() {
  if (LoopDepth <= 0) AddError(NewError(ekExitwhenOutsideLoop));
  Expect(ttExitWhen);
  TSourceSpan condition = ParseExpressionOfType(TypeBoolean);
  if (Warn.Flow) [[unlikely]] Warn.Exitwhen(condition);
  ExpectEndOfStatement();
}
