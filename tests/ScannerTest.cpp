// The lexical grammar: token kinds and texts, the scanner's own diagnostics,
// line counting, keyword recognition and the token record's bookkeeping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"

class Keywords : public TCheckerTest {};
class NameHash : public TCheckerTest {};
class Scanner : public TCheckerTest {};

using namespace std::string_literals;

namespace {

struct TExpectedToken {
  TTokenKind Kind;
  const char* Text = nullptr;  // not checked when null
  int Line = -1;               // not checked when negative
};

struct TScanCase {
  std::string Text;
  std::vector<TExpectedToken> Tokens;  // everything before the final ttEnd
  std::vector<std::string> Messages;   // "line: message", one-based lines
  int EndLine = -1;                    // Line of the final ttEnd, when checked
};

// Makes control and non-ASCII bytes visible in failure output.
std::string Visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    }
  }
  return out;
}

std::string Describe(const std::vector<TScannedToken>& tokens) {
  std::string out;
  for (const auto& token : tokens)
    out += std::string(TokenKindNames[token.Kind]) + " '" + Visible(token.Text) + "' @" +
           std::to_string(token.Line) + "\n";
  return out;
}

void CheckScan(TChecker& checker, const TScanCase& row) {
  SCOPED_TRACE("text: \"" + Visible(row.Text) + "\"");
  checker.BeginCheckRun();
  TTestDocument doc(checker, row.Text);
  auto tokens = doc.ScanAll();
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(tokens.back().Kind, ttEnd);
  ASSERT_EQ(tokens.size(), row.Tokens.size() + 1) << Describe(tokens);
  for (std::size_t i = 0; i < row.Tokens.size(); ++i) {
    const auto& want = row.Tokens[i];
    const auto& got = tokens[i];
    EXPECT_EQ(got.Kind, want.Kind) << "token " << i << "\n" << Describe(tokens);
    if (want.Text) {
      EXPECT_EQ(got.Text, want.Text) << "token " << i;
    }
    if (want.Line >= 0) {
      EXPECT_EQ(got.Line, static_cast<std::uint32_t>(want.Line)) << "token " << i;
    }
  }
  if (row.EndLine >= 0) {
    EXPECT_EQ(tokens.back().Line, static_cast<std::uint32_t>(row.EndLine));
  }
  EXPECT_EQ(doc.Messages(), row.Messages);
}

const std::vector<TScanCase> OperatorCases = {
    {"a == b", {{ttIdentifier, "a"}, {ttEqual, "=="}, {ttIdentifier, "b"}}, {}},
    {"a = = b", {{ttIdentifier, "a"}, {ttAssign, "="}, {ttAssign, "="}, {ttIdentifier, "b"}}, {}},
    {"===", {{ttEqual, "=="}, {ttAssign, "="}}, {}},
    {"!=", {{ttNotEqual, "!="}}, {}},
    {"!x", {{ttIdentifier, "x"}}, {"1: Invalid character '!'"}},
    {"! =", {{ttAssign, "="}}, {"1: Invalid character '!'"}},
    // The run after a lone "!" stops at the next byte with a handler of its own.
    {"!!=", {{ttNotEqual, "!="}}, {"1: Invalid character '!'"}},
    {"!#%x", {{ttIdentifier, "x"}}, {"1: Invalid characters '!#%'"}},
    {"< <= > >= <> =<",
     {{ttLess, "<"}, {ttLessEqual, "<="}, {ttGreater, ">"}, {ttGreaterEqual, ">="}, {ttLess, "<"},
      {ttGreater, ">"}, {ttAssign, "="}, {ttLess, "<"}},
     {}},
    {"(),[]+-*/",
     {{ttOpenParen, "("}, {ttCloseParen, ")"}, {ttComma, ","}, {ttOpenBracket, "["}, {ttCloseBracket, "]"},
      {ttAdd, "+"}, {ttSubtract, "-"}, {ttMultiply, "*"}, {ttDivide, "/"}},
     {}},
    {"-1", {{ttSubtract, "-"}, {ttNumber, "1"}}, {}},
};

