// Declaring and looking up names in the symbol tables: matching, the
// redeclaration rules, hiding of outer symbols, the lookup order across
// function, document, built-in and earlier files' scopes, type parents and
// the life of function scopes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "documents/Failure.h"
#include "types/Arena.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"


namespace {

using TLines = std::vector<std::string>;

// The token's text is the half-open byte range from Start to End, so this copies it without
// relying on a terminating zero after the token.
std::string CurrentText(TChecker& checker) { return std::string(checker.CurrentToken.Start, checker.CurrentToken.End); }

// The sorts of declaration the tests make. Array is no symbol kind of its own: it is a variable
// symbol that carries vfArray, which is why diagnostics about an array say "variable".
enum class TDecl { Type, Variable, Array, Function };

const char* DeclName(TDecl decl) {
  switch (decl) {
    case TDecl::Type: return "type";
    case TDecl::Variable: return "variable";
    case TDecl::Array: return "array";
    case TDecl::Function: return "function";
  }
  // Reached only for a value outside the enumerators; it gives the function a result on every
  // path.
  return "?";
}

// Declares the current token as a symbol of the given sort.
TSymbol* Declare(TChecker& checker, TScope& scope, TDecl decl) {
  switch (decl) {
    case TDecl::Type: return checker.NewTypeSymbol(scope);
    case TDecl::Variable: return checker.NewVariableSymbol(scope);
    case TDecl::Array: {
      TVariableSymbol* variable = checker.NewVariableSymbol(scope);
      // The flag is set after NewVariableSymbol has returned, so it can't influence the checks
      // made for this declaration. It matters when a later declaration in an inner scope meets
      // this symbol as the outer one.
      variable->Add(vfArray);
      return variable;
    }
    case TDecl::Function: return checker.NewFunctionSymbol(scope);
  }
  return nullptr;
}

// Compares pointers, not names, so a symbol whose Name is null would be found too. The
// redeclaration tests need that to prove that a rejected symbol is in no chain.
bool InBuckets(const TScope& scope, const TSymbol* wanted) {
  for (int i = 0; i < BucketCount; ++i)
    for (const TSymbol* symbol = scope.Buckets[i]; symbol; symbol = symbol->Next)
      if (symbol == wanted) return true;
  return false;
}

// Counts the symbols linked into the buckets. Symbols on the SetAside list are not part of the
// count.
int SymbolCount(const TScope& scope) {
  int count = 0;
  for (int i = 0; i < BucketCount; ++i)
    for (const TSymbol* symbol = scope.Buckets[i]; symbol; symbol = symbol->Next) ++count;
  return count;
}

// Looks the names up one after the other; the document's tokens must be
// those names in this order.
void ExpectLookups(TChecker& checker, const TScope& scope, const std::vector<std::pair<std::string, const TSymbol*>>& cases) {
  // FindSymbol leaves the current token where it is, so NextToken at the end of each round moves
  // on to the next expected name.
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE("lookup of " + name);
    // Catches a text and a table that have drifted apart, which would otherwise show up as
    // confusing lookup results. A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(CurrentText(checker), name);
    EXPECT_EQ(checker.FindSymbol(scope, true), expected);
    checker.NextToken();
  }
}

// The fixture is itself a TChecker: tests call the checker's methods and read CurrentToken
// directly, and pass *this wherever a helper wants the checker.
class ScopesTest : public TCheckerTest {
 protected:

};

