/*
 * Creates the built-in type symbols and decides conversions between types by comparing symbol
 * pointers. InitBuiltinTypes fills the globals that the checks compare against, so it has to run
 * first, after InitScopes has given BuiltinScope its tables. CanConvert settles identity and
 * ancestry, then hands the two root types to CanConvertRoot.
 */
#include "types/TypesUtils.h"

#include "documents/Documents.h"
#include "types/Arena.h"

TTypeSymbol* TypeHandle;
TTypeSymbol* TypeString;
TTypeSymbol* TypeInteger;
TTypeSymbol* TypeReal;
TTypeSymbol* TypeBoolean;
TTypeSymbol* TypeCode;
TTypeSymbol* TypeNull;
TTypeSymbol* TypeStringConstant;
TTypeSymbol* TypeIntegerConstant;
TTypeSymbol* TypeRealConstant;
TTypeSymbol* TypeBooleanConstant;
TTypeSymbol* TypeCodeConstant;
TTypeSymbol* TypeNothing;

TTypeSymbol* DeclareBuiltinType(const char* name) {
  auto* type = ArenaNew<TTypeSymbol>();
  // The name must be set before DeclareSymbol, which hashes it and fails on a duplicate.
  type->Name = ArenaCopy(name);
  DeclareSymbol(BuiltinScope, type);
  return type;
}

void InitBuiltinTypes() {
  TopScopes.push_back(&BuiltinScope);
  ClearScope(BuiltinScope);
  TypeHandle = DeclareBuiltinType("handle");
  TypeString = DeclareBuiltinType("string");
  TypeInteger = DeclareBuiltinType("integer");
  TypeReal = DeclareBuiltinType("real");
  TypeBoolean = DeclareBuiltinType("boolean");
  TypeCode = DeclareBuiltinType("code");
  TypeNull = DeclareBuiltinType("null");
  TypeStringConstant = DeclareBuiltinType("string constant");
  TypeIntegerConstant = DeclareBuiltinType("integer constant");
  TypeRealConstant = DeclareBuiltinType("real constant");
  TypeBooleanConstant = DeclareBuiltinType("boolean constant");
  TypeCodeConstant = DeclareBuiltinType("code constant");
  TypeNothing = DeclareBuiltinType("nothing");
}

// One-way and not chained: null converts to integer and integer to real, yet null to real is
// refused. Equal roots also give false.
bool CanConvertRoot(const TTypeSymbol* from, const TTypeSymbol* to) {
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

bool CanConvert(TTypeSymbol* from, TTypeSymbol* to) {
  if (!from || !to || from == to) return true;
  if (IsSameOrAncestorType(to, from)) return true;
  // Null thus fits any type extending handle, while two sibling types share the root handle and
  // are refused.
  return CanConvertRoot(RootType(from), RootType(to));
}

// Compares the symbols as given, without looking up roots; integer with real passes in either
// order.
bool CanCombine(const TTypeSymbol* a, const TTypeSymbol* b) {
  return a == b || CanConvertRoot(a, b) || CanConvertRoot(b, a);
}

bool IsNumericRoot(const TTypeSymbol* root) {
  return root == TypeIntegerConstant || root == TypeInteger || root == TypeRealConstant || root == TypeReal;
}

bool IsBooleanRoot(const TTypeSymbol* root) { return root == TypeBoolean || root == TypeBooleanConstant; }

TTypeSymbol* CheckNumeric(TTypeSymbol* type, const TSourceSpan& span) {
  // Returns the type itself, not its root; after an error the result is none, which later checks
  // here let through without a second report.
  if (!type || IsNumericRoot(RootType(type))) return type;
  TParseError* error = NewErrorAtPosition(ekArithmeticType, span);
  error->Subject = type;
  AddError(error);
  return nullptr;
}