const std::vector<TScanCase> CommentCases = {
    {"a // note\nb", {{ttIdentifier, "a", 0}, {ttNewLine}, {ttIdentifier, "b", 1}}, {}},
    {"a // note", {{ttIdentifier, "a"}}, {}, 0},
    {"//", {}, {}, 0},
    {"a//b\r\nc", {{ttIdentifier, "a"}, {ttNewLine}, {ttIdentifier, "c", 1}}, {}},
    {"a//b\rc", {{ttIdentifier, "a"}, {ttNewLine}, {ttIdentifier, "c", 1}}, {}},
    {"a / b", {{ttIdentifier, "a"}, {ttDivide, "/"}, {ttIdentifier, "b"}}, {}},
    // Nothing inside a comment is scanned: no invalid bytes, no string.
    {"// \x80 # \" '\n", {{ttNewLine}}, {}, 1},
};

const std::vector<TScanCase> NumberCases = {
    {"0", {{ttNumber, "0"}}, {}},
    {"00", {{ttOctalNumber, "00"}}, {}},
    {"017", {{ttOctalNumber, "017"}}, {}},
    {"019", {{ttOctalNumber, "019"}}, {"1: Invalid octal number"}},
    {"07.5", {{ttOctalNumber, "07"}, {ttFloat, ".5"}}, {}},
    {"0x", {{ttHexNumber, "0x"}}, {"1: Invalid hex number"}},
    {"0X", {{ttHexNumber, "0X"}}, {"1: Invalid hex number"}},
    {"0x1F", {{ttHexNumber, "0x1F"}}, {}},
    {"0Xab9", {{ttHexNumber, "0Xab9"}}, {}},
    {"0xg", {{ttHexNumber, "0x"}, {ttIdentifier, "g"}}, {"1: Invalid hex number"}},
    {"$ff", {{ttHexNumber, "$ff"}}, {}},
    {"$", {{ttHexNumber, "$"}}, {"1: Invalid hex number"}},
    {"$G", {{ttHexNumber, "$"}, {ttIdentifier, "G"}}, {"1: Invalid hex number"}},
    {"1.", {{ttFloat, "1."}}, {"1: Invalid floating point number"}},
    {"0.", {{ttFloat, "0."}}, {"1: Invalid floating point number"}},
    {".", {{ttFloat, "."}}, {"1: Invalid floating point number"}},
    {"1.x", {{ttFloat, "1."}, {ttIdentifier, "x"}}, {"1: Invalid floating point number"}},
    {".5", {{ttFloat, ".5"}}, {}},
    {"0.5", {{ttFloat, "0.5"}}, {}},
    {"12.25", {{ttFloat, "12.25"}}, {}},
    {"1.2.3", {{ttFloat, "1.2"}, {ttFloat, ".3"}}, {}},
    {"12ab", {{ttNumber, "12"}, {ttIdentifier, "ab"}}, {}},
    {"1e5", {{ttNumber, "1"}, {ttIdentifier, "e5"}}, {}},
    {"0a", {{ttNumber, "0"}, {ttIdentifier, "a"}}, {}},
    {"2if", {{ttNumber, "2"}, {ttIf, "if"}}, {}},
};

const std::vector<TScanCase> RawIdCases = {
    {"''", {{ttRawId, "''"}}, {"1: Raw id with size 0 found, but the length must be 4 or 1"}},
    {"'a'", {{ttRawId, "'a'"}}, {}},
    {"'abc'", {{ttRawId, "'abc'"}}, {"1: Raw id with size 3 found, but the length must be 4 or 1"}},
    {"'abcd'", {{ttRawId, "'abcd'"}}, {}},
    {"'ab d'", {{ttRawId, "'ab d'"}}, {}},
    {"'\\'", {{ttRawId, "'\\'"}}, {}},
    {"'abcde'", {{ttRawId, "'abcde'"}}, {"1: Raw id with size 5 found, but the length must be 4 or 1"}},
    {"'abcd efgh'", {{ttRawId, "'abcd efgh'"}}, {"1: Raw id with size 9 found, but the length must be 4 or 1"}},
    // Whitespace after more than four characters ends the raw id before it;
    // the closing quote then opens a new raw id.
    {"'abcde fgh'",
     {{ttRawId, "'abcde"}, {ttIdentifier, "fgh"}, {ttRawId, "'"}},
     {"1: The raw id was not terminated", "1: The raw id was not terminated"}},
    {"'abcde\tx'",
     {{ttRawId, "'abcde"}, {ttIdentifier, "x"}, {ttRawId, "'"}},
     {"1: The raw id was not terminated", "1: The raw id was not terminated"}},
    {"'ab\ncd'",
     {{ttRawId, "'ab", 0}, {ttNewLine}, {ttIdentifier, "cd", 1}, {ttRawId, "'", 1}},
     {"1: The raw id was not terminated", "2: The raw id was not terminated"}},
    {"'ab\r\n'",
     {{ttRawId, "'ab", 0}, {ttNewLine}, {ttRawId, "'", 1}},
     {"1: The raw id was not terminated", "2: The raw id was not terminated"}},
    {"'abc", {{ttRawId, "'abc"}}, {"1: The raw id was not terminated"}},
};

