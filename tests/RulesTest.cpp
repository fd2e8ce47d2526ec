// Rules: the game profile beside the strict one, rule options, severities,
// suppression comments, and the rule documentation made from the table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Rules.h"
#include "check/Checker.h"
#include "main/Options.h"
#include "documents/RuleDocs.h"

namespace {

// What a check of some texts reported: one "LINE code" or "LINE warning
// code" per diagnostic of the last text, and the exit status.
struct TOutcome {
  std::vector<std::string> Lines;
  int Status = 0;
  // Taken from the totals of the run, not counted from Lines. The run covers the natives as well
  // as the script, while Lines covers just the file reported last.
  std::uint64_t Errors = 0, Warnings = 0;
};

// Turns the diagnostics of a run into short strings that a test can compare. Each report replaces
// the lines of the report before it, so after a run Lines belongs to the last file, and what was
// reported for the natives ahead of it is dropped.
class TCollectingSink : public TCheckSink {
 public:
  void ReportFile(const TFileReport& file) override {
    // Must come before the test for a missing document: a file without one then leaves an empty
    // list, not the lines of the file before it.
    Lines.clear();
    if (!file.Document) return;
    for (const TParseError* error = file.Document->FirstError; error; error = error->Next)
      Lines.push_back(std::to_string(error->Line + 1) + (error->Severity == TSeverity::Warning ? " warning " : " ") +
                      std::string(DiagnosticCode(error->Kind)));
  }
  // Nothing is left to do here, since ReportFile has already copied what the tests need into
  // strings of its own.
  void FinishFile(const TFileReport&) override {}
  // Keeps a copy, because CheckAfter reads the totals from the sink once the run is over.
  void FinishRun(const TRunTotals& totals) override { Totals = totals; }
  std::vector<std::string> Lines;
  TRunTotals Totals;
};

// The natives that the cases use.
const std::string Natives =
    "native GetHandleId takes handle h returns integer\n"
    "native TakesBoolean takes boolean b returns nothing\n"
    "native TakesReal takes real r returns nothing\n"
    "native TakesTimer takes code c returns nothing\n"
    "type group extends handle\n"
    "type boolexpr extends handle\n"
    "type conditionfunc extends boolexpr\n"
    "type filterfunc extends boolexpr\n"
    "globals\n    constant integer JASS_MAX_ARRAY_SIZE = 8192\nendglobals\n"
    "native TriggerSleepAction takes real timeout returns nothing\n"
    "native ForGroup takes group whichGroup, code callback returns nothing\n"
    "native Condition takes code func returns conditionfunc\n"
    "native Filter takes code func returns filterfunc\n"
    "native ExecuteFunc takes string funcName returns nothing\n"
    "native GetObjectName takes integer objectId returns string\n"
    "native CreateGroup takes nothing returns group\n"
    "function ModuloInteger takes integer dividend, integer divisor returns integer\n"
    "    return dividend - (dividend / divisor) * divisor\nendfunction\n";

// Checks the natives and the script as two inputs of one run, in that order, so the script can use
// the declared natives while its own line numbers still start at 1. The checker and the sink are
// new on each call, so no case can see the declarations or the diagnostics of another.
TOutcome CheckAfter(const std::string& natives, const std::string& script, const TRuleSettings& rules) {
  TChecker checker;
  // The inputs are given the addresses of the two strings, so both must stay alive until
  // CheckInputs returns. A temporary passed by a caller does, since it lives to the end of the
  // full expression that holds the call.
  std::vector<TCheckInput> inputs{{"natives.j", &natives}, {"map.j", &script}};
  TCollectingSink sink;
  TOutcome outcome;
  outcome.Status = checker.CheckInputs(inputs, sink, rules);
  outcome.Lines = sink.Lines;
  outcome.Errors = sink.Totals.Errors;
  outcome.Warnings = sink.Totals.Warnings;
  return outcome;
}

// With no rules given, the settings are default ones: the strict profile with the opt-in warnings
// off.
TOutcome Check(const std::string& script, const TRuleSettings& rules = {}) { return CheckAfter(Natives, script, rules); }

// Builds settings for the game profile and then selects the named rules on top of it. The default
// argument is an empty list, which ApplyRuleList has to accept.
TRuleSettings Game(std::string_view select = "") {
  TRuleSettings rules;
  rules.Profile = TProfile::Game;
  std::string error;
  // A misspelt rule name in a test fails here with the message from ApplyRuleList. It has to be
  // EXPECT_TRUE: the ASSERT macros return without a value, which a function that returns settings
  // does not allow.
  EXPECT_TRUE(ApplyRuleList(rules, TRuleAction::Select, select, error)) << error;
  return rules;
}

// The counterpart of Game. It leaves Profile untouched, so it depends on strict being the profile
// of default settings.
TRuleSettings Strict(std::string_view select = "") {
  TRuleSettings rules;
  std::string error;
  EXPECT_TRUE(ApplyRuleList(rules, TRuleAction::Select, select, error)) << error;
  return rules;
}

using TLines = std::vector<std::string>;

const std::string F = "function f takes nothing returns nothing\n";
const std::string G = "globals\n    integer count = 0\n    integer array slots\nendglobals\n";

// One script with two expected lists. An empty list means that the profile must report nothing, so
// a row can show the game profile as the laxer one (the strict list alone is filled), as the
// harder one (the game list alone is filled), or both in agreement.
struct TProfileCase {
  const char* Rule;
  std::string Script;
  TLines Strict;       // with the default rules
  TLines Game;         // --profile game, the warnings that stand for its relaxed errors selected
};

// Each rule where the game differs from the language as written: what the
// strict profile reports, and what the game profile does (every warning on).
TEST(Profiles, EachRuleSideBySide) {
  // The rows go both ways. In "true == 1 < 2" the game groups 1 < 2 first and compares two
  // booleans, so its list is empty while strict has two mismatches. In "1 < 2 < 3" the game finds
  // a boolean on the left of the second "<" and reports arithmetic-type, where strict says
  // nothing. Likewise 1 + 0.5 is real for the game, so giving it to an integer is a mismatch
  // there.
  const TProfileCase cases[] = {
      {"reals written 1.", F + "local real r = 1.\nset r = -512. + .5\nendfunction\n", {"2 invalid-float", "3 invalid-float"}, {}},
      {"a point alone stays invalid", F + "local real r = .\nendfunction\n", {"2 invalid-float"}, {"2 invalid-float"}},
      {"\\\" in a string", F + "local string s = \"say \\\"hi\\\"\"\nendfunction\n",
       {"2 invalid-escape"}, {}},
      {"other escapes unchanged", F + "local string s = \"\\q\"\nendfunction\n", {"2 invalid-escape"}, {"2 invalid-escape"}},
      {"null compared with boolean, integer, real", F +
       "local boolean b = true\nlocal boolean c = b != null\nset c = null == 1.5\nset c = 0 == null\nendfunction\n",
       {"3 type-mismatch", "4 type-mismatch"}, {}},
      {"null passed for boolean and real", F + "call TakesBoolean(null)\ncall TakesReal(null)\nendfunction\n",
       {"2 type-mismatch", "3 type-mismatch"}, {}},
      {"null still not assigned to a boolean", F + "local boolean b = null\nendfunction\n", {"2 type-mismatch"},
       {"2 type-mismatch"}},
      {"a comparison compared again", F + "local integer x = 1\nlocal boolean b = x > 0 == false\nendfunction\n",
       {"3 type-mismatch"}, {}},
      {"ordering binds tighter than equality", F + "local boolean b = true == 1 < 2\nendfunction\n",
       {"2 type-mismatch", "2 type-mismatch"}, {}},
      {"ordering takes numbers on both sides", F + "local boolean b = 1 < 2 < 3\nendfunction\n",
       {}, {"2 arithmetic-type"}},
      {"equality of a comparison with a number", F + "local boolean b = 1 == 2 == 3\nendfunction\n",
       {}, {"2 type-mismatch"}},
      {"arithmetic is real when an operand is", F + "local integer i = 1 + 0.5\nset i = 2 * 1.5\nendfunction\n",
       {}, {"2 type-mismatch", "3 type-mismatch"}},
      {"every return on its own", "function h takes handle x returns integer\nreturn x\nreturn 0\nendfunction\n",
       {}, {"2 type-mismatch"}},
      {"no same-root leniency", "type unit extends handle\ntype item extends handle\n"
       "function h takes item x returns unit\nreturn x\nendfunction\n",
       {}, {"4 type-mismatch"}},
      {"a mismatch inside a loop", "function h takes handle x returns integer\nloop\nreturn x\nendloop\nreturn 0\n"
       "endfunction\n",
       {}, {"3 warning return-in-loop"}},
      {"a local hides a global", G + F + "local integer count = 1\nendfunction\n", {},
       {"6 warning shadow-global"}},
      {"a local hides a global array", G + F + "local integer slots = 1\nendfunction\n", {"6 already-declared"},
       {"6 warning shadow-global"}},
      {"a parameter hides a global array", G + "function p takes integer slots returns nothing\nendfunction\n",
       {"5 already-declared"}, {"5 warning shadow-global"}},
      {"a local repeats a parameter", "function p takes integer id returns nothing\nlocal integer id = 1\n"
       "call GetHandleId(null)\nendfunction\n",
       {"2 already-declared"}, {"2 warning shadow-param"}},
      {"two locals of one name stay an error", F + "local integer a\nlocal integer a\nendfunction\n",
       {"3 already-declared"}, {"3 already-declared"}},
      {"a local named like a function stays an error", F + "local integer f\nendfunction\n",
       {"2 already-declared"}, {"2 already-declared"}},
      {"code with parameters", "function cb takes integer i returns nothing\nendfunction\n" + F +
       "call TakesTimer(function cb)\nendfunction\n",
       {"4 code-with-parameters"}, {"4 warning code-takes-params"}},
      {"a local read before it is set", F + "local integer i\nlocal integer j = i\nendfunction\n",
       {"3 used-before-init"}, {"3 warning uninit-local"}},
      {"globals after the first function", F + "endfunction\nglobals\ninteger late\nendglobals\n", {},
       {"3 late-declaration"}},
      {"natives and types after the first function", F + "endfunction\nnative N takes nothing returns nothing\n"
       "type widget extends handle\n",
       {}, {"3 late-declaration", "4 late-declaration"}},
  };
  // The same script is checked twice, and neither check stops the loop, so one run shows each row
  // and profile that differs.
  for (const TProfileCase& c : cases) {
    SCOPED_TRACE(c.Rule);
    EXPECT_EQ(Check(c.Script).Lines, c.Strict) << "strict";
    // These warnings are off unless selected. Without the list, a row such as "a parameter hides a
    // global array" would give an empty result for the game instead of "5 warning shadow-global".
    // Since each row runs with all five on, the table also shows that the other rows do not set
    // them off by accident.
    EXPECT_EQ(Check(c.Script, Game("shadow-global,shadow-param,code-takes-params,uninit-local,return-in-loop")).Lines,
              c.Game)
        << "game";
  }
}

// Holds RuleCanReport against the table of kinds, one kind at a time. A kind marked for one
// profile must be reportable in that one alone, a kind marked for neither in particular must be
// reportable in both, and a kind that is not raised must be reportable in none.
TEST(Profiles, OnlyTheStrictProfileReportsStrictRulesAndTheOtherWay) {
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
    SCOPED_TRACE(info.Code);
    // Selecting "all" switches the opt-in warnings on, so a rule that is merely off by default
    // cannot be what makes the answer false. Note the two enums: TRuleProfiles says where a rule
    // applies, TProfile says which profile a run uses.
    EXPECT_EQ(RuleCanReport(Strict("all"), static_cast<TErrorKind>(kind)),
              info.Raised && info.Profiles != TRuleProfiles::Game);
    EXPECT_EQ(RuleCanReport(Game("all"), static_cast<TErrorKind>(kind)),
              info.Raised && info.Profiles != TRuleProfiles::Strict);
  }
}

