// The built-in types and the relations between types: root conversions,
// conversions along declared parent chains, combining operands and the
// arithmetic check.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"


namespace {

using TLines = std::vector<std::string>;

// A row refers to a built-in through a pointer to data member, so the table can be a constant that
// exists before a fixture does. A test reaches its own symbol with this->*Member, which works
// because the fixture inherits TBuiltinTypes.
struct TBuiltin {
  TTypeSymbol* TBuiltinTypes::*Member;
  const char* Name;
  bool Nameable;  // a script can write the name as a type
};

// In the order of declaration.
const TBuiltin Builtins[] = {
    {&TBuiltinTypes::TypeHandle, "handle", true},
    {&TBuiltinTypes::TypeString, "string", true},
    {&TBuiltinTypes::TypeInteger, "integer", true},
    {&TBuiltinTypes::TypeReal, "real", true},
    {&TBuiltinTypes::TypeBoolean, "boolean", true},
    {&TBuiltinTypes::TypeCode, "code", true},
    {&TBuiltinTypes::TypeNull, "null", false},
    {&TBuiltinTypes::TypeStringConstant, "string constant", false},
    {&TBuiltinTypes::TypeIntegerConstant, "integer constant", false},
    {&TBuiltinTypes::TypeRealConstant, "real constant", false},
    {&TBuiltinTypes::TypeBooleanConstant, "boolean constant", false},
    {&TBuiltinTypes::TypeCodeConstant, "code constant", false},
    {&TBuiltinTypes::TypeNothing, "nothing", false},
};

// The only conversions between root types.
const std::set<std::pair<std::string, std::string>> RootConversions = {
    {"null", "handle"},
    {"null", "string"},
    {"null", "string constant"},
    {"null", "integer"},
    {"null", "integer constant"},
    {"null", "code"},
    {"code constant", "code"},
    {"boolean constant", "boolean"},
    {"string constant", "string"},
    {"integer constant", "integer"},
    {"integer constant", "real constant"},
    {"integer constant", "real"},
    {"real constant", "real"},
    {"integer", "real constant"},
    {"integer", "real"},
};

// Looks in one direction only, and a type paired with itself is not listed: integer to integer
// gives false here, though CanConvert is expected to accept it.
bool ListedConversion(const TBuiltin& from, const TBuiltin& to) {
  return RootConversions.count({from.Name, to.Name}) != 0;
}

class TypesUtilsTest : public TCheckerTest {
 protected:
  void SetUp() override { Scope = NewDocumentScope(); }

  // Declares a script type; a parent of none stands for an extends name
  // that did not resolve.
  TTypeSymbol* DeclareType(const char* name, TTypeSymbol* parent) {
    // NewTypeSymbol gets only a scope, so the name has to come from the current token of a
    // document that holds nothing else. The document ends with this call, while the returned
    // symbol and its Name stay in use for the rest of the test.
    TTestDocument doc(*this, name);
    TTypeSymbol* type = NewTypeSymbol(*Scope);
    EXPECT_EQ(doc.Messages(), TLines{});
    // Success is expected for a null parent too. The checks here are EXPECT_ because an ASSERT_
    // macro returns without a value, which does not compile in a function returning a pointer.
    EXPECT_TRUE(SetParentType(*type, parent));
    return type;
  }

  TScope* Scope = nullptr;
};

TEST_F(TypesUtilsTest, BuiltinTypesAreDeclaredInOrderWithTheirNames) {
  ASSERT_FALSE(TopScopes.empty());
  EXPECT_EQ(TopScopes[0], &BuiltinScope);

  std::set<const TTypeSymbol*> distinct;
  for (const TBuiltin& builtin : Builtins) {
    SCOPED_TRACE(builtin.Name);
    const TTypeSymbol* type = this->*builtin.Member;
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->Name, nullptr);
    EXPECT_STREQ(type->Name, builtin.Name);
    EXPECT_EQ(type->Kind, ikType);
    EXPECT_EQ(type->ParentType, nullptr);
    distinct.insert(type);
  }
  EXPECT_EQ(distinct.size(), 13u);

  // BuiltinScope holds exactly these, each in its name's bucket, and names
  // sharing a bucket are chained in declaration order.
  int count = 0;
  for (int bucket = 0; bucket < BucketCount; ++bucket) {
    // Starts again for each bucket, because declaration order shows only between symbols that
    // share a chain.
    int lastIndex = -1;
    for (const TSymbol* symbol = BuiltinScope.Buckets[bucket]; symbol; symbol = symbol->Next) {
      ++count;
      int index = -1;
      // Finds the symbol's row by address, not by name. The index stays -1 for a symbol the table
      // lacks, and the assertion then ends the test before Builtins is indexed with it.
      for (int i = 0; i < 13; ++i)
        if (this->*Builtins[i].Member == symbol) index = i;
      ASSERT_GE(index, 0) << "unexpected symbol in the built-in scope";
      EXPECT_EQ(NameHash(Builtins[index].Name), bucket) << Builtins[index].Name;
      // If handle (row 0) and real (row 3) shared a bucket, the chain would have to give 0, then
      // 3. Strictly greater also rules out meeting one symbol twice in a chain.
      EXPECT_GT(index, lastIndex) << Builtins[index].Name;
      lastIndex = index;
    }
  }
  EXPECT_EQ(count, 13);
}