TEST_F(ScopesTest, SameBucketNamesAndCaseVariantsAreDistinct) {
  {
    // abcXXP and fOo share the bucket of abc and Foo; the test below relies on it.
    TTestDocument doc(*this, "abc abcXXP Foo fOo");
    // Hash is the byte sum modulo 256. For "abc" that is 97 + 98 + 99 = 294, giving 38; "XXP" adds
    // 88 + 88 + 80 = 256, so "abcXXP" gives 38 again. "Foo" and "fOo" both add up to 292 and give
    // 36.
    std::uint8_t abcHash = CurrentToken.Hash;
    NextToken();
    ASSERT_EQ(CurrentToken.Hash, abcHash);
    NextToken();
    std::uint8_t fooHash = CurrentToken.Hash;
    NextToken();
    ASSERT_EQ(CurrentToken.Hash, fooHash);
  }

  TScope* scope = NewDocumentScope();
  // The text is consumed strictly in order: two names to declare, nine to look up, two more to
  // declare, five to look up. Adding or removing a step below means changing this text as well.
  TTestDocument doc(*this, 
      "abc Foo "
      "abc abcXXP cba ab abcd Foo foo fOo FOO "
      "abcXXP fOo "
      "abc abcXXP Foo fOo foo");
  TSymbol* abc = NewVariableSymbol(*scope);
  TSymbol* upperFoo = NewFunctionSymbol(*scope);
  // The misses cover the ways a careless comparison could go wrong: same hash and other length
  // (abcXXP), same hash and length but other order (cba), a prefix (ab), an extension (abcd) and
  // other letter case.
  ExpectLookups(*this, *scope, {{"abc", abc},
                         {"abcXXP", nullptr},
                         {"cba", nullptr},
                         {"ab", nullptr},
                         {"abcd", nullptr},
                         {"Foo", upperFoo},
                         {"foo", nullptr},
                         {"fOo", nullptr},
                         {"FOO", nullptr}});

  // Names in the same bucket and case variants are new names, not clashes.
  TSymbol* abcXXP = NewTypeSymbol(*scope);
  TSymbol* mixedFoo = NewVariableSymbol(*scope);
  EXPECT_EQ(doc.Messages(), TLines{});
  ASSERT_NE(abcXXP->Name, nullptr);
  ASSERT_NE(mixedFoo->Name, nullptr);
  EXPECT_STREQ(abcXXP->Name, "abcXXP");
  EXPECT_STREQ(mixedFoo->Name, "fOo");
  // The older names are looked up again because the new symbols now share their buckets; a broken
  // chain would lose one of each pair.
  ExpectLookups(*this, *scope, {{"abc", abc}, {"abcXXP", abcXXP}, {"Foo", upperFoo}, {"fOo", mixedFoo}, {"foo", nullptr}});
  EXPECT_EQ(doc.Messages(), TLines{});
}

TEST_F(ScopesTest, RedeclarationInOneScopeReportsTheFirstAndKeepsIt) {
  struct TCase {
    TDecl First;
    TDecl Again;
    // The word expected in the message. It names the kind of the first declaration, not of the one
    // being rejected.
    const char* KindWord;
  };
  const TCase cases[] = {
      {TDecl::Variable, TDecl::Variable, "variable"}, {TDecl::Type, TDecl::Variable, "type"},
      {TDecl::Function, TDecl::Type, "function"},     {TDecl::Variable, TDecl::Function, "variable"},
      {TDecl::Array, TDecl::Type, "variable"},        {TDecl::Type, TDecl::Function, "type"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(DeclName(c.First)) + " then " + DeclName(c.Again));
    BeginCheckRun();
    TScope* scope = NewDocumentScope();
    // One x for each of the three declarations; the y shows afterwards that rejected declarations
    // moved past their names too.
    TTestDocument doc(*this, "x x x y");
    TSymbol* first = Declare(*this, *scope, c.First);
    TSymbol* second = Declare(*this, *scope, c.Again);
    TSymbol* third = Declare(*this, *scope, c.Again);

    // The same message is expected twice, since the third declaration is also compared with the
    // first and not with the rejected second. For a variable followed by two types, both messages
    // say "variable".
    std::string message = std::string("1: 'x' has already been declared as a ") + c.KindWord;
    EXPECT_EQ(doc.Messages(), (TLines{message, message}));
    // Every declaration consumed its name.
    EXPECT_EQ(CurrentText(*this), "y");

    ASSERT_NE(first->Name, nullptr);
    EXPECT_STREQ(first->Name, "x");
    // A rejected declaration still yields a symbol of its own, so the caller can go on filling it
    // in. Its null Name marks it as undeclared, and it must not be reachable through the buckets.
    for (TSymbol* setAside : {second, third}) {
      EXPECT_NE(setAside, first);
      EXPECT_EQ(setAside->Name, nullptr);
      EXPECT_FALSE(InBuckets(*scope, setAside));
    }
    // Newest first on the set-aside list.
    EXPECT_EQ(scope->SetAside, third);
    // Next links the bucket chains as well as the set-aside list, so a symbol can be on just one
    // of them at a time.
    EXPECT_EQ(third->Next, second);
    EXPECT_EQ(second->Next, nullptr);
    EXPECT_EQ(SymbolCount(*scope), 1);
  }
  // Lookups keep finding the first declaration.
  BeginCheckRun();
  TScope* scope = NewDocumentScope();
  TTestDocument doc(*this, "x x x");
  TSymbol* first = NewVariableSymbol(*scope);
  NewTypeSymbol(*scope);
  // FindSymbol comes first because it keeps the token in place; FindVariable is told to advance
  // and uses up the last x.
  EXPECT_EQ(FindSymbol(*scope, false), first);
  EXPECT_EQ(FindVariable(*scope, true), first);
}

