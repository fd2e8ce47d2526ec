#include "parser/Expressions.h"

#include <array>

#include "check/Checker.h"

#include "documents/Documents.h"
#include "documents/Rules.h"
#include "parser/ParseHelpers.h"
#include "parser/Statements.h"
#include "parser/Warnings.h"
#include "types/TypesUtils.h"

using namespace parse;

namespace {

inline bool IsOrdering(TTokenKind kind) { return kind >= ttLess && kind <= ttGreaterEqual; }
// "=" between operands is a mistake for "==", and read as such.
inline bool IsEquality(TTokenKind kind) { return kind == ttEqual || kind == ttNotEqual || kind == ttAssign; }
inline bool IsRealRoot(const TBuiltinTypes& types, const TTypeSymbol* root) {
  return root == types.TypeReal || root == types.TypeRealConstant;
}
inline bool IsConstantRoot(const TBuiltinTypes& types, const TTypeSymbol* root) {
  return root == types.TypeIntegerConstant || root == types.TypeRealConstant;
}
inline bool IsLogicOperator(TTokenKind kind) { return kind == ttAnd || kind == ttOr; }

// The type of each literal's kind; none for the other kinds.
using TLiteralTypeTable = std::array<TTypeSymbol* TBuiltinTypes::*, TokenKindCount>;
constexpr TLiteralTypeTable MakeLiteralTypes() {
  TLiteralTypeTable table{};
  for (TTokenKind kind : {ttNumber, ttOctalNumber, ttHexNumber, ttRawId}) table[kind] = &TBuiltinTypes::TypeIntegerConstant;
  table[ttFloat] = &TBuiltinTypes::TypeRealConstant;
  table[ttString] = &TBuiltinTypes::TypeStringConstant;
  table[ttTrue] = table[ttFalse] = &TBuiltinTypes::TypeBooleanConstant;
  table[ttNull] = &TBuiltinTypes::TypeNull;
  return table;
}
constexpr TLiteralTypeTable LiteralTypes = MakeLiteralTypes();

}  // namespace

// The outcome of one operand of `and`, `or` or `not`.
TTypeSymbol* TChecker::CheckLogicOperand(TTypeSymbol* type, const TSourceSpan& span) {
  if (!type || IsBooleanRoot(RootType(type))) return type;
  ReportAtSpan(ekLogicType, span, type);
  return nullptr;
}

// Running state of one arithmetic chain.
struct TChecker::TArithmeticState {
  TSourceSpan Operand;
  TTypeSymbol* Running;
  bool Plus;
};

void TChecker::CheckArithmeticOperand(TArithmeticState& s, TTypeSymbol* t) {
  if (!t) return;
  if (!s.Running) {
    s.Running = t;
    return;
  }
  TTypeSymbol* r = RootType(t);
  bool accepted = IsNumericRoot(r) || (s.Plus && (r == TypeStringConstant || r == TypeString));
  if (!accepted) {
    ReportAtSpan(ekArithmeticType, s.Operand, t);
    s.Running = nullptr;
    return;
  }
  TTypeSymbol* a = RootType(s.Running);
  if (!CanCombine(r, a)) ReportMismatch(s.Operand, t, s.Running);
  if (a == r && IsRealRoot(*this, r)) {
    s.Running = t;
  } else if (GameProfile && IsNumericRoot(a) && IsNumericRoot(r) && IsRealRoot(*this, a) != IsRealRoot(*this, r)) {
    // The game computes in reals as soon as one operand is real.
    s.Running = IsConstantRoot(*this, a) && IsConstantRoot(*this, r) ? TypeRealConstant : TypeReal;
  }
}

// Running state of one comparison chain.
struct TChecker::TComparisonState {
  TSourceSpan Operand;
  TTypeSymbol* First;
  bool Ordering;
};

void TChecker::CheckComparisonOperand(TComparisonState& s, TTypeSymbol* t) {
  if (!t) return;
  if (!s.First) {
    s.First = t;
    return;
  }
  if (s.Ordering) CheckNumeric(t, s.Operand);
  if (!CanCombine(RootType(t), RootType(s.First))) ReportComparisonMismatch(s.Operand, t, s.First, !s.Ordering);
}