TEST_F(TypesUtilsTest, ScriptsCanNameTheFirstSixBuiltinTypes) {
  std::string text;
  for (const TBuiltin& builtin : Builtins)
    if (builtin.Nameable) text += std::string(builtin.Name) + " ";
  TTestDocument doc(*this, text);
  for (const TBuiltin& builtin : Builtins) {
    if (!builtin.Nameable) continue;
    SCOPED_TRACE(builtin.Name);
    // Fatal, because once the token and the row are out of step, later rounds would compare the
    // wrong pairs.
    ASSERT_EQ(std::string(CurrentToken.Start, CurrentToken.End), builtin.Name);
    // This lookup must leave the token where it is, since FindType looks up the same name next.
    // FindType then has to move on, or the next row would still find this token.
    EXPECT_EQ(FindSymbol(BuiltinScope, false), this->*builtin.Member);
    // From a document's scope the lookup reaches them through TopScopes.
    EXPECT_EQ(FindType(*Scope, true), this->*builtin.Member);
  }
  EXPECT_EQ(doc.Messages(), TLines{});

  // "null" and "nothing" are keywords, so no type lookup ever sees them.
  for (const char* keyword : {"null", "nothing"}) {
    SCOPED_TRACE(keyword);
    BeginCheckRun();
    TTestDocument keywordDoc(*this, keyword);
    EXPECT_EQ(FindType(*NewDocumentScope(), true), nullptr);
    EXPECT_EQ(keywordDoc.Messages(), TLines{std::string("1: Expected 'identifier', but found '") + keyword + "'"});
  }
}

// Tries all 13 * 13 = 169 ordered pairs: 15 must be accepted and 154 refused, among them the 13
// pairs of a type with itself.
TEST_F(TypesUtilsTest, CanConvertRootAcceptsExactlyTheListedPairs) {
  int accepted = 0;
  for (const TBuiltin& from : Builtins) {
    for (const TBuiltin& to : Builtins) {
      SCOPED_TRACE(std::string(from.Name) + " -> " + to.Name);
      bool expected = ListedConversion(from, to);
      EXPECT_EQ(CanConvertRoot(this->*from.Member, this->*to.Member), expected);
      if (expected) ++accepted;
    }
  }
  // Guards the table above against a misspelt name.
  EXPECT_EQ(accepted, 15);
}

// The expected values combine two rules: a type converts to its ancestors, and otherwise the roots
// decide by RootConversions. So id to real holds through integer to real, while integer to id
// fails, because integer to integer is not a listed pair.
TEST_F(TypesUtilsTest, CanConvertFollowsDeclaredParentsAndRoots) {
  TTypeSymbol* widget = DeclareType("widget", TypeHandle);
  TTypeSymbol* unit = DeclareType("unit", widget);
  TTypeSymbol* item = DeclareType("item", TypeHandle);
  TTypeSymbol* orphan = DeclareType("orphan", nullptr);
  TTypeSymbol* id = DeclareType("id", TypeInteger);
  TTypeSymbol* meters = DeclareType("meters", TypeReal);
  TTypeSymbol* label = DeclareType("label", TypeString);

  struct TCase {
    TTypeSymbol* From;
    TTypeSymbol* To;
    bool Expected;
  };
  const TCase cases[] = {
      // Along the parent chain, upwards only.
      {unit, widget, true},
      {unit, TypeHandle, true},
      {widget, TypeHandle, true},
      {TypeHandle, unit, false},
      {widget, unit, false},
      {TypeHandle, widget, false},
      // Siblings and cousins do not convert.
      {item, unit, false},
      {unit, item, false},
      {item, widget, false},
      // null converts to types rooted at handle, but not to an unresolved one.
      {TypeNull, unit, true},
      {TypeNull, widget, true},
      {TypeNull, orphan, false},
      {orphan, TypeHandle, false},
      {TypeHandle, orphan, false},
      // Types rooted at integer, real and string.
      {TypeIntegerConstant, id, true},
      {TypeInteger, id, false},
      {id, TypeInteger, true},
      {id, TypeReal, true},
      {TypeRealConstant, id, false},
      {TypeNull, id, true},
      {TypeIntegerConstant, meters, true},
      {TypeInteger, meters, true},
      {meters, TypeInteger, false},
      {TypeNull, meters, false},
      {TypeStringConstant, label, true},
      {TypeNull, label, true},
      {TypeInteger, TypeNothing, false},
      {TypeNothing, TypeInteger, false},
      {TypeReal, TypeInteger, false},
      {TypeNull, TypeBoolean, false},
      // No type on either side always fits.
      {nullptr, unit, true},
      {unit, nullptr, true},
      {nullptr, TypeNothing, true},
      {TypeNothing, nullptr, true},
      {nullptr, nullptr, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.From ? c.From->Name : "none") + " -> " + (c.To ? c.To->Name : "none"));
    EXPECT_EQ(CanConvert(c.From, c.To), c.Expected);
  }

  // Every type converts to itself.
  std::vector<TTypeSymbol*> all = {widget, unit, item, orphan, id, meters, label};
  // Adds the 13 built-ins to the 7 declared types. CanConvertRoot refuses a type paired with
  // itself, so CanConvert has to settle identity without it, even for orphan, which has no
  // built-in root.
  for (const TBuiltin& builtin : Builtins) all.push_back(this->*builtin.Member);
  for (TTypeSymbol* type : all) {
    SCOPED_TRACE(type->Name);
    EXPECT_TRUE(CanConvert(type, type));
  }
}