const std::vector<TScanCase> StringCases = {
    {"\"\"", {{ttString, "\"\""}}, {}},
    {"\"a\\nb\\tc\\\\d\\b\\f\\r\"", {{ttString, "\"a\\nb\\tc\\\\d\\b\\f\\r\""}}, {}},
    {"\"\x80\xff#\x7f'\"", {{ttString, "\"\x80\xff#\x7f'\""}}, {}},
    // A backslash before a double quote is no escape, and the quote does not
    // close the string.
    {"\"a\\\"b\" x",
     {{ttString, "\"a\\\"b\""}, {ttIdentifier, "x"}},
     {"1: '\"' is not a valid string escape character"}},
    // Only the first problem of a string is kept.
    {"\"a\\qb\\zc\"", {{ttString, "\"a\\qb\\zc\""}}, {"1: 'q' is not a valid string escape character"}},
    {"\"a\\q", {{ttString, "\"a\\q"}}, {"1: 'q' is not a valid string escape character"}},
    // Line breaks inside a string are counted.
    {"\"ab\ncd\" x", {{ttString, "\"ab\ncd\"", 1}, {ttIdentifier, "x", 1}}, {}, 1},
    {"\"a\rb\r\nc\" x", {{ttString, nullptr, 2}, {ttIdentifier, "x", 2}}, {}, 2},
    {"\"a\\\nb\" x",
     {{ttString, "\"a\\\nb\""}, {ttIdentifier, "x", 1}},
     {"1: '<LF>' is not a valid string escape character"}},
    {"\"a\\\r\nb\" x",
     {{ttString, "\"a\\\r\nb\""}, {ttIdentifier, "x", 1}},
     {"1: '<CR>' is not a valid string escape character"}},
    {"\"a\\\r\rb\" x",
     {{ttString}, {ttIdentifier, "x", 2}},
     {"1: '<CR>' is not a valid string escape character"}},
    // An unterminated string puts the line count back to its first line.
    {"\"abc\n\ndef", {{ttString, "\"abc\n\ndef", 0}}, {"1: The string was not terminated"}, 0},
    {"x\n\"abc\ndef", {{ttIdentifier, "x"}, {ttNewLine}, {ttString, nullptr, 1}}, {"2: The string was not terminated"}, 1},
    {"\"a\\\nb", {{ttString, nullptr, 0}}, {"1: '<LF>' is not a valid string escape character"}, 0},
    // A backslash as the very last byte: the zero byte still ends the text.
    {"\"ab\\", {{ttString, "\"ab\\"}}, {"1: The string was not terminated"}, 0},
    {"\"ab\0cd\""s, {{ttString, "\"ab"}}, {"1: The string was not terminated"}},
};

const std::vector<TScanCase> InvalidCases = {
    {"#%", {}, {"1: Invalid characters '#%'"}},
    {"a\x7f" "b", {{ttIdentifier, "a"}, {ttIdentifier, "b"}}, {"1: Invalid character '\x7f'"}},
    {"\x80\xff x", {{ttIdentifier, "x"}}, {"1: Invalid characters '\x80\xff'"}},
    {"# %", {}, {"1: Invalid character '#'", "1: Invalid character '%'"}},
    // The run is no token, so the token after it gets its own diagnostic.
    {"#$", {{ttHexNumber, "$"}}, {"1: Invalid character '#'", "1: Invalid hex number"}},
    {"@a", {{ttIdentifier, "a"}}, {"1: Invalid character '@'"}},
    {"\n#\n", {{ttNewLine}, {ttNewLine}}, {"2: Invalid character '#'"}, 2},
    {"a\0b"s, {{ttIdentifier, "a"}}, {}},
    {"\0#"s, {}, {}},
};