// A script for a single rule. Unlike TProfileCase it has one expected list, because an opt-in
// warning must give the same result under the strict and the game profile.
struct TWarningCase {
  // Handed to ApplyRuleList as it stands, so it must be the exact code of a rule. It also serves
  // as the label of the case, and several cases may share it.
  const char* Rule;
  std::string Script;
  TLines Expected;  // with that rule alone selected
};

// Each opt-in warning: where it must warn, and the idioms where it must not.
TEST(Warnings, EachWarnsWhereItShouldAndNotOnIdioms) {
  const std::string wait = "function Wait takes nothing returns nothing\ncall TriggerSleepAction(1.0)\nendfunction\n";
  const TWarningCase cases[] = {
      {"uninit-global", "globals\ninteger level\nendglobals\nfunction f takes nothing returns integer\nreturn level\n"
       "endfunction\n", {"5 warning uninit-global"}},
      {"uninit-global", "globals\ninteger level\nendglobals\nfunction f takes nothing returns integer\nreturn level\n"
       "endfunction\nfunction init takes nothing returns nothing\nset level = 1\nendfunction\n", {}},
      {"uninit-global", "globals\ninteger level = 0\ninteger array slots\nendglobals\nfunction f takes nothing returns "
       "integer\nreturn level + slots[1]\nendfunction\n", {}},
      {"uninit-global", "globals\ninteger level\nendglobals\nfunction f takes nothing returns integer\nreturn level + "
       "level\nendfunction\n", {"5 warning uninit-global"}},  // once per global
      {"sleep-in-callback", wait + "function Start takes nothing returns nothing\ncall ForGroup(CreateGroup(), "
       "function Wait)\nendfunction\n", {"5 warning sleep-in-callback"}},
      {"sleep-in-callback", wait + "function Outer takes nothing returns nothing\ncall Wait()\nendfunction\n"
       "function Start takes nothing returns nothing\ncall TakesTimer(function Outer)\n"
       "call ForGroup(CreateGroup(), function Outer)\nendfunction\n", {"9 warning sleep-in-callback"}},
      {"sleep-in-callback", wait + "function Start takes nothing returns nothing\ncall ExecuteFunc(\"Wait\")\n"
       "call TakesTimer(function Wait)\nendfunction\n", {}},
      {"filter-return", "function IsAlive takes nothing returns integer\nreturn 1\nendfunction\n"
       "function Run takes nothing returns nothing\nendfunction\n"
       "function f takes nothing returns nothing\ncall Filter(function IsAlive)\ncall Filter(function Run)\n"
       "call Condition(function IsAlive)\ncall Condition(function Run)\nendfunction\n",
       {"7 warning filter-return", "8 warning filter-return", "9 warning filter-return"}},
      {"filter-return", "function Ok takes nothing returns boolean\nreturn true\nendfunction\n"
       "function f takes nothing returns nothing\ncall Filter(function Ok)\ncall Condition(function Ok)\n"
       "endfunction\n", {}},
      {"init-unsafe-native", "globals\nstring name = GetObjectName('hfoo')\nendglobals\n"
       "function f takes nothing returns string\nreturn GetObjectName('hfoo')\nendfunction\n",
       {"2 warning init-unsafe-native"}},
      {"executefunc-unknown", "function Later takes integer i returns nothing\nendfunction\n"
       "function f takes nothing returns nothing\ncall ExecuteFunc(\"Nope\")\ncall ExecuteFunc(\"Later\")\n"
       "call ExecuteFunc(\"Fine\")\ncall ExecuteFunc(\"Fi\" + \"ne\")\nendfunction\n"
       "function Fine takes nothing returns nothing\nendfunction\n",
       {"4 warning executefunc-unknown", "5 warning executefunc-unknown"}},
      {"and-or-mix", F + "local boolean a = true\nlocal boolean b = a and a or a\nset b = (a and a) or a\n"
       "set b = a and a and a\nset b = a or (a and a)\nendfunction\n", {"3 warning and-or-mix"}},
      {"long-string", F + "local string s = \"" + std::string(1024, 'x') + "\"\nset s = \"" + std::string(1023, 'x') +
       "\"\nset s = \"" + std::string(1022, 'x') + "\\n\"\nendfunction\n", {"2 warning long-string"}},
      {"array-index-range", "globals\ninteger array a\nendglobals\n" + F + "set a[8192] = a[-1]\n"
       "set a[8191] = a[0] + a[$1FFF]\nendfunction\n",
       {"5 warning array-index-range", "5 warning array-index-range"}},
      {"int-range", F + "local integer i = 9999999999\nset i = 2147483647\nset i = -2147483648\nset i = 0xFFFFFFFF\n"
       "set i = 0x100000000\nendfunction\n", {"2 warning int-range", "6 warning int-range"}},
      {"div-zero", F + "local integer i = 1 / 0\nlocal real r = 1.0 / 0\nset i = ModuloInteger(i, 0)\n"
       "set i = i / 00\nset i = i / 1\nendfunction\n",
       {"2 warning div-zero", "4 warning div-zero", "5 warning div-zero"}},
      {"unused-local", F + "local integer unused = 1\nlocal integer set_only\nlocal integer used = 2\n"
       "set set_only = used\nendfunction\n", {"2 warning unused-local", "3 warning unused-local"}},
      {"unused-parameter", "native N takes integer never returns nothing\n"
       "function f takes integer a, integer b returns integer\nreturn b\nendfunction\n",
       {"2 warning unused-parameter"}},
      {"unreachable-code", "function f takes nothing returns integer\nif true then\nreturn 1\nendif\nreturn 2\n"
       "call GetHandleId(null)\nreturn 3\nendfunction\n", {"6 warning unreachable-code"}},
      // The game's editor writes an empty else for every if/then/else action: not reported.
      {"empty-block", F + "if true then\nelseif false then\n// nothing to do here\nelse\nendif\nloop\nendloop\n"
       "endfunction\n", {"2 warning empty-block", "7 warning empty-block"}},
  };
  for (const TWarningCase& c : cases) {
    // The rule name alone would not tell apart cases that share it, so the start of the script is
    // added. It is cut at 120 characters because the long-string script holds over three thousand.
    SCOPED_TRACE(std::string(c.Rule) + ": " + c.Script.substr(0, 120));
    EXPECT_EQ(Check(c.Script, Strict(c.Rule)).Lines, c.Expected);
    EXPECT_EQ(Check(c.Script, Game(c.Rule)).Lines, c.Expected) << "game";
    // Off by default: the script checks clean.
    EXPECT_TRUE(Check(c.Script).Lines.empty());
  }
}

