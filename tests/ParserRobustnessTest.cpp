// The parser on hostile input: every prefix of a real program, token soup,
// huge names and parameter lists, and nesting deep enough to exhaust the
// stack. The check must always end at the end of the text with diagnostics,
// or, for too deep nesting, with a failure of that document only.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "documents/Failure.h"
#include "parser/Statements.h"
#include "types/Scopes.h"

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
  ResetChecker();
  std::vector<std::string> messages;
  std::vector<TDocumentInfo*> documents;
  for (const std::string& text : texts) {
    TScope* scope = NewDocumentScope();
    TDocumentInfo* document = OpenDocument(text.c_str());
    documents.push_back(document);
    scope->Document = document;
    try {
      ParseDocument(*scope);
      EXPECT_EQ(CurrentToken.Kind, ttEnd);
      EXPECT_EQ(CurrentScope, nullptr);
      TopScopes.push_back(scope);
    } catch (const TFailure& f) {
      ResetParserState();
      if (failure) *failure = f.Kind;
    }
    messages.clear();
    for (const TParseError* e = document->FirstError; e; e = e->Next)
      messages.push_back(std::to_string(e->Line + 1) + ": " + ErrorMessage(*e));
  }
  for (TDocumentInfo* document : documents) FreeDocument(document);
  return messages;
}

TEST(ParserRobustness, TheSampleProgramIsClean) {
  EXPECT_EQ(CheckTexts({Natives, Program}), std::vector<std::string>{});
}

TEST(ParserRobustness, EveryPrefixOfAProgramEndsWithDiagnosticsOnly) {
  const std::string program = Program;
  for (std::size_t length = 0; length <= program.size(); ++length) {
    std::string failure;
    CheckTexts({Natives, program.substr(0, length)}, &failure);
    ASSERT_EQ(failure, "") << "prefix of " << length << " bytes";
  }
}

TEST(ParserRobustness, TokenSoupNeverStopsTheCheck) {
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

TEST(ParserRobustness, LongNamesAreQuotedWholeOrCutAsTheMessageSays) {
  const std::string name(10000, 'n');
  auto messages = CheckTexts({"globals\ninteger " + name + "\nreal " + name + "\ninteger y = " + name +
                              "x\nendglobals\n"});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "3: '" + name.substr(0, 255) + "' has already been declared as a variable");
  EXPECT_EQ(messages[1], "4: Undeclared identifier '" + name + "x'");
}

TEST(ParserRobustness, HugeParameterListsAreCounted) {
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
TEST(ParserRobustness, DeepNestingFailsTheDocumentNotTheRun) {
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

}  // namespace