TEST_F(TypesUtilsTest, CanCombineIsSymmetricOverTheListedPairs) {
  for (const TBuiltin& a : Builtins) {
    for (const TBuiltin& b : Builtins) {
      SCOPED_TRACE(std::string(a.Name) + " with " + b.Name);
      // Either direction is enough, so code with code constant is expected in both orders. The
      // relation is not transitive: null combines with handle and with string, but handle does not
      // combine with string.
      bool expected = a.Member == b.Member || ListedConversion(a, b) || ListedConversion(b, a);
      EXPECT_EQ(CanCombine(this->*a.Member, this->*b.Member), expected);
    }
  }

  // Two object types on the same root may meet in a comparison.
  TTypeSymbol* widget = DeclareType("widget", TypeHandle);
  TTypeSymbol* unit = DeclareType("unit", widget);
  TTypeSymbol* item = DeclareType("item", TypeHandle);
  // The operands are reduced to their roots first: unit and item both become handle and combine,
  // although CanConvert refuses them in both directions.
  EXPECT_TRUE(CanCombine(RootType(unit), RootType(item)));
  EXPECT_TRUE(CanCombine(RootType(item), RootType(unit)));
  TTypeSymbol* id = DeclareType("id", TypeInteger);
  EXPECT_TRUE(CanCombine(RootType(id), RootType(TypeIntegerConstant)));
  EXPECT_TRUE(CanCombine(RootType(TypeRealConstant), RootType(id)));
  EXPECT_FALSE(CanCombine(RootType(id), RootType(unit)));
}

// An accepted type comes back as itself, not as its root: meters stays meters, so a caller keeps
// the declared type.
TEST_F(TypesUtilsTest, CheckNumericAcceptsNumericRootsAndReportsTheRest) {
  TTypeSymbol* meters = DeclareType("meters", TypeReal);
  TTypeSymbol* id = DeclareType("id", TypeInteger);
  TTypeSymbol* widget = DeclareType("widget", TypeHandle);
  TTypeSymbol* label = DeclareType("label", TypeString);

  struct TCase {
    TTypeSymbol* Type;
    bool Numeric;
  };
  const TCase cases[] = {
      {TypeInteger, true},         {TypeReal, true},           {TypeIntegerConstant, true},
      {TypeRealConstant, true},    {meters, true},             {id, true},
      {TypeString, false},         {TypeBoolean, false},       {TypeCode, false},
      {TypeHandle, false},         {TypeNothing, false},       {TypeNull, false},
      {TypeStringConstant, false}, {TypeBooleanConstant, false}, {TypeCodeConstant, false},
      {widget, false},             {label, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type->Name);
    TTestDocument doc(*this, "a + b");
    // Taken while the first token, a, is current: offset 0 and length 1, which is what the
    // recorded error must carry.
    TSourceSpan span = CurrentSpan();
    TTypeSymbol* result = CheckNumeric(c.Type, span);
    if (c.Numeric) {
      EXPECT_EQ(result, c.Type);
      EXPECT_EQ(doc.Messages(), TLines{});
    } else {
      EXPECT_EQ(result, nullptr);
      // The message names the declared type, so widget is reported as widget and not as handle.
      EXPECT_EQ(doc.Messages(),
                TLines{std::string("1: Cannot perform arithmetic operations on type '") + c.Type->Name + "'"});
      ASSERT_NE(doc.Document()->FirstError, nullptr);
      EXPECT_EQ(doc.Document()->FirstError->TextStart, 0u);
      EXPECT_EQ(doc.Document()->FirstError->TextLength, 1u);
    }
  }

  // No type passes through silently.
  TTestDocument doc(*this, "a + b");
  // Null is also the result for a refused type, so only the empty message list shows that nothing
  // was reported.
  EXPECT_EQ(CheckNumeric(nullptr, CurrentSpan()), nullptr);
  EXPECT_EQ(doc.Messages(), TLines{});
}

}  // namespace