const std::vector<TScanCase> LineCases = {
    {"a\nb", {{ttIdentifier, "a", 0}, {ttNewLine, nullptr, 1}, {ttIdentifier, "b", 1}}, {}, 1},
    {"a\rb", {{ttIdentifier, "a", 0}, {ttNewLine, nullptr, 1}, {ttIdentifier, "b", 1}}, {}, 1},
    {"a\r\nb", {{ttIdentifier, "a", 0}, {ttNewLine, nullptr, 1}, {ttIdentifier, "b", 1}}, {}, 1},
    {"a\n\rb", {{ttIdentifier, "a"}, {ttNewLine, nullptr, 1}, {ttNewLine, nullptr, 2}, {ttIdentifier, "b", 2}}, {}, 2},
    {"a\r\rb", {{ttIdentifier, "a"}, {ttNewLine, nullptr, 1}, {ttNewLine, nullptr, 2}, {ttIdentifier, "b", 2}}, {}, 2},
    {"\n\n\n", {{ttNewLine}, {ttNewLine}, {ttNewLine}}, {}, 3},
    {"\r\n\r\n", {{ttNewLine}, {ttNewLine}}, {}, 2},
    {"", {}, {}, 0},
    {" \t\v\f\x01\x1f ", {}, {}, 0},
};

TEST_F(Scanner, Operators) { for (const auto& row : OperatorCases) CheckScan(*this, row); }
TEST_F(Scanner, Comments) { for (const auto& row : CommentCases) CheckScan(*this, row); }
TEST_F(Scanner, Numbers) { for (const auto& row : NumberCases) CheckScan(*this, row); }
TEST_F(Scanner, RawIds) { for (const auto& row : RawIdCases) CheckScan(*this, row); }
TEST_F(Scanner, Strings) { for (const auto& row : StringCases) CheckScan(*this, row); }
TEST_F(Scanner, InvalidBytes) { for (const auto& row : InvalidCases) CheckScan(*this, row); }
TEST_F(Scanner, LineCounting) { for (const auto& row : LineCases) CheckScan(*this, row); }

// Every byte between two identifiers: whitespace is skipped silently, an
// invalid byte gives one diagnostic quoting it, the rest make a token.
TEST_F(Scanner, EveryByteValueHasItsHandler) {
  auto isWhitespace = [](int b) { return (b >= 1 && b <= 9) || b == 11 || b == 12 || (b >= 14 && b <= 32); };
  const std::string invalidAscii = "#%&:;?@\\^`{|}~";
  auto isInvalid = [&](int b) { return b >= 123 || (b > 0 && invalidAscii.find(static_cast<char>(b)) != std::string::npos); };
  for (int b = 1; b < 256; ++b) {
    if (!isWhitespace(b) && !isInvalid(b)) continue;
    const std::string text = "a"s + static_cast<char>(b) + " b";
    TScanCase row{text, {{ttIdentifier, "a"}, {ttIdentifier, "b"}}, {}};
    if (isInvalid(b)) row.Messages = {"1: Invalid character '"s + static_cast<char>(b) + "'"};
    CheckScan(*this, row);
  }
}

TEST_F(Scanner, TextStartingWithInvalidCharactersIsReportedOnOpening) {
  TTestDocument doc(*this, "#?a b");
  EXPECT_EQ(CurrentToken.Kind, ttIdentifier);
  EXPECT_EQ(std::string(CurrentToken.Start, CurrentToken.End), "a");
  const TParseError* error = doc.Document()->FirstError;
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Kind, ekInvalidCharacter);
  EXPECT_EQ(error->TextStart, 0u);
  EXPECT_EQ(error->TextLength, 2u);
  EXPECT_STREQ(error->Text, "#?");
  EXPECT_EQ(error->Next, nullptr);
}

TEST_F(Scanner, InvalidEscapeIsPlacedOnTheEscapeAndTheStringKeepsItsStart) {
  TTestDocument doc(*this, "x \"a\\qb\"");
  const char* text = doc.Document()->Text;
  NextToken();
  ASSERT_EQ(CurrentToken.Kind, ttString);
  EXPECT_EQ(CurrentToken.Start, text + 2);
  EXPECT_EQ(CurrentToken.End, text + 8);
  const TParseError* error = doc.Document()->FirstError;
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Kind, ekInvalidEscape);
  EXPECT_EQ(error->TextStart, 4u);
  EXPECT_EQ(error->TextLength, 2u);
  EXPECT_EQ(error->Param1, 'q');
}