// Whether the two sides of "==" or "!=" can be compared; the game compares
// null with a value of any type.
bool TChecker::CanCompare(TTypeSymbol* a, TTypeSymbol* b) {
  if (!a || !b) return true;
  TTypeSymbol* ra = RootType(a);
  TTypeSymbol* rb = RootType(b);
  if (GameProfile && (ra == TypeNull || rb == TypeNull)) return true;
  return CanCombine(ra, rb);
}

// A literal or keyword operand.
TTypeSymbol* TChecker::ParseLiteral(TSourceSpan& span, TTypeSymbol* type) {
  span.End = CurrentToken.End;
  NextToken();
  return type;
}

// name [ '[' expression ']' | '(' arguments ')' ]
TTypeSymbol* TChecker::ParseName(TSourceSpan& span) {
  span.End = CurrentToken.End;
  TSymbol* symbol = FindSymbol(*CurrentScope, true);
  if (!symbol) {
    ReportUndeclared((1u << ikVariable) | (1u << ikFunction));
    NextToken();
    ParseArgumentList(span, nullptr);
    return nullptr;
  }
  switch (symbol->Kind) {
    case ikVariable:
      return ParseVariableReference(span, static_cast<TVariableSymbol*>(symbol));
    case ikFunction:
      return ParseFunctionCall(span, static_cast<TFunction*>(symbol));
    default:
      ReportUnexpectedIdentifier(symbol, true);
      ParseArgumentList(span, nullptr);
      return nullptr;
  }
}

// 'function' name
TTypeSymbol* TChecker::ParseFunctionReference(TSourceSpan& span) {
  TSourceSpan reference = CurrentSpan();
  NextToken();
  if (Is(ttIdentifier)) {
    reference.End = CurrentToken.End;
    TFunction* function = FindFunction(*CurrentScope, false);
    if (function && function->Header.Params.Count > 0)
      ReportAtSpan(GameProfile ? ekCodeTakesParams : ekCodeWithParameters, reference, function);
    if (function) Warn.FunctionUsedAsCode(*function);
    reference.End = CurrentToken.End;
    CodeReference = function;
    CodeReferenceEnd = reference.End;
    NextToken();
  } else {
    ReportExpected(ttIdentifier, false);
  }
  span.End = reference.End;
  return TypeCodeConstant;
}

// '(' expression ')'
TTypeSymbol* TChecker::ParseParenthesized(TSourceSpan& span) {
  TNestingGuard guard(*this);
  span.End = CurrentToken.End;
  NextToken();
  TTypeSymbol* type = ParseExpression(span);
  if (Is(ttCloseParen))
    ExtendSpan(span);
  else
    ReportExpected(ttCloseParen, false);
  return type;
}

// ('not' | '+' | '-') primary
TTypeSymbol* TChecker::ParsePrefixed(TSourceSpan& span) {
  TNestingGuard guard(*this);
  bool isNot = Is(ttNot);
  TSourceSpan operand = CurrentSpan();
  NextToken();
  TTypeSymbol* type = ParsePrimary(operand);
  type = isNot ? CheckLogicOperand(type, operand) : CheckNumeric(type, operand);
  span.End = operand.End;
  return type;
}

// { ('+' | '-' | '*' | '/') primary }, after the chain's first operand, which
// has been read onto `operand`; `operand`'s end then moves to the chain's end.
TTypeSymbol* TChecker::ContinueArithmetic(TSourceSpan& operand, TTypeSymbol* first) {
  TArithmeticState s{operand, first, Is(ttAdd)};
  CheckArithmeticOperand(s, first);
  do {
    // Only "+" applies to strings: a string chain met by another operator is dropped.
    if (!s.Plus && RootType(s.Running) == TypeString) s.Running = nullptr;
    const bool divide = Is(ttDivide);
    NextToken();
    s.Operand = CurrentSpan();
    TTypeSymbol* operand = ParsePrimary(s.Operand);
    if (divide && Warn.Literals) Warn.Divisor(s.Operand, s.Running);
    CheckArithmeticOperand(s, operand);
    if (IsArithmeticOperator(CurrentToken.Kind)) s.Plus = Is(ttAdd);
  } while (IsArithmeticOperator(CurrentToken.Kind));
  operand.End = s.Operand.End;
  return s.Running;
}

