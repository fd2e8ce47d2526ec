// The parser on hostile input: every prefix of a real program, token soup,
// huge names and parameter lists, and nesting deep enough to exhaust the
// stack. The check must always end at the end of the text with diagnostics,
// or, for too deep nesting, with a failure of that document only.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "check/Checker.h"
#include "documents/DiagnosticCodes.h"
#include "documents/Failure.h"
#include "documents/Rules.h"
#include "parser/Statements.h"
#include "types/Scopes.h"

class ParserRobustness : public testing::Test {};

namespace {

const char* const Natives = R"(type agent extends handle
type unit extends agent
native GetUnit takes integer id returns unit
native KillUnit takes unit u returns nothing
native Run takes code c returns nothing
)";

const char* const Program = R"(globals
    constant integer LIMIT = 10
    integer array counts
    unit hero = null
    real rate = .5
endglobals
function Helper takes nothing returns nothing
endfunction
constant function Twice takes integer x returns integer
    return x * 2
endfunction
function Main takes integer n, unit u returns boolean
    local integer i = 0
    local string s = "a\tb" + "c"
    local integer array marks
    set counts[0] = $FF + 0x1F + 017 + 'A000'
    loop
        exitwhen i >= n or not (i < LIMIT)
        if i == 1 then
            call KillUnit(u)
        elseif i > 2 and i != 5 then
            debug set marks[i] = Twice(i) - -1
        else
            call Run(function Helper)
        endif
        set i = i + 1
    endloop
    return hero == GetUnit(n) // the end
endfunction
)";

// Checks the texts as consecutive documents, as the driver does; answers the
// messages of the last one, or the failure kind when it failed.
std::vector<std::string> CheckTexts(const std::vector<std::string>& texts, std::string* failure = nullptr) {
  TChecker checker;
  checker.BeginCheckRun();
  std::vector<std::string> messages;
  for (const std::string& text : texts) {
    TScope* scope = checker.NewDocumentScope();
    TDocumentInfo* document = checker.OpenDocument(text.c_str());
    scope->Document = document;
    bool finished = false;
    try {
      checker.ParseDocument(*scope);
      EXPECT_EQ(checker.CurrentToken.Kind, ttEnd);
      EXPECT_EQ(checker.CurrentScope, nullptr);
      // The checker releases the documents of the scopes it keeps.
      checker.TopScopes.push_back(scope);
      finished = true;
    } catch (const TFailure& f) {
      checker.ResetParserState();
      checker.ForgetScopeNames(*scope);
      if (failure) *failure = f.Kind;
    }
    messages.clear();
    for (const TParseError* e = document->FirstError; e; e = e->Next)
      messages.push_back(std::to_string(e->Line + 1) + ": " + ErrorMessage(*e));
    if (!finished) checker.FreeDocument(document);
  }
  return messages;
}

TEST_F(ParserRobustness, TheSampleProgramIsClean) {
  EXPECT_EQ(CheckTexts({Natives, Program}), std::vector<std::string>{});
}

TEST_F(ParserRobustness, EveryPrefixOfAProgramEndsWithDiagnosticsOnly) {
  const std::string program = Program;
  for (std::size_t length = 0; length <= program.size(); ++length) {
    std::string failure;
    CheckTexts({Natives, program.substr(0, length)}, &failure);
    ASSERT_EQ(failure, "") << "prefix of " << length << " bytes";
  }
}

TEST_F(ParserRobustness, TokenSoupNeverStopsTheCheck) {
  const std::vector<std::string> vocabulary = {
      "globals", "endglobals", "function", "endfunction", "native", "constant", "type", "extends", "takes",
      "returns", "nothing", "local", "array", "set", "call", "return", "if", "then", "elseif", "else", "endif",
      "loop", "endloop", "exitwhen", "debug", "and", "or", "not", "null", "true", "false", "integer", "real",
      "code", "unit", "x", "f", "GetUnit", "(", ")", "[", "]", ",", "=", "==", "<", "+", "-", "*", "/", "1",
      "1.5", "\"s\"", "'A000'", "\n", "\n", "\n", "#", "$", "0x", "'", "\""};
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int tokens = 1 + static_cast<int>(random() % 200);
    for (int i = 0; i < tokens; ++i) text += vocabulary[random() % vocabulary.size()] + " ";
    std::string failure;
    CheckTexts({Natives, text}, &failure);
    ASSERT_EQ(failure, "") << text;
  }
}

TEST_F(ParserRobustness, LongNamesAreQuotedWholeOrCutAsTheMessageSays) {
  const std::string name(10000, 'n');
  auto messages = CheckTexts({"globals\ninteger " + name + "\nreal " + name + "\ninteger y = " + name +
                              "x\nendglobals\n"});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "3: '" + name.substr(0, 255) + "' has already been declared as a variable");
  EXPECT_EQ(messages[1], "4: Undeclared identifier '" + name + "x'");
}