TEST_F(Scanner, EndOfTextRepeatsWithoutMoving) {
  for (const char* source : {"", "a", "a\n"}) {
    SCOPED_TRACE(Visible(source));
    BeginCheckRun();
    TTestDocument doc(*this, source);
    const char* zero = doc.Document()->Text + std::strlen(source);
    doc.ScanAll();
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(CurrentToken.Kind, ttEnd);
      EXPECT_EQ(CurrentToken.Start, zero);
      EXPECT_EQ(CurrentToken.End, zero);
      EXPECT_EQ(Cursor, zero);
      NextToken();
    }
    EXPECT_EQ(doc.Document()->FirstError, nullptr);
  }
}

// Texts that end in the middle of a token, each in a buffer of exactly its
// size: the scanner stops at the zero byte and never reads past it (a
// sanitizer build catches any byte read beyond).
TEST_F(Scanner, TextsEndingInsideATokenAreNotOverread) {
  for (const char* source : {"\"ab\\", "\"ab", "'ab", "'abcde", "//x", "0x", "0", "07", "$", "1.", "!", "#", "a", "=", "<",
                             "\r"}) {
    SCOPED_TRACE(Visible(source));
    BeginCheckRun();
    const std::size_t length = std::strlen(source);
    std::vector<char> buffer(source, source + length + 1);
    TDocumentInfo* document = OpenDocument(buffer.data());
    while (CurrentToken.Kind != ttEnd) NextToken();
    EXPECT_EQ(Cursor, buffer.data() + length);
    EXPECT_EQ(CurrentToken.End, buffer.data() + length);
    FreeDocument(document);
  }
}

// A newline token covers the line it ends (Start at that line's first byte,
// End at the break) and already carries the next line's Line and LineStart;
// its span is the empty place at the end of the line it ends.
TEST_F(Scanner, NewLineTokenSpans) {
  struct TRow {
    std::string Text;
    int Skip;            // tokens to skip before the newline token
    int Start, End;      // offsets of the token
    unsigned Line;       // the token's Line
    int LineStart;       // offset of the token's LineStart
  };
  const std::vector<TRow> rows = {
      {"\n\n\nabcde\nx", 4, 3, 8, 4, 9},
      {"ab\r\nc", 1, 0, 2, 1, 4},
      {"ab\rc", 1, 0, 2, 1, 3},
      {"\"a\nb\"\n", 1, 3, 5, 2, 6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Visible(row.Text));
    BeginCheckRun();
    TTestDocument doc(*this, row.Text);
    const char* text = doc.Document()->Text;
    for (int i = 0; i < row.Skip; ++i) NextToken();
    ASSERT_EQ(CurrentToken.Kind, ttNewLine);
    EXPECT_EQ(CurrentToken.Start - text, row.Start);
    EXPECT_EQ(CurrentToken.End - text, row.End);
    EXPECT_EQ(CurrentToken.Line, row.Line);
    EXPECT_EQ(CurrentToken.LineStart - text, row.LineStart);
    TSourceSpan span = CurrentSpan();
    EXPECT_EQ(span.Start - text, row.End);
    EXPECT_EQ(span.End - text, row.End);
    EXPECT_EQ(span.Line, row.Line - 1);
    EXPECT_EQ(span.LineStart - text, row.Start);
  }
}

std::uint8_t ByteSum(const std::string& text) {
  unsigned sum = 0;
  for (unsigned char c : text) sum += c;
  return static_cast<std::uint8_t>(sum);
}

const std::vector<std::pair<std::string, TTokenKind>> KeywordTexts = {
    {"endif", ttEndIf},       {"debug", ttDebug},         {"false", ttFalse},       {"local", ttLocal},
    {"returns", ttReturns},   {"takes", ttTakes},         {"endglobals", ttEndGlobals}, {"array", ttArray},
    {"and", ttAnd},           {"set", ttSet},             {"not", ttNot},           {"function", ttFunction},
    {"constant", ttConstant}, {"exitwhen", ttExitWhen},   {"elseif", ttElseIf},     {"native", ttNative},
    {"call", ttCall},         {"endfunction", ttEndFunction}, {"return", ttReturn}, {"else", ttElse},
    {"then", ttThen},         {"loop", ttLoop},           {"null", ttNull},         {"true", ttTrue},
    {"type", ttType},         {"if", ttIf},               {"or", ttOr},             {"globals", ttGlobals},
    {"endloop", ttEndLoop},   {"nothing", ttNothing},     {"extends", ttExtends},
};