TEST_F(ScopesTest, LocalsHideOnlyPlainOuterVariablesSilently) {
  struct TCase {
    TDecl Outer;
    TLines Messages;
  };
  // An array is a variable by kind, yet hiding it is reported. The silent case therefore depends
  // on the vfArray flag and not on the symbol's kind alone.
  const TCase cases[] = {
      {TDecl::Variable, {}},
      {TDecl::Array, {"1: 'g' has already been declared as a variable"}},
      {TDecl::Function, {"1: 'g' has already been declared as a function"}},
      {TDecl::Type, {"1: 'g' has already been declared as a type"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("outer ") + DeclName(c.Outer));
    // Parameters and locals are declared alike in the function's scope.
    for (bool parameter : {false, true}) {
      SCOPED_TRACE(parameter ? "parameter" : "local");
      BeginCheckRun();
      TScope* document = NewDocumentScope();
      // The first two names are consumed by the outer and the inner declaration. The third stays
      // current for all the lookups below.
      TTestDocument doc(*this, "g g g g");
      TSymbol* outer = Declare(*this, *document, c.Outer);
      TScope* locals = NewLocalScope(document);
      TVariableSymbol* inner = NewVariableSymbol(*locals);
      // Set once the declaration has already been checked, so parameters and locals can't get
      // different diagnostics from NewVariableSymbol.
      inner->Add(parameter ? vfParameter : vfLocal);

      EXPECT_EQ(doc.Messages(), c.Messages);
      // The local is declared either way and found first inside the function.
      ASSERT_NE(inner->Name, nullptr);
      EXPECT_STREQ(inner->Name, "g");
      EXPECT_EQ(locals->SetAside, nullptr);
      EXPECT_EQ(FindSymbol(*locals, true), inner);
      EXPECT_EQ(FindSymbol(*document, true), outer);
      // Closing removes the local names from lookup but leaves the scope's link to its parent
      // usable, so the same lookup now reaches the outer symbol.
      CloseLocalScope(*locals);
      EXPECT_EQ(FindSymbol(*locals, true), outer);
    }
  }
}

TEST_F(ScopesTest, NameClashingOutsideAndInsideGetsOnlyTheOuterDiagnostic) {
  TScope* document = NewDocumentScope();
  TTestDocument doc(*this, "g g g g");
  TSymbol* function = NewFunctionSymbol(*document);
  TScope* locals = NewLocalScope(document);
  TSymbol* local = NewVariableSymbol(*locals);
  // This one clashes twice: with the local in its own scope and with the function outside. The
  // outer clash is reported and the inner one adds nothing, hence "function" in the second message
  // and no "variable" anywhere.
  TSymbol* again = NewVariableSymbol(*locals);
  EXPECT_EQ(doc.Messages(), (TLines{"1: 'g' has already been declared as a function",
                                    "1: 'g' has already been declared as a function"}));
  // The two clashes have different consequences. A clash with an outer symbol leaves the new one
  // declared, as with local; a duplicate within the same scope is set aside without a name.
  EXPECT_EQ(again->Name, nullptr);
  EXPECT_EQ(locals->SetAside, again);
  EXPECT_EQ(FindSymbol(*locals, true), local);
  EXPECT_NE(local, function);
  CloseLocalScope(*locals);
}

TEST_F(ScopesTest, GlobalNamedLikeBuiltinTypeIsReportedButDeclared) {
  for (const char* name : {"integer", "handle", "code"}) {
    SCOPED_TRACE(name);
    BeginCheckRun();
    TScope* document = NewDocumentScope();
    // The name appears twice: the declaration consumes the first, and the second stays current for
    // both lookups.
    TTestDocument doc(*this, std::string(name) + " " + name);
    TSymbol* global = NewVariableSymbol(*document);
    EXPECT_EQ(doc.Messages(), TLines{std::string("1: '") + name + "' has already been declared as a type"});
    ASSERT_NE(global->Name, nullptr);
    EXPECT_STREQ(global->Name, name);
    // The document scope is searched before the built-ins, so the reported global wins from here
    // on. The built-in entry itself is untouched, as the lookup in BuiltinScope shows.
    EXPECT_EQ(FindSymbol(*document, true), global);
    EXPECT_EQ(FindSymbol(BuiltinScope, false)->Kind, ikType);
  }
}

TEST_F(ScopesTest, DeclarationWithoutIdentifierIsSetAsideAndLeavesTheToken) {
  struct TCase {
    const char* Text;
    TTokenKind Kind;
    const char* Message;
  };
  const TCase cases[] = {
      {"globals x", ttGlobals, "1: Expected 'identifier', but found 'globals'"},
      {"nothing x", ttNothing, "1: Expected 'identifier', but found 'nothing'"},
      {"123 x", ttNumber, "1: Expected 'identifier', but found '123' (number)"},
      {"\"s\" x", ttString, "1: Expected 'identifier', but found 'string'"},
  };
  for (const TCase& c : cases) {
    // Array is left out because Declare sends it through NewVariableSymbol, the same path as
    // Variable.
    for (TDecl decl : {TDecl::Type, TDecl::Variable, TDecl::Function}) {
      SCOPED_TRACE(std::string(c.Text) + " as " + DeclName(decl));
      BeginCheckRun();
      TScope* scope = NewDocumentScope();
      TTestDocument doc(*this, c.Text);
      TSymbol* symbol = Declare(*this, *scope, decl);
      EXPECT_EQ(doc.Messages(), TLines{c.Message});
      // The offending token is not consumed. A caller that declares in a loop must move past it
      // itself, or it will meet the same token again.
      EXPECT_EQ(CurrentToken.Kind, c.Kind);
      EXPECT_EQ(CurrentToken.Start, doc.Document()->Text);
      ASSERT_NE(symbol, nullptr);
      // The result is a nameless symbol and not null, so callers can continue without a special
      // case. It is kept on the set-aside list and never enters a bucket.
      EXPECT_EQ(symbol->Name, nullptr);
      EXPECT_EQ(scope->SetAside, symbol);
      EXPECT_EQ(SymbolCount(*scope), 0);
    }
  }
}

TEST_F(ScopesTest, LookupOfAKindReportsUndeclaredAndWrongKinds) {
  enum class TFind { Type, Variable, Function };
  struct TCase {
    // When false, T is skipped without being declared and the Declared field of the row is
    // ignored.
    bool DeclareT;
    TDecl Declared;
    TFind Finder;
    bool Advance;
    const char* Name;       // the token looked up
    const char* Message;    // none: the lookup succeeds
  };
  const TCase cases[] = {
      {true, TDecl::Type, TFind::Variable, false, "T", "1: Expected 'variable', but found 'T' (type)"},
      {true, TDecl::Type, TFind::Variable, true, "T", "1: Expected 'variable', but found 'T' (type)"},
      {true, TDecl::Variable, TFind::Type, true, "T", "1: Expected 'type', but found 'T' (variable)"},
      {true, TDecl::Function, TFind::Variable, false, "T", "1: Expected 'variable', but found 'T' (function)"},
      {true, TDecl::Array, TFind::Function, true, "T", "1: Expected 'function', but found 'T' (variable)"},
      {true, TDecl::Type, TFind::Type, true, "T", nullptr},
      {true, TDecl::Variable, TFind::Variable, false, "T", nullptr},
      {true, TDecl::Function, TFind::Function, true, "T", nullptr},
      {false, TDecl::Type, TFind::Variable, false, "nosuch", "1: Undeclared identifier 'nosuch'"},
      {false, TDecl::Type, TFind::Type, true, "nosuch", "1: Undeclared identifier 'nosuch'"},
      {true, TDecl::Variable, TFind::Function, true, "t", "1: Undeclared identifier 't'"},
      // Not an identifier: reported, and left in place even when asked to advance.
      {false, TDecl::Type, TFind::Function, true, "globals", "1: Expected 'identifier', but found 'globals'"},
      {false, TDecl::Type, TFind::Variable, true, "42", "1: Expected 'identifier', but found '42' (number)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.Advance ? " advancing" : " not advancing") +
                 (c.DeclareT ? std::string(", T declared as ") + DeclName(c.Declared) : std::string()));
    BeginCheckRun();
    TScope* scope = NewDocumentScope();
    TTestDocument doc(*this, std::string("T ") + c.Name + " next");
    TSymbol* declared = nullptr;
    // Both branches consume the leading T, so the name to look up is the current token either way.
    if (c.DeclareT)
      declared = Declare(*this, *scope, c.Declared);
    else
      NextToken();
    // The position is kept, not the text: in rows that look up "T", the text could not tell the
    // looked-up token from the declaration before it.
    const char* lookedUp = CurrentToken.Start;
    TSymbol* found = nullptr;
    switch (c.Finder) {
      case TFind::Type: found = FindType(*scope, c.Advance); break;
      case TFind::Variable: found = FindVariable(*scope, c.Advance); break;
      case TFind::Function: found = FindFunction(*scope, c.Advance); break;
    }
    if (c.Message) {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(doc.Messages(), TLines{c.Message});
    } else {
      // Each row without a message declares T, so declared is not null here and a failed lookup
      // can't pass as a match.
      EXPECT_EQ(found, declared);
      EXPECT_EQ(doc.Messages(), TLines{});
    }
    // Advancing depends on the token being an identifier, not on success. An undeclared or
    // wrong-kind name is reported and then skipped when asked, so "nosuch" with Advance ends on
    // "next"; "globals" and "42" stay current.
    bool identifier = std::strcmp(c.Name, "globals") != 0 && std::strcmp(c.Name, "42") != 0;
    if (c.Advance && identifier) {
      EXPECT_EQ(CurrentText(*this), "next");
    } else {
      EXPECT_EQ(CurrentToken.Start, lookedUp);
    }
  }
}

TEST_F(ScopesTest, LookupGoesFunctionDocumentBuiltinThenEarlierFilesInOrder) {
  TScope* fileA = NewDocumentScope();
  TSymbol* sharedA;
  TSymbol* onlyA;
  {
    TTestDocument doc(*this, "shared onlyA integer");
    sharedA = NewVariableSymbol(*fileA);
    onlyA = NewFunctionSymbol(*fileA);
    NewVariableSymbol(*fileA);  // named like a built-in type: reported, still declared
    EXPECT_EQ(doc.Messages(), TLines{"1: 'integer' has already been declared as a type"});
  }
  // From here on the scope counts as an earlier file. Pushing happens after the file's
  // declarations, and the position in TopScopes decides which file is searched first.
  TopScopes.push_back(fileA);

  TScope* fileB = NewDocumentScope();
  TSymbol* sharedB;
  TSymbol* onlyB;
  {
    TTestDocument doc(*this, "shared onlyB onlyA");
    sharedB = NewVariableSymbol(*fileB);  // hides file A's plain variable silently
    onlyB = NewTypeSymbol(*fileB);
    // This puts onlyA into a second file, so the later lookup of onlyA also tests that file A
    // comes before file B.
    NewVariableSymbol(*fileB);  // file A's function may not be hidden
    EXPECT_EQ(doc.Messages(), TLines{"1: 'onlyA' has already been declared as a function"});
  }
  TopScopes.push_back(fileB);
  ASSERT_NE(sharedA, sharedB);

  TScope* fileC = NewDocumentScope();
  TScope* locals = NewLocalScope(fileC);
  // The first "shared" is looked up before this file declares it. The next three tokens are
  // declared: shared and x in the file, x in the function. The rest are looked up.
  TTestDocument doc(*this, "shared shared x x shared x onlyB onlyA integer nothere x");
  // A name declared in two earlier files is found in the first of them.
  EXPECT_EQ(FindSymbol(*locals, true), sharedA);
  NextToken();
  TSymbol* sharedC = NewVariableSymbol(*fileC);
  TSymbol* xC = NewVariableSymbol(*fileC);
  TSymbol* xLocal = NewVariableSymbol(*locals);
  // Both kinds of silent hiding happen above: sharedC hides a plain variable of an earlier file,
  // and xLocal hides the plain variable xC of its own document.
  EXPECT_EQ(doc.Messages(), TLines{});
  // One name for each step of the search: x stops in the function, shared in the document, integer
  // at the built-ins, and onlyB and onlyA in the earlier files. "nothere" runs through all of
  // them.
  ExpectLookups(*this, *locals, {{"shared", sharedC},
                          {"x", xLocal},
                          {"onlyB", onlyB},
                          {"onlyA", onlyA},
                          {"integer", TypeInteger},  // the built-ins before file A's global
                          {"nothere", nullptr}});
  // Search goes outward only, so starting from the document finds its own x although the
  // function's x is still open.
  ExpectLookups(*this, *fileC, {{"x", xC}});
  CloseLocalScope(*locals);
}

TEST_F(ScopesTest, RootTypeFollowsTheParentChain) {
  TScope* scope = NewDocumentScope();
  TTestDocument doc(*this, "widget unit loner");
  TTypeSymbol* widget = NewTypeSymbol(*scope);
  TTypeSymbol* unit = NewTypeSymbol(*scope);
  TTypeSymbol* loner = NewTypeSymbol(*scope);
  ASSERT_TRUE(SetParentType(*widget, TypeHandle));
  ASSERT_TRUE(SetParentType(*unit, widget));

  // Two steps up: unit to widget to handle. A type without a parent is its own root, and a null
  // type gives null instead of being dereferenced.
  EXPECT_EQ(RootType(unit), TypeHandle);
  EXPECT_EQ(RootType(widget), TypeHandle);
  EXPECT_EQ(RootType(TypeHandle), TypeHandle);
  EXPECT_EQ(RootType(TypeIntegerConstant), TypeIntegerConstant);
  EXPECT_EQ(RootType(loner), loner);
  EXPECT_EQ(RootType(nullptr), nullptr);
}

TEST_F(ScopesTest, SetParentTypeNeverClosesALoop) {
  TScope* scope = NewDocumentScope();
  TTestDocument doc(*this, "t a b c");
  TTypeSymbol* t = NewTypeSymbol(*scope);
  TTypeSymbol* a = NewTypeSymbol(*scope);
  TTypeSymbol* b = NewTypeSymbol(*scope);
  TTypeSymbol* c = NewTypeSymbol(*scope);

  // t extends t
  EXPECT_FALSE(SetParentType(*t, t));
  // A refused parent leaves the type as it was: still without a parent, its own root, and
  // convertible to itself.
  EXPECT_EQ(t->ParentType, nullptr);
  EXPECT_EQ(RootType(t), t);
  EXPECT_TRUE(CanConvert(t, t));
  EXPECT_FALSE(CanConvert(t, TypeHandle));

  // a extends b extends c, then c extends a
  ASSERT_TRUE(SetParentType(*a, b));
  ASSERT_TRUE(SetParentType(*b, c));
  // Accepting this would give a, b, c, a and so on, and a walk up to the root would never end. The
  // loop is three types long, so comparing a type with its direct new parent is not enough to
  // refuse it.
  EXPECT_FALSE(SetParentType(*c, a));
  EXPECT_FALSE(SetParentType(*c, b));
  EXPECT_EQ(c->ParentType, nullptr);
  EXPECT_EQ(RootType(a), c);
  EXPECT_TRUE(CanConvert(a, c));
  EXPECT_FALSE(CanConvert(c, a));
  EXPECT_FALSE(CanConvert(a, TypeHandle));
  // An unrelated parent is still accepted.
  EXPECT_TRUE(SetParentType(*c, TypeHandle));
  // The root of a was already asked for above and was c. It must change although the new parent
  // was given to c, two steps up, so a remembered answer may not go stale.
  EXPECT_EQ(RootType(a), TypeHandle);
}

// Root and ancestor answers of the cached chain records against a walk
// along ParentType, over a forest with chains long enough for many jumps,
// before and after roots that already have subtypes get parents.
TEST_F(ScopesTest, RootAndAncestorAnswersMatchAWalkAlongTheChain) {
  // These types have no names and are in no scope; parent links are all that this test needs.
  std::vector<TTypeSymbol*> types;
  for (int i = 0; i < 300; ++i) types.push_back(SymbolArena.New<TTypeSymbol>());
  // Mostly long chains (parent i - 1), some branches, a root every 100.
  for (int i = 1; i < 300; ++i) {
    if (i % 100 == 0) continue;
    TTypeSymbol* parent = types[i % 7 == 0 ? (i * 37) % i : i - 1];
    ASSERT_TRUE(SetParentType(*types[i], parent));
  }
  // The two walks give the reference answers. They read nothing but ParentType, so an error in the
  // cached records can't carry over into them.
  auto walkRoot = [](TTypeSymbol* type) {
    while (type->ParentType) type = type->ParentType;
    return type;
  };
  // Starts at the type itself, so a type counts as its own ancestor, just as IsSameOrAncestorType
  // has it.
  auto walkIsAncestor = [](TTypeSymbol* ancestor, TTypeSymbol* type) {
    for (; type; type = type->ParentType)
      if (type == ancestor) return true;
    return false;
  };
  // Compares all 300 × 300 = 90,000 ordered pairs, in both directions and across unrelated trees.
  // A failed ASSERT leaves only the lambda, so the steps after the call still run.
  auto expectAgreement = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(RootType(types[i]), walkRoot(types[i])) << "root of " << i;
      for (int j = 0; j < 300; ++j)
        ASSERT_EQ(IsSameOrAncestorType(types[j], types[i]), walkIsAncestor(types[j], types[i]))
            << j << " above " << i;
    }
  };
  // This pass also asks for answers before the roots change, so the second pass can expose any
  // that were kept too long.
  expectAgreement("as declared");
  // The roots at 100 and 200 join the chain of 0, taking their subtypes along.
  ASSERT_TRUE(SetParentType(*types[100], types[99]));
  ASSERT_TRUE(SetParentType(*types[200], types[150]));
  // types[299] descends from types[0], so this would close a loop. The refusal must leave the
  // answers checked next unchanged.
  EXPECT_FALSE(SetParentType(*types[0], types[299]));
  expectAgreement("after roots with subtypes got parents");
}