TEST_F(ParserRobustness, HugeParameterListsAreCounted) {
  std::string natives = "native Many takes integer p0";
  std::string call = "function F takes nothing returns nothing\ncall Many(0";
  for (int i = 1; i < 100000; ++i) {
    natives += ", integer p" + std::to_string(i);
    if (i < 99999) call += ", " + std::to_string(i);
  }
  natives += " returns nothing\n";
  call += ")\nendfunction\n";
  EXPECT_EQ(CheckTexts({natives, call}),
            std::vector<std::string>{"2: Function 'Many' needs 100000 parameters, but found 99999"});
}

// Each nesting form, a million deep: a failure of that document, after
// which the next document is checked as usual.
TEST_F(ParserRobustness, DeepNestingFailsTheDocumentNotTheRun) {
  const int depth = 1000000;
  auto repeat = [](const std::string& piece, int n) {
    std::string s;
    s.reserve(piece.size() * n);
    for (int i = 0; i < n; ++i) s += piece;
    return s;
  };
  const std::vector<std::string> deepTexts = {
      "globals\ninteger x = " + repeat("(", depth) + "1" + repeat(")", depth) + "\nendglobals\n",
      "globals\nboolean b = " + repeat("not ", depth) + "true\nendglobals\n",
      "globals\ninteger x = " + repeat("- ", depth) + "1\nendglobals\n",
      "native N takes integer i returns integer\nglobals\ninteger x = " + repeat("N(", depth) + "1" +
          repeat(")", depth) + "\nendglobals\n",
      "function f takes nothing returns nothing\n" + repeat("if true then\n", depth) + "endfunction\n",
      "function f takes nothing returns nothing\n" + repeat("loop\n", depth) + "endfunction\n",
  };
  for (const std::string& deep : deepTexts) {
    std::string failure;
    CheckTexts({deep}, &failure);
    EXPECT_EQ(failure, "ENestingTooDeep") << deep.substr(0, 60);
    EXPECT_EQ(CheckTexts({Natives, Program}), std::vector<std::string>{});
  }
}