// A function passed as code cannot choose its parameters freely, so an unused one is no finding.
// The game profile is needed for this: the strict one reports code-with-parameters for such a
// callback. The related warning code-takes-params stays off because it is not selected, which
// leaves the list empty.
TEST(Warnings, UnusedParametersOfFunctionsUsedAsCodeAreNotReported) {
  const std::string script = "function cb takes integer unused returns nothing\nendfunction\n" + F +
                             "call TakesTimer(function cb)\nendfunction\n";
  EXPECT_EQ(Check(script, Game("unused-parameter")).Lines, TLines{});
}

// Natives and library functions by the names the game gives them, for the
// warnings about multiplayer faults and leaks.
const std::string GameNatives =
    "type agent extends handle\ntype player extends agent\ntype widget extends agent\ntype unit extends widget\n"
    "type location extends agent\ntype group extends agent\ntype force extends agent\ntype rect extends agent\n"
    "type effect extends agent\ntype timer extends agent\ntype hashtable extends agent\ntype gamecache extends agent\n"
    "type texttag extends handle\ntype boolexpr extends agent\ntype conditionfunc extends boolexpr\n"
    "globals\n    constant integer JASS_MAX_ARRAY_SIZE = 8192\n    boolean bj_wantDestroyGroup = false\nendglobals\n"
    "native GetLocalPlayer takes nothing returns player\n"
    "native Player takes integer number returns player\n"
    "native GetPlayerId takes player p returns integer\n"
    "native GetTriggerUnit takes nothing returns unit\n"
    "native GetOwningPlayer takes unit u returns player\n"
    "native CreateUnit takes player p, integer id, real x, real y, real face returns unit\n"
    "native KillUnit takes unit u returns nothing\n"
    "native SetUnitVertexColor takes unit u, integer r, integer g, integer b, integer a returns nothing\n"
    "native DisplayTextToPlayer takes player p, real x, real y, string message returns nothing\n"
    "native GetRandomInt takes integer low, integer high returns integer\n"
    "native CreateTimer takes nothing returns timer\n"
    "native TimerStart takes timer t, real timeout, boolean periodic, code handler returns nothing\n"
    "native CreateTextTag takes nothing returns texttag\n"
    "native StoreInteger takes gamecache cache, string m, string k, integer v returns nothing\n"
    "native SyncStoredInteger takes gamecache cache, string m, string k returns nothing\n"
    "native EndGame takes boolean showScores returns nothing\n"
    "native AddSpecialEffect takes string model, real x, real y returns effect\n"
    "native DestroyEffect takes effect e returns nothing\n"
    "native Location takes real x, real y returns location\n"
    "native GetUnitLoc takes unit u returns location\n"
    "native RemoveLocation takes location l returns nothing\n"
    "native GetLocationX takes location l returns real\n"
    "native SetUnitPositionLoc takes unit u, location l returns nothing\n"
    "native CreateGroup takes nothing returns group\n"
    "native DestroyGroup takes group g returns nothing\n"
    "native FirstOfGroup takes group g returns unit\n"
    "native GroupRemoveUnit takes group g, unit u returns nothing\n"
    "native SaveLocationHandle takes hashtable t, integer p, integer c, location l returns boolean\n"
    "native Condition takes code f returns conditionfunc\n"
    "function GetPlayersAll takes nothing returns force\n    return null\nendfunction\n"
    "function GetUnitsInRectAll takes rect r returns group\n    return CreateGroup()\nendfunction\n"
    "function ForGroupBJ takes group g, code callback returns nothing\n"
    "    local boolean wantDestroy = bj_wantDestroyGroup\n    set bj_wantDestroyGroup = false\n"
    "    if wantDestroy then\n        call DestroyGroup(g)\n    endif\nendfunction\n";

