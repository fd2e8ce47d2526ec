// The built-in types and the relations by which one type converts to or
// combines with another. A type is a type symbol or none; none is the type
// of every faulty operand and fits every check silently, so one fault gives
// one diagnostic. The relations are the checker's operations
// (check/Checker.h: CanConvertRoot, CanConvert, CanCombine, CheckNumeric,
// IsNumericRoot, IsBooleanRoot); the types themselves are TBuiltinTypes.
#pragma once

#include "types/Scopes.h"

// The 13 built-in types of a checker, declared into its BuiltinScope when a
// run begins (part of check/Checker.h's state).
struct TBuiltinTypes {
  TTypeSymbol* TypeHandle = nullptr;
  TTypeSymbol* TypeString = nullptr;
  TTypeSymbol* TypeInteger = nullptr;
  TTypeSymbol* TypeReal = nullptr;
  TTypeSymbol* TypeBoolean = nullptr;
  TTypeSymbol* TypeCode = nullptr;
  TTypeSymbol* TypeNull = nullptr;
  TTypeSymbol* TypeStringConstant = nullptr;
  TTypeSymbol* TypeIntegerConstant = nullptr;
  TTypeSymbol* TypeRealConstant = nullptr;
  TTypeSymbol* TypeBooleanConstant = nullptr;
  TTypeSymbol* TypeCodeConstant = nullptr;
  TTypeSymbol* TypeNothing = nullptr;
};
