// Each level of the expression checker called on its own: the type it
// answers, how far it moves the end of its caller's span (never the start),
// the token it stops at, and the diagnostics it records with the text each
// one covers. The whole check reads every operand through the top level, so
// the lower levels' own contracts are pinned here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "parser/Expressions.h"
#include "parser/Statements.h"
#include "types/Scopes.h"

class ExpressionLevels : public testing::Test {};

namespace {

using TLevel = TTypeSymbol* (TChecker::*)(TSourceSpan&);

struct TLevelRun {
  std::string Type;  // the answered type's name; empty for no type
  std::string Span;  // the caller's span after the call
  std::string Rest;  // the text from the current token on
  std::vector<std::string> Diagnostics;  // "message @ covered text"
};

bool operator==(const TLevelRun& a, const TLevelRun& b) {
  return a.Type == b.Type && a.Span == b.Span && a.Rest == b.Rest && a.Diagnostics == b.Diagnostics;
}

void PrintTo(const TLevelRun& run, std::ostream* out) {
  *out << "{type '" << run.Type << "', span '" << run.Span << "', rest '" << run.Rest << "'";
  for (const std::string& d : run.Diagnostics) *out << ", " << d;
  *out << "}";
}

// Reads `expression` with one level. The caller's span is taken at a "["
// placed before the expression, so that a level that moved its start would
// show.
TLevelRun RunLevel(TLevel level, const std::string& expression) {
  TChecker checker;
  checker.BeginCheckRun();
  TTestDocument document(checker, "[ " + expression);
  checker.CurrentScope = &checker.BuiltinScope;
  TSourceSpan span = checker.CurrentSpan();
  checker.NextToken();
  TTypeSymbol* type = (checker.*level)(span);
  checker.CurrentScope = nullptr;

  TLevelRun run{type ? type->Name : "", std::string(span.Start, span.End), checker.CurrentToken.Start, {}};
  const char* text = document.Document()->Text;
  for (const TParseError* e = document.Document()->FirstError; e; e = e->Next)
    run.Diagnostics.push_back(ErrorMessage(*e) + " @ " + std::string(text + e->TextStart, e->TextLength));
  return run;
}

struct TLevelCase {
  const char* Name;
  TLevel Level;
  const char* Expression;
  TLevelRun Expected;
};

const char* const ArithmeticOfString = "Cannot perform arithmetic operations on type 'string constant' @ \"a\"";

const TLevelCase Cases[] = {
    // Every level stops at the first operator of a looser level.
    {"primary", &TChecker::ParsePrimary, "1 + 2 < 3 and true", {"integer constant", "[ 1", "+ 2 < 3 and true", {}}},
    {"arithmetic", &TChecker::ParseArithmetic, "1 + 2 < 3 and true", {"integer constant", "[ 1 + 2", "< 3 and true", {}}},
    {"comparison", &TChecker::ParseComparison, "1 + 2 < 3 and true", {"boolean", "[ 1 + 2 < 3", "and true", {}}},
    {"expression", &TChecker::ParseExpression, "1 + 2 < 3 and true", {"boolean constant", "[ 1 + 2 < 3 and true", "", {}}},
    // A faulty first operand: each level records only what belongs to it.
    {"primary", &TChecker::ParsePrimary, "\"a\" - 1 < 2 or 3", {"string constant", "[ \"a\"", "- 1 < 2 or 3", {}}},
    {"arithmetic", &TChecker::ParseArithmetic, "\"a\" - 1 < 2 or 3",
     {"integer constant", "[ \"a\" - 1", "< 2 or 3", {ArithmeticOfString}}},
    {"comparison", &TChecker::ParseComparison, "\"a\" - 1 < 2 or 3",
     {"boolean", "[ \"a\" - 1 < 2", "or 3", {ArithmeticOfString}}},
    {"expression", &TChecker::ParseExpression, "\"a\" - 1 < 2 or 3",
     {"", "[ \"a\" - 1 < 2 or 3", "",
      {ArithmeticOfString, "Cannot perform logic operations on type 'integer constant' @ \"a\" - 1 < 2 or 3"}}},
    // A sign takes a span of its own, from the sign.
    {"primary", &TChecker::ParsePrimary, "-(1.0 < 2) * 2",
     {"", "[ -(1.0 < 2)", "* 2", {"Cannot perform arithmetic operations on type 'boolean' @ -(1.0 < 2)"}}},
    {"arithmetic", &TChecker::ParseArithmetic, "-(1.0 < 2) * 2",
     {"integer constant", "[ -(1.0 < 2) * 2", "",
      {"Cannot perform arithmetic operations on type 'boolean' @ -(1.0 < 2)"}}},
    // "=" is read as "==" by the comparison level only.
    {"arithmetic", &TChecker::ParseArithmetic, "1 = 2 + \"x\"", {"integer constant", "[ 1", "= 2 + \"x\"", {}}},
    {"comparison", &TChecker::ParseComparison, "1 = 2 + \"x\"",
     {"boolean", "[ 1 = 2 + \"x\"", "",
      {"You need two equal signs to do a equality test @ =",
       "Unable to convert type 'string constant' to type 'integer constant' @ \"x\""}}},
};

TEST_F(ExpressionLevels, EachLevelReadsItsOwnConstruct) {
  for (const TLevelCase& c : Cases) EXPECT_EQ(RunLevel(c.Level, c.Expression), c.Expected) << c.Name << ": " << c.Expression;
}

}  // namespace