// The arithmetic level read onto a span taken at the current token.
TTypeSymbol* TChecker::ParseArithmeticAt(TSourceSpan& operand) {
  TTypeSymbol* type = ParsePrimary(operand);
  return IsArithmeticOperator(CurrentToken.Kind) ? ContinueArithmetic(operand, type) : type;
}

// The game's comparisons have two levels, each read from left to right:
//   equality := ordering { ('==' | '!=') ordering }
//   ordering := arithmetic { ('<' | '<=' | '>' | '>=') arithmetic }
// Each comparison is a boolean and the left operand of the next operator of
// its level; ordering takes numbers on both sides.

// { ordering-operator arithmetic }, after the first operand, read onto `operand`.
TTypeSymbol* TChecker::ContinueOrdering(TSourceSpan& operand, TTypeSymbol* left) {
  do {
    CheckNumeric(left, operand);
    NextToken();
    TSourceSpan right = CurrentSpan();
    CheckNumeric(ParseArithmeticAt(right), right);
    operand.End = right.End;
    left = TypeBoolean;
  } while (IsOrdering(CurrentToken.Kind));
  return left;
}

// { equality-operator ordering }, after the first operand, read onto `operand`.
TTypeSymbol* TChecker::ContinueGameComparison(TSourceSpan& operand, TTypeSymbol* first) {
  TTypeSymbol* left = IsOrdering(CurrentToken.Kind) ? ContinueOrdering(operand, first) : first;
  while (IsEquality(CurrentToken.Kind)) {
    if (Is(ttAssign)) AddError(NewError(ekSingleEquals));
    NextToken();
    TSourceSpan right = CurrentSpan();
    TTypeSymbol* type = ParseArithmeticAt(right);
    if (IsOrdering(CurrentToken.Kind)) type = ContinueOrdering(right, type);
    if (!CanCompare(type, left)) ReportMismatch(right, type, left);
    operand.End = right.End;
    left = TypeBoolean;
  }
  return TypeBoolean;
}

// { comparison-operator arithmetic }, after the chain's first operand, which
// has been read onto `operand`; `operand`'s end then moves to the chain's end.
TTypeSymbol* TChecker::ContinueComparison(TSourceSpan& operand, TTypeSymbol* first) {
  if (GameProfile) return ContinueGameComparison(operand, first);
  TComparisonState s{operand, first, IsOrdering(CurrentToken.Kind)};
  CheckComparisonOperand(s, first);
  do {
    // "=" between operands is a mistake for "==", and read as such.
    if (Is(ttAssign)) AddError(NewError(ekSingleEquals));
    NextToken();
    s.Operand = CurrentSpan();
    CheckComparisonOperand(s, ParseArithmeticAt(s.Operand));
    if (IsComparisonOperator(CurrentToken.Kind)) s.Ordering = IsOrdering(CurrentToken.Kind);
  } while (IsComparisonOperator(CurrentToken.Kind));
  operand.End = s.Operand.End;
  return TypeBoolean;
}

// The comparison level read onto a span taken at the current token.
TTypeSymbol* TChecker::ParseComparisonAt(TSourceSpan& operand) {
  TTypeSymbol* type = ParseArithmeticAt(operand);
  return IsComparisonOperator(CurrentToken.Kind) ? ContinueComparison(operand, type) : type;
}

// { ('and' | 'or') comparison }, after the chain's first operand, which has
// been read onto `chain`. The chain keeps its start for every operand.
TTypeSymbol* TChecker::ContinueLogic(TSourceSpan& chain, TTypeSymbol* first) {
  TTypeSymbol* result = CheckLogicOperand(first, chain);
  unsigned operators = 0;  // bit 0: 'and' seen, bit 1: 'or' seen
  do {
    operators |= Is(ttAnd) ? 1u : 2u;
    chain.End = CurrentToken.End;
    NextToken();
    result = CheckLogicOperand(ParseComparison(chain), chain);
  } while (IsLogicOperator(CurrentToken.Kind));
  if (operators == 3 && Warn.AndOrMix) Warn.AndOrMixed(chain);
  return result;
}