void ExpectSingleToken(TChecker& checker, const std::string& text, TTokenKind kind) {
  SCOPED_TRACE("text: " + text);
  checker.BeginCheckRun();
  TTestDocument doc(checker, text);
  EXPECT_EQ(checker.CurrentToken.Kind, kind) << TokenKindNames[checker.CurrentToken.Kind];
  EXPECT_EQ(std::string(checker.CurrentToken.Start, checker.CurrentToken.End), text);
  EXPECT_EQ(checker.CurrentToken.Hash, ByteSum(text));
  checker.NextToken();
  EXPECT_EQ(checker.CurrentToken.Kind, ttEnd);
}

TEST_F(Keywords, EveryKeywordIsRecognised) {
  ASSERT_EQ(KeywordTexts.size(), 31u);
  for (const auto& [text, kind] : KeywordTexts) ExpectSingleToken(*this, text, kind);
}

TEST_F(Keywords, HashesOfSharedAndKnownEntries) {
  TTestDocument doc(*this, "false local globals");
  EXPECT_EQ(CurrentToken.Kind, ttFalse);
  EXPECT_EQ(CurrentToken.Hash, 11);
  NextToken();
  EXPECT_EQ(CurrentToken.Kind, ttLocal);
  EXPECT_EQ(CurrentToken.Hash, 11);
  NextToken();
  EXPECT_EQ(CurrentToken.Kind, ttGlobals);
  EXPECT_EQ(CurrentToken.Hash, 228);
}

TEST_F(Keywords, NearMissesAreIdentifiers) {
  const std::vector<std::string> identifiers = {
      "fi",       // hash of "if", same length
      "If", "IF", "Globals", "ENDIF",
      "endiff",   // hash of "exitwhen", other length
      "handle",   // hash of "exitwhen", other length
      "x1",       // hash of "else", other length
      "endifx", "end", "fals", "locals", "fasle", "lcoal", "thne",
      "endfunctions", "endfunctio", "f", "_", "_if", "if_", "if2",
      "integer", "real", "boolean", "string", "code",
  };
  for (const auto& text : identifiers) ExpectSingleToken(*this, text, ttIdentifier);
}

// Reordering a keyword's bytes keeps its hash and length; what is left must
// be compared byte for byte, in every group of the comparison.
TEST_F(Keywords, PermutationsWithTheSameHashAreIdentifiers) {
  auto isKeyword = [](const std::string& text) {
    for (const auto& keyword : KeywordTexts)
      if (keyword.first == text) return true;
    return false;
  };
  for (const auto& [keyword, kind] : KeywordTexts) {
    const std::size_t n = keyword.size();
    for (auto [i, j] : {std::pair<std::size_t, std::size_t>{0, n - 1}, {n - 2, n - 1}, {0, 1}}) {
      std::string text = keyword;
      std::swap(text[i], text[j]);
      if (text == keyword || isKeyword(text)) continue;
      ExpectSingleToken(*this, text, ttIdentifier);
    }
  }
}

TEST_F(Keywords, HashIsKeptWhileOtherTokensAreCurrent) {
  TTestDocument doc(*this, "globals 12 \"s\" + ( #\n'abcd' 1.5 $f");
  ASSERT_EQ(CurrentToken.Kind, ttGlobals);
  do {
    NextToken();
    EXPECT_EQ(CurrentToken.Hash, 228) << TokenKindNames[CurrentToken.Kind];
  } while (CurrentToken.Kind != ttEnd);
}

