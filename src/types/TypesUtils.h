// The built-in types and the relations by which one type converts to or
// combines with another. A type is a type symbol or none; none is the type
// of every faulty operand and fits every check silently, so one fault gives
// one diagnostic.
#pragma once

#include "scanner/Scanner.h"
#include "types/Scopes.h"

extern TTypeSymbol* TypeHandle;
extern TTypeSymbol* TypeString;
extern TTypeSymbol* TypeInteger;
extern TTypeSymbol* TypeReal;
extern TTypeSymbol* TypeBoolean;
extern TTypeSymbol* TypeCode;
extern TTypeSymbol* TypeNull;
extern TTypeSymbol* TypeStringConstant;
extern TTypeSymbol* TypeIntegerConstant;
extern TTypeSymbol* TypeRealConstant;
extern TTypeSymbol* TypeBooleanConstant;
extern TTypeSymbol* TypeCodeConstant;
extern TTypeSymbol* TypeNothing;

// Start-up: puts BuiltinScope first in TopScopes and declares the 13 types.
void InitBuiltinTypes();
TTypeSymbol* DeclareBuiltinType(const char* name);

bool CanConvertRoot(const TTypeSymbol* from, const TTypeSymbol* to);
bool CanConvert(TTypeSymbol* from, TTypeSymbol* to);
bool CanCombine(const TTypeSymbol* a, const TTypeSymbol* b);
TTypeSymbol* CheckNumeric(TTypeSymbol* type, const TSourceSpan& span);

// Whether the root is integer, real or one of their constant types.
bool IsNumericRoot(const TTypeSymbol* root);
// Whether the root is boolean or "boolean constant".
bool IsBooleanRoot(const TTypeSymbol* root);
