#include "types/TypesUtils.h"

#include "check/Checker.h"
#include "documents/Documents.h"
#include "types/Arena.h"

TTypeSymbol* TChecker::DeclareBuiltinType(const char* name, TBuiltinType builtin) {
  auto* type = SymbolArena.New<TTypeSymbol>();
  type->Name = SymbolArena.Copy(name);
  type->Builtin = builtin;
  DeclareSymbol(BuiltinScope, type);
  return type;
}

void TChecker::InitBuiltinTypes() {
  TopScopes.push_back(&BuiltinScope);
  ClearScope(BuiltinScope);
  TypeHandle = DeclareBuiltinType("handle", btHandle);
  TypeString = DeclareBuiltinType("string", btString);
  TypeInteger = DeclareBuiltinType("integer", btInteger);
  TypeReal = DeclareBuiltinType("real", btReal);
  TypeBoolean = DeclareBuiltinType("boolean", btBoolean);
  TypeCode = DeclareBuiltinType("code", btCode);
  TypeNull = DeclareBuiltinType("null", btNull);
  TypeStringConstant = DeclareBuiltinType("string constant", btStringConstant);
  TypeIntegerConstant = DeclareBuiltinType("integer constant", btIntegerConstant);
  TypeRealConstant = DeclareBuiltinType("real constant", btRealConstant);
  TypeBooleanConstant = DeclareBuiltinType("boolean constant", btBooleanConstant);
  TypeCodeConstant = DeclareBuiltinType("code constant", btCodeConstant);
  TypeNothing = DeclareBuiltinType("nothing", btNothing);
}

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
  if (IsSameOrAncestorType(to, from)) return true;
  return CanConvertRoot(RootType(from), RootType(to));
}

bool TChecker::CanCombine(const TTypeSymbol* a, const TTypeSymbol* b) const {
  return a == b || CanConvertRoot(a, b) || CanConvertRoot(b, a);
}

TTypeSymbol* TChecker::CheckNumeric(TTypeSymbol* type, const TSourceSpan& span) {
  if (!type || IsNumericRoot(RootType(type))) return type;
  TParseError* error = NewErrorAtPosition(ekArithmeticType, span);
  error->Subject = type;
  AddError(error);
  return nullptr;
}