// The start of a function with the locals most cases use.
const std::string Fn = "function f takes player p, unit u, rect r, hashtable ht returns nothing\n";

void ExpectFlowCases(const std::vector<TWarningCase>& cases) {
  for (const TWarningCase& c : cases) {
    // The whole script goes into the trace, on lines of its own, so that the line numbers in a
    // failed comparison can be counted off against it.
    SCOPED_TRACE(std::string(c.Rule) + ":\n" + c.Script);
    EXPECT_EQ(CheckAfter(GameNatives, c.Script, Strict(c.Rule)).Lines, c.Expected);
    EXPECT_EQ(CheckAfter(GameNatives, c.Script, Game(c.Rule)).Lines, c.Expected) << "game";
    EXPECT_TRUE(CheckAfter(GameNatives, c.Script, {}).Lines.empty()) << "off by default";
  }
}

// Covers calls that change the game in code that just some of the players run. The rows differ in
// how the checker can learn that the code is local: from the condition itself, through locals and
// globals, through a function that returns the local player, or from an early return.
TEST(Warnings, LocalDesyncInCodeThatRunsForSomePlayers) {
  // Changes the game state, so calling it from a local branch, or giving it to a timer started
  // there, must warn. It is three lines long.
  const std::string kill = "function Kill takes nothing returns nothing\ncall KillUnit(GetTriggerUnit())\nendfunction\n";
  const std::string show = "function Show takes nothing returns nothing\ncall DisplayTextToPlayer(GetLocalPlayer(), 0, 0, "
                           "\"x\")\nendfunction\n";
  const char* const r = "local-desync";
  ExpectFlowCases({
      {r, Fn + "if GetLocalPlayer() == p then\ncall CreateUnit(p, 'hfoo', 0, 0, 0)\nendif\nendfunction\n",
       {"3 warning local-desync"}},
      // The other branch of !=, either order, every branch from the first local condition on.
      {r, Fn + "if p != GetLocalPlayer() then\nelseif true then\ncall KillUnit(u)\nelse\ncall KillUnit(u)\nendif\n"
       "endfunction\n", {"4 warning local-desync", "6 warning local-desync"}},
      {r, Fn + "if true then\ncall KillUnit(u)\nelseif GetLocalPlayer() == p then\ncall GetRandomInt(0, 1)\nendif\n"
       "endfunction\n", {"5 warning local-desync"}},
      {r, Fn + "local player lp = GetLocalPlayer()\nif true then\ncall KillUnit(u)\nelseif lp == p then\n"
       "call KillUnit(u)\nendif\nendfunction\n", {"6 warning local-desync"}},
      // Through locals that hold the local player or a comparison with it, and values made from it.
      {r, Fn + "local player lp = GetLocalPlayer()\nlocal boolean mine = lp == p\nif mine then\ncall KillUnit(u)\n"
       "endif\nif GetPlayerId(lp) == 0 then\ncall KillUnit(u)\nendif\nendfunction\n",
       {"5 warning local-desync", "8 warning local-desync"}},
      // A global set after the code that reads it, and a function that returns it.
      {r, "globals\nplayer LP = null\nendglobals\nfunction Mine takes nothing returns player\nreturn LP\nendfunction\n" +
       Fn + "if LP == p then\ncall KillUnit(u)\nendif\nif Mine() == p then\ncall KillUnit(u)\nendif\nendfunction\n"
       "function Init takes nothing returns nothing\nset LP = GetLocalPlayer()\nendfunction\n",
       {"9 warning local-desync", "12 warning local-desync"}},
      // After a return that the other players take, to the end of the function.
      {r, Fn + "if GetLocalPlayer() != p then\nreturn\nendif\nloop\ncall KillUnit(u)\nendloop\nendfunction\n",
       {"6 warning local-desync"}},
      {r, Fn + "if true then\nif GetLocalPlayer() == p then\nreturn\nendif\nendif\ncall KillUnit(u)\nendfunction\n",
       {"7 warning local-desync"}},
      // A function of the script that changes the game, and a timer whose callback does.
      {r, kill + show + Fn + "local timer t = CreateTimer()\nif GetLocalPlayer() == p then\ncall Kill()\ncall Show()\n"
       "call TimerStart(t, 1, false, function Kill)\ncall TimerStart(t, 1, false, function Show)\nendif\nendfunction\n",
       {"10 warning local-desync", "12 warning local-desync"}},
      // Safe: text, visuals, texttags, the game cache's sync, quitting; a string chosen locally.
      {r, Fn + "local string model = \"\"\nlocal gamecache c = null\nif GetLocalPlayer() == p then\n"
       "call DisplayTextToPlayer(p, 0, 0, \"hi\")\ncall SetUnitVertexColor(u, 255, 0, 0, 255)\ncall CreateTextTag()\n"
       "call StoreInteger(c, \"a\", \"b\", 1)\ncall SyncStoredInteger(c, \"a\", \"b\")\ncall EndGame(false)\n"
       "set model = \"glow.mdx\"\nendif\ncall DestroyEffect(AddSpecialEffect(model, 0, 0))\nendfunction\n", {}},
      // Every branch making the same calls: the effect made for every player.
      {r, Fn + "if GetLocalPlayer() == p then\ncall DestroyEffect(AddSpecialEffect(\"glow.mdx\", 0, 0))\nelse\n"
       "call DestroyEffect(AddSpecialEffect(\"\", 0, 0))\nendif\nendfunction\n", {}},
      // Conditions that every player agrees on; the else of a synced if after a local return inside it.
      {r, "globals\nplayer Chosen = null\nendglobals\n" + Fn + "if p == Player(0) or Chosen == p then\n"
       "call KillUnit(u)\nendif\nif true then\nif GetLocalPlayer() == p then\nreturn\nendif\nelse\ncall KillUnit(u)\n"
       "endif\nendfunction\nfunction Init takes nothing returns nothing\nset Chosen = Player(1)\nendfunction\n", {}},
      // A function that calls itself in a local branch.
      {r, "function R takes player p, integer n returns nothing\nif GetLocalPlayer() == p and n > 0 then\n"
       "call R(p, n - 1)\nendif\nendfunction\n", {}},
  });
}