TEST_F(Scanner, ExpectToken) {
  TTestDocument doc(*this, "a , b c");
  EXPECT_TRUE(ExpectToken(ttIdentifier, false, false));
  EXPECT_EQ(CurrentToken.Kind, ttIdentifier);
  EXPECT_TRUE(ExpectToken(ttIdentifier, true, false));
  EXPECT_EQ(CurrentToken.Kind, ttComma);
  EXPECT_FALSE(ExpectToken(ttIdentifier, false, false));
  EXPECT_EQ(CurrentToken.Kind, ttComma);
  EXPECT_FALSE(ExpectToken(ttIdentifier, true, false));  // the latch drops this one
  NextToken();
  EXPECT_FALSE(ExpectToken(ttComma, false, true));  // skips exactly one token
  EXPECT_EQ(std::string(CurrentToken.Start, CurrentToken.End), "c");
  EXPECT_EQ(doc.Messages(), (std::vector<std::string>{"1: Expected 'identifier', but found 'comma'",
                                                      "1: Expected 'comma', but found 'b' (identifier)"}));
}

TEST_F(Scanner, ExtendSpanReachesOverTheTokenAndMovesOn) {
  TTestDocument doc(*this, "f ( x )");
  const char* text = doc.Document()->Text;
  TSourceSpan span = CurrentSpan();
  NextToken();
  NextToken();
  NextToken();
  ASSERT_EQ(CurrentToken.Kind, ttCloseParen);
  ExtendSpan(span);
  EXPECT_EQ(span.Start, text);
  EXPECT_EQ(span.End, text + 7);
  EXPECT_EQ(CurrentToken.Kind, ttEnd);
}

// Long runs of skipped text are scanned in a loop: none of these may exhaust
// the stack.
TEST_F(Scanner, LongRunsOfSkippedText) {
  {
    TTestDocument doc(*this, std::string(1'000'000, ' ') + "x");
    EXPECT_EQ(CurrentToken.Kind, ttIdentifier);
    EXPECT_EQ(doc.Document()->FirstError, nullptr);
  }
  {
    TTestDocument doc(*this, std::string(1'000'000, '#') + "x");
    EXPECT_EQ(CurrentToken.Kind, ttIdentifier);
    const TParseError* error = doc.Document()->FirstError;
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->TextLength, 1'000'000u);
    EXPECT_EQ(std::strlen(error->Text), 1'000'000u);
    EXPECT_EQ(error->Next, nullptr);
  }
  {
    std::string text;
    for (int i = 0; i < 300'000; ++i) text += "\x80 ";
    TTestDocument doc(*this, text + "x");
    EXPECT_EQ(CurrentToken.Kind, ttIdentifier);
    std::size_t count = 0;
    for (const TParseError* error = doc.Document()->FirstError; error; error = error->Next) ++count;
    EXPECT_EQ(count, 300'000u);
  }
}

}  // namespace

// Names that differ only in the last bytes of their 8-byte words (here two
// letters adding up to the same sum, so the byte sums agree too) must still
// spread over the low bits that index the tables. 65,536 names thrown at
// random into 65,536 values land on about 41,400 distinct ones; a hash that
// leaves those bytes out of its low bits lands on a few hundred.
TEST_F(NameHash, NamesDifferingInTrailingBytesSpreadOverTheLowBits) {
  std::vector<bool> seen(1 << 16);
  std::size_t distinct = 0;
  for (std::uint32_t n = 0; n < (1u << 16); ++n) {
    std::string name;
    for (std::uint32_t block = 0, rest = n; block < 4; ++block, rest /= 16) {
      name += "_block";
      name += static_cast<char>('a' + rest % 16);
      name += static_cast<char>('z' - rest % 16);
    }
    std::uint32_t low = FullHashOf(name.data(), static_cast<std::uint32_t>(name.size())) & 0xffff;
    if (!seen[low]) {
      ++distinct;
      seen[low] = true;
    }
  }
  EXPECT_GT(distinct, 40000u);
}

// The hash depends on the name's bytes and length only: never on the bytes
// around it or on where it lies.
TEST_F(NameHash, ReadsOnlyTheName) {
  const std::string text = "unit_has_a_long_name_of_thirty_six_x";
  for (std::uint32_t length = 0; length <= text.size(); ++length) {
    SCOPED_TRACE(length);
    std::string copy = text.substr(0, length) + "#########";
    std::string other = "@" + text.substr(0, length) + "%%%%%%%%";
    EXPECT_EQ(FullHashOf(text.data(), length), FullHashOf(copy.data(), length));
    EXPECT_EQ(FullHashOf(text.data(), length), FullHashOf(other.data() + 1, length));
    if (length > 0) {
      EXPECT_NE(FullHashOf(text.data(), length), FullHashOf(text.data(), length - 1));
    }
  }
}