// Many finished files: each name is found in the first file that declares
// it, whatever the number of files, also once their scopes' tables have been
// handed on to later files.
TEST_F(ScopesTest, EarlierFilesAreSearchedInCommandLineOrder) {
  constexpr int Files = 40;
  std::vector<TSymbol*> shared, own;
  for (int i = 0; i < Files; ++i) {
    TScope* file = NewDocumentScope();
    // "otherN" is declared nowhere; it is the token that remains current for the lookup made while
    // the file is open.
    TTestDocument doc(*this, "shared own" + std::to_string(i) + " other" + std::to_string(i));
    shared.push_back(NewVariableSymbol(*file));
    own.push_back(NewFunctionSymbol(*file));
    // A lookup while the file is open: earlier files only.
    EXPECT_EQ(FindSymbol(*file, true), nullptr);
    // Pushed after the lookup above, so file i is searched by files i + 1 and later.
    TopScopes.push_back(file);
  }
  // The last file declares nothing itself, so each hit below must come from an earlier file.
  TScope* last = NewDocumentScope();
  std::string text;
  for (int i = 0; i < Files; ++i) text += "shared own" + std::to_string(i) + " ";
  TTestDocument doc(*this, text + "missing");
  for (int i = 0; i < Files; ++i) {
    // All 40 files declare "shared", and the first one wins each time. The ownN lookups between
    // them are found in file N alone, from the first file to the last.
    EXPECT_EQ(FindSymbol(*last, true), shared[0]);
    NextToken();
    EXPECT_EQ(FindSymbol(*last, true), own[i]) << "own" << i;
    NextToken();
  }
  EXPECT_EQ(FindSymbol(*last, true), nullptr);
}