// Covers objects that are created and never released: given straight to a call, dropped, left in a
// local, or overwritten. The last row holds the ways in which an object counts as taken care of,
// and must give nothing.
TEST(Warnings, HandleLeakOfNewObjects) {
  // Destroys its parameter, so handing it a new location counts as releasing that location. The
  // checker has to look into the function to know this.
  const std::string clean = "function Clean takes location l returns nothing\ncall RemoveLocation(l)\nendfunction\n";
  const std::string use = "function Use takes unit u, location l returns nothing\ncall SetUnitPositionLoc(u, l)\n"
                          "endfunction\n";
  const char* const r = "handle-leak";
  ExpectFlowCases({
      // Passed straight to what neither keeps nor destroys it (a function of the script among them).
      {r, use + Fn + "call SetUnitPositionLoc(u, GetUnitLoc(u))\ncall Use(u, GetUnitLoc(u))\n"
       "call GetLocationX(Location(0, 0))\nendfunction\n",
       {"5 warning handle-leak", "6 warning handle-leak", "7 warning handle-leak"}},
      // Kept in a local that is never released, given again while it holds one, or dropped.
      {r, Fn + "local location a = GetUnitLoc(u)\nlocal location b = Location(0, 0)\nset b = Location(1, 1)\n"
       "call RemoveLocation(b)\ncall GetUnitLoc(u)\nendfunction\n",
       {"6 warning handle-leak", "2 warning handle-leak", "3 warning handle-leak"}},
      // A global given a new object while the one it holds was not destroyed.
      {r, "globals\nlocation udg_l = null\nendglobals\n" + Fn + "set udg_l = GetUnitLoc(u)\nset udg_l = GetUnitLoc(u)\n"
       "call RemoveLocation(udg_l)\nset udg_l = GetUnitLoc(u)\nendfunction\n", {"6 warning handle-leak"}},
      // The group functions destroy their group only after bj_wantDestroyGroup = true, each time.
      {r, Fn + "set bj_wantDestroyGroup = true\ncall ForGroupBJ(GetUnitsInRectAll(r), null)\n"
       "call ForGroupBJ(GetUnitsInRectAll(r), null)\nendfunction\n", {"4 warning handle-leak"}},
      // Destroyed, stored, returned, passed to a function that destroys it; shared objects.
      {r, clean + Fn + "local location a = GetUnitLoc(u)\nlocal location b = GetUnitLoc(u)\n"
       "local location c = GetUnitLoc(u)\nlocal location d\nif true then\nset d = GetUnitLoc(u)\nelse\n"
       "set d = Location(0, 0)\nendif\ncall RemoveLocation(a)\ncall SaveLocationHandle(ht, 0, 0, b)\ncall Clean(c)\n"
       "call RemoveLocation(d)\ncall DestroyEffect(AddSpecialEffect(\"x\", 0, 0))\ncall Clean(GetUnitLoc(u))\n"
       "call GetPlayersAll()\ncall Condition(null)\nendfunction\n"
       "function g takes unit u returns location\nlocal location l = GetUnitLoc(u)\nreturn l\nendfunction\n", {}},
  });
}

