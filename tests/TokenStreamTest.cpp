// The checker's scanner as a token stream: every token with its place,
// comments and invalid bytes as tokens, names and keywords as the checker
// reads them, nothing recorded; and the language's facts against the editor
// grammar's keyword lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "check/Checker.h"
#include "scanner/LanguageFacts.h"
#include "scanner/TokenStream.h"

namespace {

// The tokens of a text as "kind:text" (line breaks shown as \n).
std::vector<std::string> Tokens(const std::string& text, std::size_t from = 0) {
  TTokenStream stream(text, from);
  std::vector<std::string> out;
  for (;;) {
    const TStreamToken& token = stream.Next();
    if (token.Kind == ttEnd) {
      EXPECT_EQ(token.Start, text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
      break;
    }
    std::string shown;
    for (char c : stream.Text(token)) shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    out.push_back(std::string(TokenKindName(token.Kind)) + ":" + shown);
  }
  return out;
}

TEST(TokenStream, HandsOutEveryTokenWithCommentsAndInvalidBytes) {
  const struct {
    std::string Text;
    std::vector<std::string> Tokens;
  } cases[] = {
      {"set x = 1 // note\n", {"set:set", "identifier:x", "assignment:=", "number:1", "comment:// note", "newline:\\n"}},
      {"// vorlane: ignore[undeclared-identifier]\r\ncall F()",
       {"comment:// vorlane: ignore[undeclared-identifier]", "newline:\\r\\n", "call:call", "identifier:F",
        "opening parenthesis:(", "closing parenthesis:)"}},
      // Names as the checker reads them: a leading underscore, case, digits.
      {"integer _x If if2 endif", {"identifier:integer", "identifier:_x", "identifier:If", "identifier:if2", "endif:endif"}},
      // Faulty tokens are tokens, with no diagnostic: a string over a line
      // break, a raw id of the wrong size, `1.` in the strict profile, a
      // lone `!`, bytes that start no token, an unterminated string.
      {"\"a\nb\" 'ab' 1. $ ! #@ \"open",
       {"string:\"a\\nb\"", "raw id:'ab'", "floating point:1.", "hex number:$", "invalid characters:!",
        "invalid characters:#@", "string:\"open"}},
      {"a\rb\r\n\nc", {"identifier:a", "newline:\\r", "identifier:b", "newline:\\r\\n", "newline:\\n", "identifier:c"}},
      // Reading ends at a zero byte.
      {std::string("x\0y", 3), {"identifier:x"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.Text), c.Tokens) << c.Text;
}

TEST(TokenStream, StartsAndGoesOnAnywhereBetweenTokens) {
  const std::string text = "globals\n    integer a = 0 // x\nendglobals\n";
  EXPECT_EQ(Tokens(text, text.find("integer")),
            (std::vector<std::string>{"identifier:integer", "identifier:a", "assignment:=", "number:0", "comment:// x",
                                      "newline:\\n", "endglobals:endglobals", "newline:\\n"}));
  TTokenStream stream(text);
  EXPECT_EQ(stream.Next().Kind, ttGlobals);
  stream.Seek(text.find("endglobals"));
  const TStreamToken& token = stream.Next();
  EXPECT_EQ(token.Kind, ttEndGlobals);
  EXPECT_EQ(token.Start, text.find("endglobals"));
  stream.Seek(text.size() + 5);  // past the end: the end
  EXPECT_EQ(stream.Next().Kind, ttEnd);
  EXPECT_EQ(stream.Next().Kind, ttEnd);
}

// On any bytes, the tokens come in order, never overlap, leave only blanks
// between them, and end at the first zero byte: a tool can put the text
// back together from them.
TEST(TokenStream, TokensAndBlanksMakeUpAnyText) {
  const char* const pieces[] = {"function", " ", "\t", "\n", "\r\n", "\r", "//", "\"", "'", "\\", "$", "0x", "1.",
                                ".5",       "!=", "!", "#", "\xC3\xA9", "\x01", "\x7F", "x_1", "endif", "(", ")"};
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i)
      text += random() % 4 ? std::string(pieces[random() % std::size(pieces)]) : std::string(1, static_cast<char>(random() % 256));
    const std::size_t end = std::min(text.find('\0'), text.size());
    TTokenStream stream(text);
    std::size_t at = 0;
    for (;;) {
      const TStreamToken& token = stream.Next();
      ASSERT_GE(token.Start, at) << round;
      for (std::size_t i = at; i < token.Start; ++i) ASSERT_TRUE(IsWhitespace(text[i])) << round << " at " << i;
      if (token.Kind == ttEnd) {
        ASSERT_EQ(token.Start, end) << round;
        break;
      }
      ASSERT_GT(token.Length, 0u) << round;
      at = token.Start + token.Length;
      ASSERT_LE(at, end) << round;
    }
  }
}

// The same faulty text with a suppression comment, scanned by a checker
// that records, and by one serving a stream: the second records neither the
// diagnostics nor the suppression, and takes comments and invalid bytes as
// tokens.
TEST(TokenStream, TheStreamingScannerRecordsNothing) {
  const std::string text = "// vorlane: ignore[invalid-float]\nreal r = 1. + 'ab' + \"\\q\" # 0x 09\n";
  for (bool streaming : {false, true}) {
    TChecker checker;
    checker.BeginCheckRun();
    checker.Streaming = streaming;
    TTestDocument document(checker, text);
    std::vector<TTokenKind> kinds;
    for (const TScannedToken& token : document.ScanAll()) kinds.push_back(token.Kind);
    const bool sawComment = std::count(kinds.begin(), kinds.end(), ttComment) == 1;
    const bool sawInvalid = std::count(kinds.begin(), kinds.end(), ttInvalid) == 1;
    EXPECT_EQ(sawComment, streaming);
    EXPECT_EQ(sawInvalid, streaming);
    EXPECT_EQ(document.Document()->Suppressions.size(), streaming ? 0u : 1u);
    if (streaming)
      EXPECT_TRUE(document.Messages().empty());
    else
      EXPECT_EQ(document.Messages().size(), 6u);  // the float, raw id, escape, character, hex and octal
  }
}

// The keywords of the grammar's patterns (the words of every `(?:a|b)` or
// `(a)` list between the grammar's name boundaries) and its list of
// built-in types are the language's.
TEST(LanguageFacts, TheEditorGrammarListsTheKeywordsAndBuiltinTypes) {
  std::ifstream in(std::string(VORLANE_TEST_DATA) + "/../editors/vscode/syntaxes/jass.tmLanguage.json");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json grammar = nlohmann::json::parse(text.str());
  std::set<std::string> keywords, types;
  const std::regex list(R"(\(\?:([a-z|]+)\)\(\?!\[A-Za-z0-9_\]\)|\(([a-z]+)\)(?:\(\?!\[A-Za-z0-9_\]\)|\\s))");
  const std::regex single(R"(\(\?<!\[A-Za-z0-9_\]\)([a-z]+)\(\?!\[A-Za-z0-9_\]\))");
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
    if (node.is_object()) {
      for (const char* key : {"match", "begin", "end"}) {
        if (!node.contains(key)) continue;
        const std::string pattern = node[key];
        const std::string name = node.value("name", "");
        std::set<std::string>& into = name.rfind("storage.type.primitive", 0) == 0 ? types : keywords;
        for (std::sregex_iterator it(pattern.begin(), pattern.end(), list), end; it != end; ++it) {
          std::string words = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
          for (std::size_t at = 0; at <= words.size();) {
            std::size_t bar = std::min(words.find('|', at), words.size());
            into.insert(words.substr(at, bar - at));
            at = bar + 1;
          }
        }
        for (std::sregex_iterator it(pattern.begin(), pattern.end(), single), end; it != end; ++it)
          into.insert((*it)[1].str());
      }
      for (const auto& [key, value] : node.items()) walk(value);
    } else if (node.is_array()) {
      for (const auto& value : node) walk(value);
    }
  };
  walk(grammar);
  std::set<std::string> factsKeywords, factsTypes;
  for (const TKeywordFact& keyword : Keywords) factsKeywords.emplace(keyword.Text);
  for (const TBuiltinTypeFact& type : BuiltinTypes)
    if (type.Named) factsTypes.emplace(type.Name);
  EXPECT_EQ(keywords, factsKeywords);
  EXPECT_EQ(types, factsTypes);
}

}  // namespace