// Reads one level on a span of its own, taken at the current token, and
// moves the end of the caller's span over what was read.
template <TTypeSymbol* (TChecker::*ParseLevelAt)(TSourceSpan&)>
inline TTypeSymbol* ParseOnOwnSpan(TChecker& checker, TSourceSpan& span) {
  TSourceSpan own = checker.CurrentSpan();
  TTypeSymbol* type = (checker.*ParseLevelAt)(own);
  span.End = own.End;
  return type;
}

// Each level's first operand span starts where the chain starts, so reading
// the first operand once on the chain's span and then continuing into the
// levels whose operators follow gives the spans, checks and order of reading
// the levels one inside the other.
TTypeSymbol* TChecker::ContinueExpression(TSourceSpan& chain, TTypeSymbol* type) {
  if (IsArithmeticOperator(CurrentToken.Kind)) type = ContinueArithmetic(chain, type);
  if (IsComparisonOperator(CurrentToken.Kind)) type = ContinueComparison(chain, type);
  return IsLogicOperator(CurrentToken.Kind) ? ContinueLogic(chain, type) : type;
}

// expression := comparison { ('and' | 'or') comparison }
TTypeSymbol* TChecker::ParseExpression(TSourceSpan& span) { return ParseOnOwnSpan<&TChecker::ParseExpressionAt>(*this, span); }

TSourceSpan TChecker::ParseExpressionOfType(TTypeSymbol* expected) {
  TSourceSpan span = CurrentSpan();
  TTypeSymbol* type = ParseExpressionAt(span);
  if (!CanConvert(type, expected)) ReportMismatch(span, type, expected);
  return span;
}

// comparison := arithmetic { comparison-operator arithmetic }
TTypeSymbol* TChecker::ParseComparison(TSourceSpan& span) { return ParseOnOwnSpan<&TChecker::ParseComparisonAt>(*this, span); }

// arithmetic := primary { ('+' | '-' | '*' | '/') primary }
TTypeSymbol* TChecker::ParseArithmetic(TSourceSpan& span) { return ParseOnOwnSpan<&TChecker::ParseArithmeticAt>(*this, span); }

// primary := literal | name | 'function' name | '(' expression ')' | ('not' | '+' | '-') primary
TTypeSymbol* TChecker::ParsePrimary(TSourceSpan& span) {
  const TTokenKind kind = CurrentToken.Kind;
  // Names first, the most common operand; then the literals, through the
  // table of their types.
  if (kind == ttIdentifier) return ParseName(span);
  if (TTypeSymbol* TBuiltinTypes::*literal = LiteralTypes[kind]) {
    if (Warn.Literals || LiteralObserver) [[unlikely]]
      NoteLiteral(kind);
    return ParseLiteral(span, this->*literal);
  }
  switch (kind) {
    case ttFunction:
      return ParseFunctionReference(span);
    case ttOpenParen:
      return ParseParenthesized(span);
    case ttNot:
    case ttAdd:
    case ttSubtract:
      return ParsePrefixed(span);
    default:
      ReportExpected(ttExpression, false);
      return nullptr;
  }
}

// What the warnings on literals and the literal observer are told of a
// literal operand, before it is read.
void TChecker::NoteLiteral(TTokenKind kind) {
  const bool integer = kind == ttNumber || kind == ttOctalNumber || kind == ttHexNumber;
  if (integer && Warn.Literals) Warn.IntegerLiteral(CurrentToken);
  if (kind == ttString && Warn.Literals) Warn.StringLiteral(CurrentToken);
  if ((kind == ttRawId || kind == ttString) && LiteralObserver) LiteralObserver->Literal(*this, CurrentToken);
}

// variable [ '[' expression ']' ]
TTypeSymbol* TChecker::ParseVariableReference(TSourceSpan& span, TVariableSymbol* variable) {
  const TToken name = CurrentToken;
  if (variable == DeclaredVariable)
    ReportAt(ekUsedInOwnDeclaration, CurrentToken, variable);
  else if (!variable->Initialized && variable->Has(vfLocal))
    ReportAt(GameProfile ? ekUninitLocal : ekUsedBeforeInit, CurrentToken, variable);
  if (Warn.Reads) Warn.VariableRead(*variable, name);
  span.End = CurrentToken.End;
  NextToken();
  if (Is(ttOpenBracket)) {
    TNestingGuard guard(*this);
    ExtendSpan(span);
    if (!variable->Has(vfArray)) ReportAt(ekNotAnArray, name, variable);
    TSourceSpan index = CurrentSpan();
    TTypeSymbol* type = ParseExpressionAt(index);
    span.End = index.End;
    if (!CanConvert(type, TypeInteger)) ReportMismatch(index, type, TypeInteger);
    if (Warn.Literals) Warn.ArrayIndex(index);
    if (Is(ttCloseBracket))
      ExtendSpan(span);
    else
      ReportExpected(ttCloseBracket, false);
  } else if (variable->Has(vfArray)) {
    ReportAt(ekIsAnArray, name, variable);
  }
  return variable->VarType;
}