// A local that holds an agent must be null on each path out of the function. The report belongs to
// the point where the path leaves, not to the declaration.
TEST(Warnings, LocalNotNulledOnEveryPath) {
  const char* const r = "local-not-nulled";
  ExpectFlowCases({
      {r, Fn + "local unit v = GetTriggerUnit()\ncall KillUnit(v)\nendfunction\n", {"4 warning local-not-nulled"}},
      // Reported where a path leaves with it set, once per local.
      {r, Fn + "local unit v = GetTriggerUnit()\nif v == u then\nreturn\nendif\nset v = null\nendfunction\n",
       {"4 warning local-not-nulled"}},
      {r, Fn + "local unit v = GetTriggerUnit()\nif v == u then\nset v = null\nendif\nendfunction\n",
       {"6 warning local-not-nulled"}},
      // Nulled on every path, returned, players, parameters, handles that are not agents, never set.
      {r, Fn + "local unit v = GetTriggerUnit()\nlocal unit w\nlocal player q = GetOwningPlayer(u)\n"
       "local texttag t = CreateTextTag()\nif v == u then\nset v = null\nreturn\nelse\nset v = null\nendif\n"
       "endfunction\nfunction g takes nothing returns unit\nlocal unit v = GetTriggerUnit()\nreturn v\nendfunction\n",
       {}},
      // The loop that takes units out of a group until none is left ends with the local null.
      {r, Fn + "local group g = CreateGroup()\nlocal unit v\nloop\nset v = FirstOfGroup(g)\nexitwhen v == null\n"
       "call GroupRemoveUnit(g, v)\nendloop\ncall DestroyGroup(g)\nset g = null\nendfunction\n", {}},
  });
}

TEST(Warnings, ArrayIndexRangeWithNamedConstants) {
  ExpectFlowCases({
      {"array-index-range",
       "globals\ninteger array a\nconstant integer LIMIT = 9000\nconstant integer ALIAS = LIMIT\n"
       "constant integer SMALL = 100\ninteger big = 9000\nendglobals\n" + Fn +
       "set a[JASS_MAX_ARRAY_SIZE] = a[LIMIT]\nset a[-SMALL] = a[ALIAS]\nset a[SMALL] = a[big] + a[JASS_MAX_ARRAY_SIZE - 1]\n"
       "endfunction\n",
       {"9 warning array-index-range", "9 warning array-index-range", "10 warning array-index-range",
        "10 warning array-index-range"}},
  });
}

// An error and a warning about the same declaration must both come through, even though
// diagnostics that follow from one mistake might be merged.
TEST(Warnings, NeitherHideNorAreHiddenByErrors) {
  // The parameter hides a global and its type is undeclared: one token, a
  // warning and an error.
  const std::string script = G + "function p takes nosuchtype count returns nothing\nendfunction\n";
  EXPECT_EQ(Check(script).Lines, (TLines{"5 undeclared-identifier"}));
  // The error comes before the warning of the same line. The parentheses around TLines are needed
  // because the preprocessor does not see braces as grouping: the comma inside the list would
  // otherwise split the macro's arguments.
  EXPECT_EQ(Check(script, Strict("shadow-global")).Lines,
            (TLines{"5 undeclared-identifier", "5 warning shadow-global"}));
}

// Runs one script with a single shadow-global finding twice, to show that a warning leaves the
// exit status at 0 and that the same finding makes the run fail once warnings count as errors.
TEST(Warnings, CountApartAndLeaveTheExitStatus) {
  const std::string script = G + F + "local integer count = 1\nendfunction\n";
  TOutcome warned = Check(script, Strict("shadow-global"));
  EXPECT_EQ(warned.Status, 0);
  EXPECT_EQ(warned.Errors, 0u);
  EXPECT_EQ(warned.Warnings, 1u);
  TRuleSettings strict = Strict("shadow-global");
  // Set on top of the selection, not in place of it: the rule is off by default, and the second
  // run expects the same single finding as the first.
  strict.WarningsAsErrors = true;
  TOutcome failed = Check(script, strict);
  EXPECT_EQ(failed.Status, 1);
  EXPECT_EQ(failed.Errors, 1u);
  // The finding moved from the warning count to the error count, and its text lost the word
  // "warning", so the severity of the diagnostic itself was changed and not just the exit status.
  EXPECT_EQ(failed.Lines, (TLines{"6 shadow-global"}));
}