// Runs `work` on a thread whose stack is `bytes` large (the Windows default
// is 1 MiB), so that running out of it shows as a crash of the test.
void RunWithStack(std::size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Sanitizers make every frame several times larger: their builds get the
// room the frames need, the others the 1 MiB of the Windows default.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t TestStackSize = 4 << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t TestStackSize = 4 << 20;
#else
constexpr std::size_t TestStackSize = 1 << 20;
#endif
#else
constexpr std::size_t TestStackSize = 1 << 20;
#endif

// One rule for every form of nesting: N nested ifs, loops, parentheses, call
// argument lists, array indexes (in an expression or a set target) and
// prefix operators all pass for N up to the limit and all fail above it;
// the deepest allowed nesting of each form is checked on a 1 MiB stack.
TEST_F(ParserRobustness, NestingLimitCountsEveryFormAlike) {
  auto repeat = [](const std::string& piece, std::uint32_t n) {
    std::string s;
    for (std::uint32_t i = 0; i < n; ++i) s += piece;
    return s;
  };
  using TMake = std::function<std::string(std::uint32_t)>;
  const std::string head =
      "function f takes integer x returns integer\nreturn x\nendfunction\n"
      "function t takes nothing returns nothing\nlocal integer array a\nlocal integer i = 0\nlocal boolean b = true\n";
  const std::vector<std::pair<const char*, TMake>> forms = {
      {"if", [&](std::uint32_t n) { return head + repeat("if b then\n", n) + "set i = 1\n" + repeat("endif\n", n) + "endfunction\n"; }},
      {"loop", [&](std::uint32_t n) { return head + repeat("loop\n", n) + "exitwhen b\n" + repeat("endloop\n", n) + "endfunction\n"; }},
      {"parentheses", [&](std::uint32_t n) { return head + "set i = " + repeat("(", n) + "1" + repeat(")", n) + "\nendfunction\n"; }},
      {"calls", [&](std::uint32_t n) { return head + "set i = " + repeat("f(", n) + "1" + repeat(")", n) + "\nendfunction\n"; }},
      {"indexes", [&](std::uint32_t n) { return head + "set i = " + repeat("a[", n) + "0" + repeat("]", n) + "\nendfunction\n"; }},
      // The index of a set target is a bracket pair like any other.
      {"set target index", [&](std::uint32_t n) {
         return head + "set a[" + repeat("a[", n - 1) + "0" + repeat("]", n - 1) + "] = 1\nendfunction\n";
       }},
      {"not", [&](std::uint32_t n) { return head + "set b = " + repeat("not ", n) + "b\nendfunction\n"; }},
      {"minus", [&](std::uint32_t n) { return head + "set i = " + repeat("- ", n) + "1\nendfunction\n"; }},
      {"if and parentheses", [&](std::uint32_t n) {
         return head + repeat("if b then\n", n / 2) + "set i = " + repeat("(", n - n / 2) + "1" + repeat(")", n - n / 2) +
                "\n" + repeat("endif\n", n / 2) + "endfunction\n";
       }},
  };
  for (const auto& [name, make] : forms) {
    SCOPED_TRACE(name);
    const std::string deepest = make(MaxNestingDepth);
    const std::string tooDeep = make(MaxNestingDepth + 1);
    RunWithStack(TestStackSize, [&] {
      std::string failure;
      EXPECT_EQ(CheckTexts({deepest}, &failure), std::vector<std::string>{});
      EXPECT_EQ(failure, "");
      CheckTexts({tooDeep}, &failure);
      EXPECT_EQ(failure, "ENestingTooDeep");
    });
  }
}

// Counts each rule's diagnostics in the last input, and its failure.
class TCountingSink : public TCheckSink {
 public:
  void ReportFile(const TFileReport& file) override {
    Counts.clear();
    Failure = file.Failure ? std::string(file.Failure->Kind) : "";
    if (!file.Document) return;
    for (const TParseError* error = file.Document->FirstError; error; error = error->Next)
      ++Counts[std::string(DiagnosticCode(error->Kind))];
  }
  void FinishFile(const TFileReport&) override {}
  void FinishRun(const TRunTotals&) override {}
  std::map<std::string, std::size_t> Counts;
  std::string Failure;
};

// The warnings that follow values and paths, on shapes that would make a
// careless implementation quadratic or deep: local-player branches nested to
// the limit, a thousand leaking locals left by a thousand returns, a long
// function that calls itself in local branches on a global set at its end.
TEST_F(ParserRobustness, FlowWarningsOnHostileShapes) {
  const std::string natives =
      "type agent extends handle\ntype player extends agent\ntype unit extends agent\ntype location extends agent\n"
      "native GetLocalPlayer takes nothing returns player\nnative KillUnit takes unit u returns nothing\n"
      "native GetUnitLoc takes unit u returns location\nnative RemoveLocation takes location l returns nothing\n";
  auto repeat = [](const std::string& piece, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += piece;
    return s;
  };
  std::string nested = "function f takes player p, unit u returns nothing\n";
  for (std::uint32_t level = 0; level + 1 < MaxNestingDepth; ++level)
    nested += level % 2 ? "if GetLocalPlayer() != p then\nelse\n" : "if GetLocalPlayer() == p then\n";
  nested += "call KillUnit(u)\nreturn\n" + repeat("endif\n", MaxNestingDepth - 1) + "call KillUnit(u)\nendfunction\n";
  std::string locals = "function g takes unit u returns nothing\n";
  for (int i = 0; i < 1000; ++i) locals += "local location l" + std::to_string(i) + " = GetUnitLoc(u)\n";
  for (int i = 0; i < 1000; ++i) locals += "if u == null then\nreturn\nendif\ncall RemoveLocation(l" + std::to_string(i) + ")\n";
  locals += "endfunction\n";
  const std::string recursive = "globals\nplayer LP = null\nendglobals\nfunction h takes player p, unit u returns nothing\n" +
                                repeat("if LP == p then\ncall h(p, u)\ncall KillUnit(u)\nendif\n", 20000) +
                                "endfunction\nfunction init takes nothing returns nothing\nset LP = GetLocalPlayer()\n"
                                "endfunction\n";
  struct TCase {
    const char* What;
    const std::string& Script;
    std::map<std::string, std::size_t> Expected;
  } cases[] = {
      // The innermost call and the one after the branches (a return was taken in them).
      {"nested", nested, {{"local-desync", 2}, {"unused-parameter", 0}}},
      // Each local is reported once, where the first return leaves with it
      // set; each is destroyed on the way, so none leaks.
      {"locals", locals, {{"local-not-nulled", 1000}, {"handle-leak", 0}}},
      {"recursive", recursive, {{"local-desync", 20000}}},
  };
  TRuleSettings rules;
  std::string error;
  ASSERT_TRUE(ApplyRuleList(rules, TRuleAction::Select, "warnings", error)) << error;
  RunWithStack(TestStackSize, [&] {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.What);
      TChecker checker;
      TCountingSink sink;
      const std::vector<TCheckInput> inputs{{"natives.j", &natives}, {"map.j", &c.Script}};
      checker.CheckInputs(inputs, sink, rules);
      EXPECT_EQ(sink.Failure, "");
      for (const auto& [code, count] : c.Expected) EXPECT_EQ(sink.Counts[code], count) << code;
    }
  });
}

}  // namespace
