// What diagnostics suggest, found while the check runs: the nearest declared
// name for an undeclared one (case first, then the edit distance, of a kind
// that fits, among the names seen there) and the conversion native for a
// built-in type mismatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/Checker.h"
#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "types/Suggestions.h"

namespace {

// What each diagnostic of the last input suggests: "rule:suggestion", the
// suggestion empty when there is none.
class TSuggestionSink : public TCheckSink {
 public:
  void ReportFile(const TFileReport& file) override {
    Seen.clear();
    if (!file.Document) return;
    for (const TParseError* error = file.Document->FirstError; error; error = error->Next) {
      std::string suggestion;
      if (error->Kind == ekUndeclaredIdentifier && error->Extra)
        suggestion.assign(error->Extra->Name, error->Extra->NameLength);
      if (error->Kind == ekTypeMismatch && error->Conversion) suggestion = ConversionNatives[error->Conversion].Name;
      Seen.push_back(std::string(DiagnosticCode(error->Kind)) + ":" + suggestion);
    }
  }
  void FinishFile(const TFileReport&) override {}
  void FinishRun(const TRunTotals&) override {}
  std::vector<std::string> Seen;
};

std::vector<std::string> Suggested(TChecker& checker, const std::string& natives, const std::string& script) {
  TSuggestionSink sink;
  std::vector<TCheckInput> inputs;
  if (!natives.empty()) inputs.push_back({"natives.j", &natives});
  inputs.push_back({"map.j", &script});
  checker.CheckInputs(inputs, sink);
  return sink.Seen;
}

std::vector<std::string> Suggested(const std::string& natives, const std::string& script) {
  TChecker checker;
  return Suggested(checker, natives, script);
}

std::uint32_t Distance(std::string_view a, std::string_view b, std::uint32_t limit, bool fold = false) {
  std::uint64_t work = 0;
  return BoundedEditDistance(a, b, limit, fold, work);
}

const std::string Natives =
    "type unit extends handle\n"
    "native I2S takes integer i returns string\n"
    "native R2I takes real r returns integer\n"
    "native S2R takes string s returns real\n"
    "native BJDebugMsg takes string s returns nothing\n"
    "native bjdebugmsgs takes string s returns nothing\n"
    "native KillUnit takes unit u returns nothing\n";

}  // namespace

TEST(Suggestions, EditDistanceCountsEachEditOnceAndStopsPastTheLimit) {
  struct TCase {
    const char* A;
    const char* B;
    std::uint32_t Limit;
    bool Fold;
    std::uint32_t Distance;
  };
  const TCase cases[] = {
      {"score", "score", 3, false, 0},
      {"scor", "score", 3, false, 1},       // an insertion
      {"scoore", "score", 3, false, 1},     // a deletion
      {"scxre", "score", 3, false, 1},      // a substitution
      {"socre", "score", 3, false, 1},      // two neighbours swapped
      {"BJDEBUGMSG", "BJDebugMsg", 9, false, 6},
      {"BJDEBUGMSG", "BJDebugMsg", 0, true, 0},  // case aside
      {"abcdef", "uvwxyz", 3, false, 4},   // more than the limit: limit + 1
      {"a", "abcdefgh", 3, false, 4},      // lengths apart by more than the limit
      {"", "ab", 2, false, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " / " + c.B);
    EXPECT_EQ(Distance(c.A, c.B, c.Limit, c.Fold), c.Distance);
    EXPECT_EQ(Distance(c.B, c.A, c.Limit, c.Fold), c.Distance);
  }
  const std::string longName(MaxSuggestedLength + 4, 'a');
  EXPECT_EQ(Distance(longName, longName, 2), 3u);  // longer than any name compared
}

TEST(Suggestions, NearestNameOfAFittingKindSeenWhereItStands) {
  struct TCase {
    const char* Script;
    std::vector<std::string> Seen;
  };
  const TCase cases[] = {
      // A difference of case only comes first, before one edit.
      {"function f takes nothing returns nothing\n    call bjdebugmsg(\"x\")\nendfunction\n",
       {"undeclared-identifier:BJDebugMsg"}},
      // A call wants a function, a set a variable, a declaration a type.
      {"globals\n    integer score = 0\nendglobals\nfunction f takes nothing returns nothing\n"
       "    local intger k\n    set scor = 1\n    call scor()\nendfunction\n",
       {"undeclared-identifier:integer", "undeclared-identifier:score", "undeclared-identifier:"}},
      // Parameters and locals of the function being read, never another's;
      // between two near names, the nearer with case, then the one that sorts first.
      {"function a takes nothing returns nothing\n    local integer secret = 1\nendfunction\n"
       "function b takes integer count returns nothing\n    local integer Count = 1\n    local integer cart = 1\n"
       "    local integer cast = 1\n    set secrt = counT + caat\nendfunction\n",
       {"undeclared-identifier:", "undeclared-identifier:count", "undeclared-identifier:cart"}},
      // A name declared after the first miss is found by the next one.
      {"function a takes nothing returns nothing\n    set valu = 1\nendfunction\nglobals\n    integer value = 0\n"
       "endglobals\nfunction b takes nothing returns nothing\n    set valu = 2\nendfunction\n",
       {"undeclared-identifier:", "undeclared-identifier:value"}},
      // Short names only by case; far names not at all.
      {"function f takes integer x returns nothing\n    set y = X\n    call Nothing_Like_It()\nendfunction\n",
       {"undeclared-identifier:", "undeclared-identifier:x", "undeclared-identifier:"}},
      // The conversion natives, for built-in types (their constant forms too).
      {"function f takes integer n returns nothing\n    local string s = n\n    local integer i = 2.5\n"
       "    local real r = \"1\"\n    local boolean b = 1\nendfunction\n",
       {"type-mismatch:I2S", "type-mismatch:R2I", "type-mismatch:S2R", "type-mismatch:"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    EXPECT_EQ(Suggested(Natives, c.Script), c.Seen);
  }
}

TEST(Suggestions, NoneWithoutNativesBeforeTheScriptOrAConversionNative) {
  // The script's own natives do not count: without natives before it, its
  // undeclared names are the natives not given.
  EXPECT_EQ(Suggested("", "native BJDebugMsg takes string s returns nothing\n"
                          "function f takes nothing returns nothing\n    call bjdebugmsg(\"x\")\nendfunction\n"),
            std::vector<std::string>{"undeclared-identifier:"});
  // I2S is suggested only as the run declares it: a function of an integer
  // returning a string.
  const std::string script = "function f takes integer n returns nothing\n    local string s = n\nendfunction\n";
  EXPECT_EQ(Suggested("native Other takes nothing returns nothing\n", script), std::vector<std::string>{"type-mismatch:"});
  EXPECT_EQ(Suggested("native I2S takes real r returns string\n", script), std::vector<std::string>{"type-mismatch:"});
}

TEST(Suggestions, TheWorkOfADocumentIsBounded) {
  const std::string script = "function f takes nothing returns nothing\n    call KillUnti(null)\nendfunction\n";
  TChecker checker;
  EXPECT_EQ(Suggested(checker, Natives, script), std::vector<std::string>{"undeclared-identifier:KillUnit"});
  ASSERT_TRUE(checker.Suggest);
  EXPECT_GT(checker.Suggest->Work, 0u);
  // With no work left, names not looked for before get nothing.
  checker.Suggest->Budget = 0;
  EXPECT_EQ(Suggested(checker, Natives, script), std::vector<std::string>{"undeclared-identifier:"});
}