// Applies lists one after the other to the same settings, as repeated options on a command line
// would be, and looks at the severity that one kind ends up with.
TEST(RuleOptions, ApplyInOrderAndTheLaterWins) {
  struct TStep {
    TRuleAction Action;
    const char* List;
  };
  struct TCase {
    const char* What;
    // May be empty; the case then shows the default severity of the kind.
    std::vector<TStep> Steps;
    TErrorKind Kind;
    TSeverity Expected;
  };
  // Select and Warn differ. Select brings a rule that is off back at its own severity:
  // type-mismatch ignored and then selected through "all" is an error again. It leaves a severity
  // that is already set alone, so type-mismatch lowered by Warn stays a warning after "all". Error
  // needs no select before it. The list " warnings , " shows that blanks and an empty name after
  // the last comma are allowed.
  const TCase cases[] = {
      {"an opt-in warning is off", {}, ekShadowGlobal, TSeverity::Off},
      {"select turns it on as a warning", {{TRuleAction::Select, "shadow-global"}}, ekShadowGlobal, TSeverity::Warning},
      {"the warnings group", {{TRuleAction::Select, " warnings , "}}, ekUninitLocal, TSeverity::Warning},
      {"the recommended group", {{TRuleAction::Select, "recommended"}}, ekLocalDesync, TSeverity::Warning},
      {"recommended holds uninit-local", {{TRuleAction::Select, "recommended"}}, ekUninitLocal, TSeverity::Warning},
      {"recommended leaves the hygiene warnings out", {{TRuleAction::Select, "recommended"}}, ekUnusedLocal,
       TSeverity::Off},
      {"recommended leaves local-not-nulled out", {{TRuleAction::Select, "recommended"}}, ekLocalNotNulled,
       TSeverity::Off},
      {"select after ignore", {{TRuleAction::Ignore, "warnings"}, {TRuleAction::Select, "shadow-param"}},
       ekShadowParam, TSeverity::Warning},
      {"ignore after select", {{TRuleAction::Select, "warnings"}, {TRuleAction::Ignore, "shadow-param"}},
       ekShadowParam, TSeverity::Off},
      {"select brings an ignored error back as an error",
       {{TRuleAction::Ignore, "type-mismatch"}, {TRuleAction::Select, "all"}}, ekTypeMismatch, TSeverity::Error},
      {"select leaves a severity that was set", {{TRuleAction::Warn, "type-mismatch"}, {TRuleAction::Select, "all"}},
       ekTypeMismatch, TSeverity::Warning},
      {"error makes a warning an error", {{TRuleAction::Error, "shadow-global"}}, ekShadowGlobal, TSeverity::Error},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TRuleSettings rules;
    std::string error;
    // An assertion, so the test ends at the first list that is refused: the severity compared
    // below would come from an unfinished sequence of steps.
    for (const TStep& step : c.Steps) ASSERT_TRUE(ApplyRuleList(rules, step.Action, step.List, error)) << error;
    EXPECT_EQ(rules.Severity[c.Kind], c.Expected);
  }
}

// Checks the refusal twice, in ApplyRuleList itself and through ParseOptions, which must hand the
// same message on in its Error.
TEST(RuleOptions, UnknownNamesAreRefusedAndChangeNothing) {
  TRuleSettings rules;
  std::string error;
  // The valid name stands before the unknown one on purpose. If names were applied while the list
  // is read, type-mismatch would already be off when the bad name is met; the check of its
  // severity below shows that a refused list has no effect at all.
  EXPECT_FALSE(ApplyRuleList(rules, TRuleAction::Ignore, "type-mismatch,no-such-rule", error));
  EXPECT_EQ(error, "unknown rule 'no-such-rule'; vorlane --rules lists them");
  EXPECT_EQ(rules.Severity[ekTypeMismatch], TSeverity::Error);

  // The count passed to ParseOptions includes the program name, hence 4 for two words of option,
  // one file and the program.
  const char* argv[] = {"vorlane", "--select", "warnings,bogus", "map.j"};
  TOptions options = ParseOptions(4, argv);
  EXPECT_EQ(options.Error, "unknown rule 'bogus'; vorlane --rules lists them");
  // This option is written with "=" and its value in one argument, where the others give the value
  // as an argument of its own.
  const char* profile[] = {"vorlane", "--profile=lenient"};
  EXPECT_EQ(ParseOptions(2, profile).Error, "unknown profile 'lenient'; the profiles are strict, game");
  const char* explain[] = {"vorlane", "--explain", "nothing-like-it"};
  EXPECT_FALSE(ParseOptions(3, explain).Error.empty());
}

// A long list with many repeats must be accepted and end in the same state as a short one.
TEST(RuleOptions, ThousandsOfNames) {
  std::string list;
  // Even steps add type-mismatch with blanks around the comma and odd steps add shadow-global
  // without, 2500 of each. The last step, 4999, is odd, so the list ends in a comma.
  for (int i = 0; i < 5000; ++i) list += i % 2 ? "shadow-global," : "type-mismatch , ";
  TRuleSettings rules;
  std::string error;
  // Warn works in both directions here: it lowers type-mismatch from an error and raises
  // shadow-global from off.
  ASSERT_TRUE(ApplyRuleList(rules, TRuleAction::Warn, list, error));
  EXPECT_EQ(rules.Severity[ekTypeMismatch], TSeverity::Warning);
  EXPECT_EQ(rules.Severity[ekShadowGlobal], TSeverity::Warning);
}

TEST(RuleOptions, IgnoredErrorsReportNothing) {
  const std::string script = F + "local integer i = 1.5\nendfunction\n";
  EXPECT_EQ(Check(script).Lines, (TLines{"2 type-mismatch"}));
  TRuleSettings rules;
  std::string error;
  ASSERT_TRUE(ApplyRuleList(rules, TRuleAction::Ignore, "type-mismatch", error));
  TOutcome outcome = Check(script, rules);
  EXPECT_TRUE(outcome.Lines.empty());
  // An ignored error must not fail the run either, so the status is checked besides the empty
  // list.
  EXPECT_EQ(outcome.Status, 0);
}

// A script with at most one suppression comment in effect, and what is left after it. Because
// unused-suppression is selected, an empty list says two things: the error was hidden, and the
// comment was of use.
struct TSuppressionCase {
  const char* What;
  std::string Script;
  TLines Expected;  // with --select unused-suppression
};

