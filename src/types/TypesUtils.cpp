/*
 * Creates the built-in type symbols and answers whether one type may stand where another is
 * required. Setup stores a pointer to each symbol, and the conversion rules then compare those
 * pointers, not names, so they hold only once setup has run. Derived types are reduced to their
 * root before the rule table is asked.
 */
#include "types/TypesUtils.h"

#include "check/Checker.h"
#include "documents/Documents.h"
#include "scanner/LanguageFacts.h"
#include "types/Arena.h"

TTypeSymbol* TChecker::DeclareBuiltinType(const char* name, TBuiltinType builtin) {
  auto* type = SymbolArena.New<TTypeSymbol>();
  // The name goes into the same arena as the symbol, so both live equally long.
  type->Name = SymbolArena.Copy(name);
  type->Builtin = builtin;
  DeclareSymbol(BuiltinScope, type);
  return type;
}

void TChecker::InitBuiltinTypes() {
  TopScopes.push_back(&BuiltinScope);
  // Clearing has to come before the declarations below, which fill this scope.
  ClearScope(BuiltinScope);
  // Under the names the language's facts give them.
  TypeHandle = DeclareBuiltinType(BuiltinTypeName(btHandle), btHandle);
  TypeString = DeclareBuiltinType(BuiltinTypeName(btString), btString);
  TypeInteger = DeclareBuiltinType(BuiltinTypeName(btInteger), btInteger);
  TypeReal = DeclareBuiltinType(BuiltinTypeName(btReal), btReal);
  TypeBoolean = DeclareBuiltinType(BuiltinTypeName(btBoolean), btBoolean);
  TypeCode = DeclareBuiltinType(BuiltinTypeName(btCode), btCode);
  TypeNull = DeclareBuiltinType(BuiltinTypeName(btNull), btNull);
  TypeStringConstant = DeclareBuiltinType(BuiltinTypeName(btStringConstant), btStringConstant);
  TypeIntegerConstant = DeclareBuiltinType(BuiltinTypeName(btIntegerConstant), btIntegerConstant);
  TypeRealConstant = DeclareBuiltinType(BuiltinTypeName(btRealConstant), btRealConstant);
  TypeBooleanConstant = DeclareBuiltinType(BuiltinTypeName(btBooleanConstant), btBooleanConstant);
  TypeCodeConstant = DeclareBuiltinType(BuiltinTypeName(btCodeConstant), btCodeConstant);
  TypeNothing = DeclareBuiltinType(BuiltinTypeName(btNothing), btNothing);
}

// Takes roots, and equal roots answer false, so callers test identity first. The table is not
// chained: integer constant to real has its own entry.
bool TChecker::CanConvertRoot(const TTypeSymbol* from, const TTypeSymbol* to) const {
  if (from == TypeNull)
    return to == TypeHandle || to == TypeString || to == TypeStringConstant || to == TypeInteger ||
           to == TypeIntegerConstant || to == TypeCode;
  if (from == TypeIntegerConstant)
    return to == TypeInteger || to == TypeRealConstant || to == TypeReal;
  if (from == TypeInteger) return to == TypeRealConstant || to == TypeReal;
  if (from == TypeCodeConstant) return to == TypeCode;
  if (from == TypeBooleanConstant) return to == TypeBoolean;
  if (from == TypeStringConstant) return to == TypeString;
  if (from == TypeRealConstant) return to == TypeReal;
  return false;
}

bool TChecker::CanConvert(TTypeSymbol* from, TTypeSymbol* to) {
  if (!from || !to || from == to) return true;
  // Widening to an ancestor ends here. Narrowing, or going between siblings under handle, compares
  // handle with handle below and fails.
  if (IsSameOrAncestorType(to, from)) return true;
  return CanConvertRoot(RootType(from), RootType(to));
}

// Order does not matter: real with integer fails the first conversion but passes the second.
bool TChecker::CanCombine(const TTypeSymbol* a, const TTypeSymbol* b) const {
  return a == b || CanConvertRoot(a, b) || CanConvertRoot(b, a);
}

TTypeSymbol* TChecker::CheckNumeric(TTypeSymbol* type, const TSourceSpan& span) {
  if (!type || IsNumericRoot(RootType(type))) return type;
  TParseError* error = NewErrorAtPosition(ekArithmeticType, span);
  error->Subject = type;
  AddError(error);
  // Returning none keeps enclosing expressions from reporting this operand again.
  return nullptr;
}