TEST_F(ScopesTest, ClosedFunctionScopeKeepsSymbolsButForgetsTheirNames) {
  TScope* document = NewDocumentScope();
  // The names in order: f, p and q are declared, p and q looked up after closing, g declared, p
  // looked up in g's scope and then declared there.
  TTestDocument doc(*this, "f p q p q g p p");
  TFunction* f = NewFunctionSymbol(*document);
  // NewFunctionSymbol also creates the function's scope, with the scope it was declared in as the
  // parent.
  ASSERT_NE(f->Locals, nullptr);
  EXPECT_EQ(f->Locals->Parent, document);
  TSymbol* p = NewVariableSymbol(*f->Locals);
  TSymbol* q = NewVariableSymbol(*f->Locals);
  CloseLocalScope(*f->Locals);

  // Closing ends the lookup of the names but not the life of the symbols: pointers to them stay
  // usable, with name and kind intact.
  EXPECT_STREQ(p->Name, "p");
  EXPECT_STREQ(q->Name, "q");
  EXPECT_EQ(p->Kind, ikVariable);
  // These lookups go on to the outer scopes, so null also shows that closing did not move the
  // names outward.
  ExpectLookups(*this, *f->Locals, {{"p", nullptr}, {"q", nullptr}});
  EXPECT_EQ(FindSymbol(*document, false), nullptr);  // never went into the document scope

  // The next function's scope starts empty.
  TFunction* g = NewFunctionSymbol(*document);
  EXPECT_EQ(g->Locals->Parent, document);
  EXPECT_EQ(SymbolCount(*g->Locals), 0);
  ExpectLookups(*this, *g->Locals, {{"p", nullptr}});
  TSymbol* p2 = NewVariableSymbol(*g->Locals);
  // A new symbol for the same name: the earlier p is not reused, so pointers into the first
  // function keep their meaning.
  EXPECT_NE(p2, p);
  EXPECT_EQ(doc.Messages(), TLines{});
  CloseLocalScope(*g->Locals);
}