TEST(Suppressions, HideWhatTheySayAndReportWhatHidNothing) {
  const std::string bad = "local integer i = 1.5";  // type-mismatch on line 2
  const TSuppressionCase cases[] = {
      {"none", F + bad + "\nendfunction\n", {"2 type-mismatch"}},
      {"end of the line", F + bad + " // vorlane: ignore\nendfunction\n", {}},
      {"end of the line, that rule", F + bad + " //vorlane:ignore[type-mismatch]\nendfunction\n", {}},
      {"blanks in the list, a remark after it",
       F + bad + " // vorlane: ignore[ invalid-float , type-mismatch ] converted later\nendfunction\n", {}},
      {"another rule hides nothing", F + bad + " // vorlane: ignore[invalid-float]\nendfunction\n",
       {"2 type-mismatch", "2 warning unused-suppression"}},
      {"own line: the next line", F + "    // vorlane: ignore[type-mismatch]\n" + bad + "\nendfunction\n", {}},
      {"own line does not hide its own line's neighbours",
       F + bad + "\n// vorlane: ignore\nendfunction\n", {"2 type-mismatch", "3 warning unused-suppression"}},
      {"a group name", F + bad + " // vorlane: ignore[all]\nendfunction\n", {}},
      {"an unknown name is reported, the others count",
       F + bad + " // vorlane: ignore[bogus,type-mismatch]\nendfunction\n", {"2 warning unused-suppression"}},
      {"malformed: no closing bracket", F + bad + " // vorlane: ignore[type-mismatch\nendfunction\n",
       {"2 type-mismatch", "2 warning unused-suppression"}},
      {"malformed: another directive", F + bad + " // vorlane: disable\nendfunction\n",
       {"2 type-mismatch", "2 warning unused-suppression"}},
      {"malformed: glued word", F + bad + " // vorlane: ignored\nendfunction\n",
       {"2 type-mismatch", "2 warning unused-suppression"}},
      {"whole file, from below", F + bad + "\nendfunction\n// vorlane: ignore-file[type-mismatch]\n", {}},
      {"whole file, every rule", "// vorlane: ignore-file\n" + F + bad + "\nendfunction\n", {}},
      {"inside a string it is no comment", F + "local string s = \"// vorlane: ignore\"\n" + bad + "\nendfunction\n",
       {"3 type-mismatch"}},
      {"an empty list hides nothing", F + bad + " // vorlane: ignore[]\nendfunction\n",
       {"2 type-mismatch", "2 warning unused-suppression"}},
  };
  for (const TSuppressionCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Check(c.Script, Strict("unused-suppression")).Lines, c.Expected);
  }
}

// Hiding a diagnostic must take it out of the error count and the exit status as well as out of
// the report; otherwise a run could fail without showing a reason.
TEST(Suppressions, HiddenDiagnosticsCountNowhere) {
  TOutcome outcome = Check(F + "local integer i = 1.5 // vorlane: ignore\nendfunction\n");
  EXPECT_EQ(outcome.Status, 0);
  EXPECT_EQ(outcome.Errors, 0u);
  EXPECT_TRUE(outcome.Lines.empty());
}

// Guards the reading of suppression comments against large input: 200 comments, each with a list
// of 5000 names.
TEST(Suppressions, HugeListsAndManyComments) {
  std::string list;
  // Each name with its comma is 14 characters, so one list is 70,000 characters long and the whole
  // script about 14 million.
  for (int i = 0; i < 5000; ++i) list += "type-mismatch,";
  std::string script = F;
  // The number in the name keeps the locals apart; equal names would add already-declared errors
  // that the list does not hide.
  for (int i = 0; i < 200; ++i) script += "local integer i" + std::to_string(i) + " = 1.5 // vorlane: ignore[" + list + "]\n";
  script += "endfunction\n";
  TOutcome outcome = Check(script, Strict("unused-suppression"));
  // Empty even with unused-suppression selected: neither the repeats of one name nor the comma at
  // the end of a list counts as a name that hid nothing.
  EXPECT_TRUE(outcome.Lines.empty());
  EXPECT_EQ(outcome.Status, 0);
}

// Returns the whole file as it is on disk, without translating line ends. A file that cannot be
// opened gives an empty string and no error, so a wrong path shows up later, as a text that is not
// found.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps the written documentation in step with the rule table: the generated text must appear in
// both files word for word, including its blanks and line ends.
TEST(RuleDocs, ManualAndManualPageListEveryRuleFromTheTable) {
  // VORLANE_TEST_DATA has to be a macro for a string literal, since it is joined with the rest of
  // the path by writing the two side by side. The doc directory is looked up next to the one it
  // names.
  const std::string manual = ReadFile(VORLANE_TEST_DATA "/../doc/manual.md");
  const std::string man = ReadFile(VORLANE_TEST_DATA "/../doc/vorlane.1.in");
  // On a mismatch the message prints the generated text, which is what the file has to contain
  // after a change to the table.
  EXPECT_NE(manual.find(RulesMarkdown()), std::string::npos) << "the manual's rule table should be:\n" << RulesMarkdown();
  EXPECT_NE(man.find(RulesRoff()), std::string::npos) << "the manual page's rule list should be:\n" << RulesRoff();
}

// Goes through the whole table, so a new kind without an explanation fails here under its own
// code.
TEST(RuleDocs, EveryReportedRuleIsExplained) {
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
    SCOPED_TRACE(info.Code);
    std::string text = ExplainText(info.Code, English());
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // text begins with the code and a colon, without scanning the rest.
    EXPECT_EQ(text.rfind(std::string(info.Code) + ": ", 0), 0u);
    // A kind that is not raised still needs the heading checked above, but may lack a reason, an
    // example and a remedy.
    if (!info.Raised) continue;
    EXPECT_FALSE(info.Why.empty());
    EXPECT_FALSE(info.Example.empty());
    EXPECT_FALSE(info.Fix.empty());
  }
  // An unknown name gives an empty text, which a caller can tell apart from each explanation, as
  // those start with their code.
  EXPECT_EQ(ExplainText("no-such-rule", English()), "");
}

}  // namespace