// Whether an argument fits its parameter: the game also takes null for a
// boolean or a real (as false and 0.0).
bool TChecker::CanPass(TTypeSymbol* type, TTypeSymbol* parameterType) {
  if (CanConvert(type, parameterType)) return true;
  if (!GameProfile || RootType(type) != TypeNull) return false;
  TTypeSymbol* root = RootType(parameterType);
  return root == TypeBoolean || root == TypeReal;
}

// [ '(' [ expression { ',' expression } ] ')' ]
std::int32_t TChecker::ParseArgumentList(TSourceSpan& span, TFunction* function) {
  if (!Is(ttOpenParen)) return -1;
  TNestingGuard guard(*this);
  ExtendSpan(span);
  std::int32_t count = 0;
  // Whether a warning looks at the arguments, tested once for the call.
  const bool hooks = function && (function->Traits || Warn.Flow);
  if (!Is(ttCloseParen)) {
    for (;;) {
      TSourceSpan argument = CurrentSpan();
      const TTokenKind firstKind = CurrentToken.Kind;
      const char* const firstEnd = CurrentToken.End;
      TTypeSymbol* type = ParseExpressionAt(argument);
      if (hooks) {
        TFunction* code = firstKind == ttFunction && CodeReferenceEnd == argument.End ? CodeReference : nullptr;
        if (function->Traits) {
          bool literal = firstKind == ttString && firstEnd == argument.End;
          Warn.ArgumentRead(*function, static_cast<std::uint32_t>(count), argument, literal, code);
        }
        if (Warn.Flow) [[unlikely]] Warn.ArgumentPassed(function, static_cast<std::uint32_t>(count), argument, code);
      }
      TTypeSymbol* parameterType = nullptr;
      if (function && function->Header.Params.Count > static_cast<std::uint32_t>(count)) {
        TVariableSymbol* parameter = function->Header.Params[static_cast<std::uint32_t>(count)];
        if (parameter) parameterType = parameter->VarType;
      }
      if (!CanPass(type, parameterType)) ReportArgumentMismatch(argument, type, parameterType);
      ++count;
      if (!Is(ttComma)) {
        span.End = argument.End;
        break;
      }
      NextToken();
    }
  }
  if (Is(ttCloseParen))
    ExtendSpan(span);
  else
    ReportExpected(ttCloseParen, false);
  if (hooks && Warn.Flow) [[unlikely]] Warn.CallFinished(*function, span);
  return count;
}

// function '(' arguments ')'
TTypeSymbol* TChecker::ParseFunctionCall(TSourceSpan& span, TFunction* function) {
  const TToken name = CurrentToken;
  if (function) {
    if (InGlobalInitializer && !function->IsNative)
      ReportAt(ekUserFunctionInGlobals, CurrentToken, function);
    else if (InLocalDeclaration && function == CurrentFunction)
      ReportAt(ekRecursiveInLocals, CurrentToken);
  }
  if (function && Warn.FunctionTraits) Warn.FunctionCalled(*function, name);
  span.End = CurrentToken.End;
  NextToken();
  TTypeSymbol* type = function ? function->Header.ReturnType : nullptr;
  std::int32_t count = ParseArgumentList(span, function);
  if (count < 0) {
    ReportAt(ekCallWithoutParens, name);
  } else if (function && static_cast<std::uint32_t>(count) != function->Header.Params.Count) {
    TParseError* error = NewErrorAtToken(ekParameterCount, name);
    error->Subject = function;
    error->ExtraCount = count;
    AddError(error);
  }
  return type;
}