TEST_F(ScopesTest, DeclareSymbolRefusesDuplicateNames) {
  // Builds a named type directly, without a token, so that DeclareSymbol is tested apart from the
  // scanner and the reporting of redeclarations.
  auto declare = [this](TScope& scope, const char* name) {
    auto* type = SymbolArena.New<TTypeSymbol>();
    type->Name = SymbolArena.Copy(name);
    DeclareSymbol(scope, type);
    return type;
  };
  TScope* scope = NewDocumentScope();
  TTypeSymbol* abc = declare(*scope, "abc");
  TTypeSymbol* abcXXP = declare(*scope, "abcXXP");  // same bucket, different name
  EXPECT_EQ(scope->Buckets[NameHash("abc")], abc);
  // Within a bucket a new symbol goes behind the existing ones, unlike the set-aside list, which
  // puts the newest first.
  EXPECT_EQ(abc->Next, abcXXP);

  struct TCase {
    TScope* Scope;
    const char* Name;
  };
  // "string constant" contains a space, so no single token can spell it and only a direct
  // declaration can clash with it. "abcXXP" sits second in its bucket, so the check has to look
  // past the first entry.
  const TCase cases[] = {{&BuiltinScope, "integer"}, {&BuiltinScope, "string constant"}, {scope, "abcXXP"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A duplicate here throws a TFailure instead of adding a message to a document. Returning
    // normally must count as a failed test, hence ADD_FAILURE right after the call.
    try {
      declare(*c.Scope, c.Name);
      ADD_FAILURE() << "no failure for a duplicate name";
    } catch (const TFailure& failure) {
      EXPECT_EQ(failure.Message, std::string(c.Name) + " is already declared");
    }
  }
  // The counts are the same as before the attempts: a refused symbol was not linked in before the
  // failure was thrown.
  EXPECT_EQ(SymbolCount(BuiltinScope), 13);
  EXPECT_EQ(SymbolCount(*scope), 2);
  TTestDocument doc(*this, "integer");
  EXPECT_EQ(FindSymbol(BuiltinScope, false), TypeInteger);
}

TEST_F(ScopesTest, ParameterListKeepsEveryEntryWhileGrowing) {
  constexpr std::uint32_t count = 100000;
  // Sized once and never resized, so the addresses stored in the list stay valid for the whole
  // test.
  std::vector<TVariableSymbol> parameters(count);
  TParameterList list;
  // Append returns a reference to the new slot, which is filled at once, before a further Append
  // can make the list grow.
  for (std::uint32_t i = 0; i < count; ++i) list.Append(SymbolArena) = &parameters[i];
  ASSERT_EQ(list.Count, count);
  EXPECT_GE(list.Capacity, count);
  // Mismatches are counted and checked once, so a broken list gives one failure and not up to
  // 100,000.
  std::uint32_t wrong = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    if (list[i] != &parameters[i]) ++wrong;
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
