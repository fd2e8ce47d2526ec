// The diagnostics layer: the per-document error list with its one-per-token
// latch, where diagnostics are placed, the message of every kind and the
// printed report.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "documents/DiagnosticCodes.h"
#include "documents/Output.h"
#include "types/Scopes.h"
#include "types/TypesUtils.h"

// Drives the checker's diagnostics directly: each fixture derives from the checker, so a test body
// calls NextToken, AddError or ReportExpected on itself. A TTestDocument loads a short text and
// leaves its first token in CurrentToken. New errors pass through AddError into that document's
// linked list, which the tests read back as labels, as message strings or as the printed report.
// CurrentToken and its ErrorLatch are shared by scanner and reports, so a test that wants two
// diagnostics has to call NextToken between them. Message wording is tested apart from this, on
// TParseError values filled by hand.
class ErrorList : public TCheckerTest {};
class Report : public TCheckerTest {};

namespace {

// Walks the list both ways, checks that the links agree, and returns the
// Param1 labels in list order.
std::vector<int> Labels(const TDocumentInfo& document) {
  std::vector<int> forward;
  // Starting from null makes the loop demand that the head has no Prev. After the loop it holds
  // the last node reached, or still null for an empty list, and LastError has to equal it in both
  // cases.
  const TParseError* previous = nullptr;
  for (const TParseError* error = document.FirstError; error; error = error->Next) {
    EXPECT_EQ(error->Prev, previous);
    forward.push_back(error->Param1);
    previous = error;
  }
  EXPECT_EQ(document.LastError, previous);
  std::vector<int> backward;
  // Collected from the tail and then reversed, so a Prev chain that stops early or takes another
  // route gives a different vector from the forward walk.
  for (const TParseError* error = document.LastError; error; error = error->Prev) backward.push_back(error->Param1);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, backward);
  return forward;
}

// Makes an error that is in no list yet; the caller passes it to AddError. The label travels in
// Param1, which is written as eight bits, so labels must stay within 0 to 255 to come back
// unchanged from Labels.
TParseError* Labelled(TChecker& checker, int label) {
  TParseError* error = checker.NewError(ekUnknown);
  error->Param1 = static_cast<std::uint8_t>(label);
  return error;
}

// On token 'a' label 1 is accepted, while 2 and 3 are refused with false and leave the list as it
// was. After the move to 'b' label 4 is accepted, giving 1, 4.
TEST_F(ErrorList, LatchKeepsTheFirstDiagnosticOfAToken) {
  TTestDocument doc(*this, "a b");
  EXPECT_TRUE(AddError(Labelled(*this, 1)));
  EXPECT_FALSE(AddError(Labelled(*this, 2)));
  EXPECT_FALSE(AddError(Labelled(*this, 3)));
  EXPECT_EQ(Labels(*doc.Document()), std::vector<int>{1});
  // Moving to a new token opens the latch again; without this step label 4 would be refused like 2
  // and 3.
  NextToken();
  EXPECT_TRUE(AddError(Labelled(*this, 4)));
  EXPECT_EQ(Labels(*doc.Document()), (std::vector<int>{1, 4}));
}

// A scanner diagnostic on a token wins over what the parser says about it;
// a report still advances when its diagnostic was dropped.
TEST_F(ErrorList, ScannerDiagnosticWinsAndDroppedReportsStillAdvance) {
  TTestDocument doc(*this, "019 x y");
  // Scanning 019 has already recorded the octal error, so this report adds nothing, yet its true
  // argument still moves on to 'x'.
  ReportExpected(ttIdentifier, true);
  EXPECT_EQ(std::string(CurrentToken.Start, CurrentToken.End), "x");
  // With false the token stays at 'x' and the diagnostic is recorded. The next call meets the
  // latch, is dropped and only advances to 'y', so the list ends with two messages, not four.
  ReportUnexpected(false);
  ReportUnexpected(true);
  EXPECT_EQ(std::string(CurrentToken.Start, CurrentToken.End), "y");
  EXPECT_EQ(doc.Messages(), (std::vector<std::string>{"1: Invalid octal number", "1: Unexpected 'x' (identifier)"}));
}

TEST_F(ErrorList, RemoveKeepsTheListConsistent) {
  struct TRow {
    int Count;
    // An index into the errors vector. It equals the label of the removed error, because labels
    // are handed out from the same counter i.
    int Remove;
    std::vector<int> Left;
  };
  const std::vector<TRow> rows = {
      {1, 0, {}},         // the only one
      {3, 0, {1, 2}},     // the head
      {3, 2, {0, 1}},     // the tail
      {3, 1, {0, 2}},     // the middle
      {2, 1, {0}},        // the tail of two
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("count " + std::to_string(row.Count) + ", remove " + std::to_string(row.Remove));
    BeginCheckRun();
    TTestDocument doc(*this, "a b c d e");
    std::vector<TParseError*> errors;
    for (int i = 0; i < row.Count; ++i) {
      // One diagnostic is allowed per token, so every error after the first needs a token of its
      // own. With Count 3 the labels 0, 1 and 2 sit on a, b and c, which leaves d for the one
      // added after the removal.
      if (i > 0) NextToken();
      errors.push_back(Labelled(*this, i));
      ASSERT_TRUE(AddError(errors.back()));
    }
    ASSERT_TRUE(CurrentToken.ErrorLatch);
    RemoveError(errors[row.Remove]);
    EXPECT_TRUE(CurrentToken.ErrorLatch);  // removing leaves the latch alone
    EXPECT_EQ(Labels(*doc.Document()), row.Left);
    // An emptied list must have a null head, not one that still points at the removed error.
    EXPECT_EQ(doc.Document()->FirstError == nullptr, row.Left.empty());
    // The list still takes new diagnostics at its tail.
    NextToken();
    ASSERT_TRUE(AddError(Labelled(*this, 9)));
    // Appending after the removal shows whether LastError was mended. In the row that removes the
    // tail, {3, 2}, the result must be 0, 1, 9; if LastError still pointed at the removed error, 9
    // would be linked behind it and be missing from the forward walk.
    std::vector<int> expected = row.Left;
    expected.push_back(9);
    EXPECT_EQ(Labels(*doc.Document()), expected);
  }
}

// Only identifiers and numbers are quoted; every other kind is named.
TEST_F(ErrorList, ReportsQuoteOnlyIdentifiersAndNumbers) {
  struct TRow {
    const char* Text;
    TTokenKind Kind;
    const char* Expected;    // ReportExpected(ttComma)
    const char* Unexpected;  // ReportUnexpected
  };
  const std::vector<TRow> rows = {
      {"abc", ttIdentifier, "Expected 'comma', but found 'abc' (identifier)", "Unexpected 'abc' (identifier)"},
      {"12", ttNumber, "Expected 'comma', but found '12' (number)", "Unexpected '12' (number)"},
      {"\"s\"", ttString, "Expected 'comma', but found 'string'", "Unexpected 'string'"},
      {"$ff", ttHexNumber, "Expected 'comma', but found 'hex number'", "Unexpected 'hex number'"},
      {"017", ttOctalNumber, "Expected 'comma', but found 'octal number'", "Unexpected 'octal number'"},
      {"1.5", ttFloat, "Expected 'comma', but found 'floating point'", "Unexpected 'floating point'"},
      {"'abcd'", ttRawId, "Expected 'comma', but found 'raw id'", "Unexpected 'raw id'"},
      {"globals", ttGlobals, "Expected 'comma', but found 'globals'", "Unexpected 'globals'"},
      {"(", ttOpenParen, "Expected 'comma', but found 'opening parenthesis'", "Unexpected 'opening parenthesis'"},
      {"", ttEnd, "Expected 'comma', but found 'end'", "Unexpected 'end'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    BeginCheckRun();
    // These two kinds carry the source text in the error; for the other rows Text has to be null
    // and the message falls back on the name of the kind.
    const bool quoted = row.Kind == ttIdentifier || row.Kind == ttNumber;
    {
      // Each report gets a document of its own, since the first one closes the latch of the token
      // and a second report on it would be dropped.
      TTestDocument doc(*this, row.Text);
      // Checked before reporting, so that a row whose text scans as another kind stops here
      // instead of failing later with a confusing message.
      ASSERT_EQ(CurrentToken.Kind, row.Kind);
      ReportExpected(ttComma, false);
      const TParseError* error = doc.Document()->FirstError;
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->Kind, ekExpected);
      // For an expected-token error Param1 is the kind that was wanted and Param2 the kind that
      // was found. For an unexpected-token error, further down, Param1 is the kind found.
      EXPECT_EQ(error->Param1, ttComma);
      EXPECT_EQ(error->Param2, row.Kind);
      if (quoted) {
        EXPECT_STREQ(error->Text, row.Text);
      } else {
        EXPECT_EQ(error->Text, nullptr);
      }
      EXPECT_EQ(doc.Messages(), std::vector<std::string>{std::string("1: ") + row.Expected});
    }
    {
      TTestDocument doc(*this, row.Text);
      ReportUnexpected(false);
      const TParseError* error = doc.Document()->FirstError;
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->Kind, ekUnexpected);
      EXPECT_EQ(error->Param1, row.Kind);
      EXPECT_EQ(error->Text != nullptr, quoted);
      EXPECT_EQ(doc.Messages(), std::vector<std::string>{std::string("1: ") + row.Unexpected});
    }
  }
}

TEST_F(ErrorList, ReportUnexpectedIdentifierNamesTheSymbol) {
  // Declared before the document because the error keeps the address of this symbol as its
  // Subject, and the message reads the name through it. The name is a string literal behind a
  // const_cast, so nothing may write to it.
  TFunction function;
  function.Name = const_cast<char*>("foo");
  function.NameLength = 3;
  TTestDocument doc(*this, "foo bar");
  ReportUnexpectedIdentifier(&function, true);
  EXPECT_EQ(std::string(CurrentToken.Start, CurrentToken.End), "bar");
  ASSERT_NE(doc.Document()->FirstError, nullptr);
  EXPECT_EQ(doc.Document()->FirstError->Subject, &function);
  EXPECT_EQ(doc.Messages(), std::vector<std::string>{"1: Unexpected identifier 'foo' (function)"});
}

// A diagnostic at a newline token goes to the end of the line the newline
// ends, with length 0 and that line's number; a saved copy of the token and
// the token's span give the same place.
TEST_F(ErrorList, DiagnosticsAtANewLineStayOnTheLineItEnds) {
  struct TRow {
    const char* Text;
    int Skip;           // tokens before the newline
    unsigned Line;      // zero-based line the newline ends
    int At;             // offset of the line break
    int LineStart;      // offset of that line's first byte
  };
  // In the third row the tokens are a, newline, bcd, newline, so skipping 3 reaches the second
  // break: 'bcd' fills offsets 2 to 4, the break is at 5 and the line started at 2. In the second
  // row the break counts from the carriage return, at offset 2, not from the line feed at 3.
  const std::vector<TRow> rows = {
      {"abc\nx", 1, 0, 3, 0},
      {"ab\r\nx", 1, 0, 2, 0},
      {"a\nbcd\ne", 3, 1, 5, 2},
      {"\n", 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    BeginCheckRun();
    TTestDocument doc(*this, row.Text);
    for (int i = 0; i < row.Skip; ++i) NextToken();
    ASSERT_EQ(CurrentToken.Kind, ttNewLine);
    // The token and its span are copied while the newline is current, because the steps below move
    // CurrentToken on and the later errors must still land at the newline.
    const TToken saved = CurrentToken;
    const TSourceSpan span = CurrentSpan();
    ReportExpected(ttThen, false);
    // Needed only to open the latch; the place of the next error comes from the saved token, not
    // from the current one. In the "\n" row the second such call is made with no text left, and
    // the error must be accepted even then.
    NextToken();
    ASSERT_TRUE(AddError(NewErrorAtToken(ekUnknown, saved)));
    NextToken();
    ASSERT_TRUE(AddError(NewErrorAtPosition(ekUnknown, span)));
    for (const TParseError* error = doc.Document()->FirstError; error; error = error->Next) {
      EXPECT_EQ(error->Line, row.Line);
      EXPECT_EQ(error->TextStart, static_cast<std::uint32_t>(row.At));
      EXPECT_EQ(error->TextLength, 0u);
      EXPECT_EQ(error->LineStart, static_cast<std::uint32_t>(row.LineStart));
    }
    const std::string line = std::to_string(row.Line + 1);
    EXPECT_EQ(doc.Messages(), (std::vector<std::string>{line + ": Expected 'then', but found 'newline'",
                                                        line + ": Unknown Error", line + ": Unknown Error"}));
  }
}

TEST_F(ErrorList, PlacementAtTokensAndSpans) {
  // Offsets for the numbers below: the second line starts at 2, 'foo' covers 4 to 6, '(' is at 8,
  // 'y' at 10 and ')' at 12.
  TTestDocument doc(*this, "x\n  foo ( y )");
  NextToken();
  NextToken();
  const TToken foo = CurrentToken;
  TSourceSpan span = CurrentSpan();
  NextToken();
  NextToken();
  // The current token is 'y' here. No NextToken stands between the two calls, yet the span ends up
  // covering ')', so ExtendSpan itself moves on to the next token. From 4 up to and including 12
  // makes the length of 9 checked below.
  ExtendSpan(span);
  ExtendSpan(span);
  TParseError* atToken = NewErrorAtToken(ekUnknown, foo);
  EXPECT_EQ(atToken->TextStart, 4u);
  EXPECT_EQ(atToken->TextLength, 3u);
  EXPECT_EQ(atToken->Line, 1u);
  EXPECT_EQ(atToken->LineStart, 2u);
  EXPECT_EQ(atToken->Text, nullptr);
  // This error was never given to AddError, so no document list holds it and the test has to free
  // it.
  FreeError(atToken);
  TParseError* atSpan = NewErrorAtPosition(ekUnknown, span);
  EXPECT_EQ(atSpan->TextStart, 4u);
  EXPECT_EQ(atSpan->TextLength, 9u);
  EXPECT_EQ(atSpan->Line, 1u);
  EXPECT_EQ(atSpan->LineStart, 2u);
  FreeError(atSpan);
}

// Supplies the symbols that message rows point to. Foo takes two parameters and returns nothing,
// Bar takes none and returns an integer; the wording of several kinds depends on that difference.
// P1 and P2 stay unnamed because the rows use their number, not their names.
class ErrorMessageTest : public TCheckerTest {
 protected:
  void SetUp() override {
    Name(Unit, "unit");
    Name(X, "x");
    Name(Arr, "arr");
    Arr.Add(vfArray);
    // The symbol stores a pointer into LongName, not a copy, so that string must stay unchanged
    // and live as long as the symbols. Both are members of the fixture, which ensures it.
    Name(Long, LongName.c_str());
    Name(Foo, "foo");
    Foo.Header.Params.Append(SymbolArena) = &P1;
    Foo.Header.Params.Append(SymbolArena) = &P2;
    Foo.Header.ReturnType = TypeNothing;
    Name(Bar, "bar");
    Bar.Header.ReturnType = TypeInteger;
    Name(LongFunction, LongName.c_str());
  }

  static void Name(TSymbol& symbol, const char* name) {
    symbol.Name = const_cast<char*>(name);
    symbol.NameLength = static_cast<std::uint32_t>(std::char_traits<char>::length(name));
  }

  const std::string LongName = std::string(300, 'n');
  // Some messages cut a name to 255 characters and others print all 300. Rows that use this string
  // pin the first sort, rows that use LongName the second.
  const std::string CutName = std::string(255, 'n');
  TTypeSymbol Unit;
  TVariableSymbol X, Arr, Long, P1, P2;
  TFunction Foo, Bar, LongFunction;
};

// Every slot a rule's messages name is one of the rule's slots, and every
// slot of a rule is named by one of its messages.
TEST(RuleMessages, SlotsAndMessagesAgree) {
  // Runs over every kind number below DiagnosticKindCount, so a newly added kind is checked
  // without a change here.
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
    SCOPED_TRACE(std::string(info.Code));
    EXPECT_FALSE(info.Message.empty());
    // Sets, because several wordings of one rule may name the same slot; comparing them finds both
    // a slot name that the rule lacks and a slot that no wording uses.
    std::set<std::string_view> named;
    for (std::string_view message : {info.Message, info.Others[0], info.Others[1], info.Others[2]})
      for (std::string_view name : MessageSlotNames(message)) named.insert(name);
    std::set<std::string_view> slots;
    for (const TMessageSlot& slot : info.Slots)
      if (!slot.Name.empty()) slots.insert(slot.Name);
    EXPECT_EQ(named, slots);
    // A rule with a single wording must have no alternative, and a rule that chooses between
    // wordings must have at least the first alternative filled in.
    EXPECT_EQ(info.Choice == mcOne, info.Others[0].empty());
  }
}

TEST_F(ErrorMessageTest, EveryKind) {
  struct TRow {
    // The plain number of the kind, cast to TErrorKind below. This pins the numbering as well as
    // the text, and lets the last rows use numbers that have no message of their own, such as 255,
    // which must give "Unknown Error".
    int Kind;
    // Sets the fields that the message reads and leaves the others at their defaults. Those
    // defaults matter: kind 46 untouched gives the "suppressed nothing" wording, while Param1 of 1
    // or a Text selects another.
    std::function<void(TParseError&)> Fill;
    std::string Expected;
  };
  auto none = [](TParseError&) {};
  // Returns a filler that captures the pointer by value, so it stays valid after this outer call
  // ends; the symbol itself has to outlive the rows.
  auto subject = [](const TSymbol* symbol) { return [symbol](TParseError& e) { e.Subject = symbol; }; };
  // Kinds with more than one wording have a row for each case. Kind 0 turns on TextLength, 1
  // against 2; kind 11 on whether the function returns a value; kind 62 on Param1 from 0 to 3.
  // Kind 54 is given the size 8192 and prints the highest index, 8191. Counts that make no sense,
  // such as -1 parameters, are printed as they are.
  const std::vector<TRow> rows = {
      {0, [](TParseError& e) { e.Text = "#"; e.TextLength = 1; }, "Invalid character '#'"},
      {0, [](TParseError& e) { e.Text = "#%"; e.TextLength = 2; }, "Invalid characters '#%'"},
      {1, none, "Identifiers can't begin with numerals"},
      {2, [](TParseError& e) { e.Param1 = ttThen; e.Param2 = ttNewLine; }, "Expected 'then', but found 'newline'"},
      {2, [](TParseError& e) { e.Param1 = ttCloseParen; e.Param2 = ttIdentifier; e.Text = "foo"; },
       "Expected 'closing parenthesis', but found 'foo' (identifier)"},
      {3, [](TParseError& e) { e.Param1 = ttString; }, "Unexpected 'string'"},
      {3, [](TParseError& e) { e.Param1 = ttNumber; e.Text = "12"; }, "Unexpected '12' (number)"},
      {4, subject(&Unit), "unit has errors"},
      {5, [this](TParseError& e) { e.Subject = &X; e.Detail = "variable"; }, "'x' has already been declared as a variable"},
      {5, [this](TParseError& e) { e.Subject = &Long; e.Detail = "function"; },
       "'" + CutName + "' has already been declared as a function"},
      {6, [](TParseError& e) { e.Param1 = ikType; e.Param2 = ikFunction; e.Detail = "foo"; },
       "Expected 'type', but found 'foo' (function)"},
      {6, [](TParseError& e) { e.Param1 = ikVariable; e.Param2 = ikUndeclared; e.Detail = "y"; },
       "Expected 'variable', but found 'y' (undeclared)"},
      {7, [](TParseError& e) { e.Text = "x"; }, "Undeclared identifier 'x'"},
      {8, [](TParseError& e) { e.Text = "c"; }, "Constant variable 'c' needs initialization"},
      {9, subject(&Foo), "Unexpected identifier 'foo' (function)"},
      {9, subject(&Unit), "Unexpected identifier 'unit' (type)"},
      {9, subject(&X), "Unexpected identifier 'x' (variable)"},
      {9, subject(&Long), "Unexpected identifier '" + LongName + "' (variable)"},
      {10, [this](TParseError& e) { e.Subject = &Foo; e.ExtraCount = 3; }, "Function 'foo' needs 2 parameters, but found 3"},
      {10, [this](TParseError& e) { e.Subject = &Foo; e.ExtraCount = -1; }, "Function 'foo' needs 2 parameters, but found -1"},
      {10, [this](TParseError& e) { e.Subject = &Bar; e.ExtraCount = 1; }, "Function 'bar' needs 0 parameters, but found 1"},
      {11, subject(&Foo), "Cannot return a value from function 'foo'"},
      {11, subject(&Bar), "Cannot return without a value from function 'bar'"},
      {12, none, "You need two equal signs to do a equality test"},
      {13, none, "'exitwhen' without a loop"},
      {14, none, "Invalid floating point number"},
      {15, none, "Invalid hex number"},
      {16, none, "Invalid octal number"},
      {17, none, "The raw id was not terminated"},
      {18, [](TParseError& e) { e.SubjectCount = 9; }, "Raw id with size 9 found, but the length must be 4 or 1"},
      {18, [](TParseError& e) { e.SubjectCount = 0; }, "Raw id with size 0 found, but the length must be 4 or 1"},
      {19, none, "The string was not terminated"},
      {20, [](TParseError& e) { e.Param1 = 'q'; }, "'q' is not a valid string escape character"},
      {20, [](TParseError& e) { e.Param1 = '"'; }, "'\"' is not a valid string escape character"},
      {21, none, "Local variable declarations must be at the start of a function"},
      {22, [this](TParseError& e) { e.Subject = TypeString; }, "Cannot perform arithmetic operations on type 'string'"},
      {23, [this](TParseError& e) { e.Subject = TypeBoolean; e.Extra = TypeInteger; },
       "Unable to convert type 'boolean' to type 'integer'"},
      {23, [this](TParseError& e) { e.Subject = &Unit; e.Extra = TypeHandle; }, "Unable to convert type 'unit' to type 'handle'"},
      {24, [this](TParseError& e) { e.Subject = TypeCode; }, "Cannot perform logic operations on type 'code'"},
      {25, subject(&X), "'x' is used in it's own declaration"},
      {25, subject(&Long), "'" + CutName + "' is used in it's own declaration"},
      {26, subject(&X), "'x' is used before it's initialized"},
      {26, subject(&Long), "'" + CutName + "' is used before it's initialized"},
      {27, subject(&X), "Variable 'x' is not constant"},
      {27, subject(&Long), "Variable '" + LongName + "' is not constant"},
      {28, subject(&Foo), "User function 'foo' can't be used in globals"},
      {28, subject(&LongFunction), "User function '" + LongName + "' can't be used in globals"},
      {29, subject(&Arr), "Array variable 'arr' can't be initialized"},
      {30, subject(&Foo), "Function 'foo' is not constant"},
      {31, none, "Unknown Error"},
      {32, subject(&X), "Can't assign to variable 'x' in a constant function"},
      {33, subject(&X), "Variable 'x' is not an array"},
      {33, subject(&Long), "Variable '" + LongName + "' is not an array"},
      {34, subject(&Arr), "Variable 'arr' is an array"},
      {35, none, "Type 'code' can't be used to create an array"},
      {36, none, "Local variables can not be constant"},
      {37, subject(&Foo), "Function 'foo' passed as code can't have parameters"},
      {38, none, "Recursive function calls are not permitted in local declarations"},
      {39, none, "Function calls must have a parameter list"},
      {40, [](TParseError& e) { e.Param1 = ttNative; }, "'native' declarations must come before the first function"},
      {41, subject(&X), "'x' has the name of a global variable, which it hides"},
      {42, subject(&X), "'x' repeats the name of a parameter, which it hides"},
      {43, subject(&Foo), "Function 'foo' passed as code takes parameters, which will have no value"},
      {44, subject(&Long), "'" + CutName + "' is used before it's initialized"},
      {45, [this](TParseError& e) { e.Subject = TypeCode; e.Extra = TypeInteger; },
       "Unable to convert type 'code' to type 'integer' (a return inside a loop)"},
      {46, none, "Suppression comment suppressed nothing"},
      {46, [](TParseError& e) { e.Param1 = 1; }, "Malformed suppression comment"},
      {46, [](TParseError& e) { e.Text = "nope"; }, "Unknown rule 'nope' in a suppression comment"},
      {47, subject(&X), "Global variable 'x' is read, but never given a value"},
      {48, subject(&Foo), "Function 'foo' waits (it calls TriggerSleepAction or PolledWait), which does not work in a callback"},
      {49, subject(&Foo), "Function 'foo' used as a filter returns nothing, which counts as false"},
      {49, subject(&Bar), "Function 'bar' used as a filter returns 'integer', not a boolean"},
      {50, subject(&Foo), "Native 'foo' misbehaves when called in a global initializer"},
      {51, [](TParseError& e) { e.Text = "Init"; }, "ExecuteFunc names no function 'Init'"},
      {51, [](TParseError& e) { e.Text = "Init"; e.Param1 = 1; }, "ExecuteFunc runs 'Init', which takes parameters"},
      {52, none, "'and' and 'or' mixed without parentheses"},
      {53, [](TParseError& e) { e.SubjectCount = 1500; }, "String literal of 1500 bytes is longer than the game's limit of 1023"},
      {54, [](TParseError& e) { e.SubjectCount = 8192; e.ExtraCount = -1; }, "Array index -1 is outside 0 to 8191"},
      {55, none, "Integer literal outside 32 bits"},
      {56, none, "Integer division by zero"},
      {57, subject(&Long), "Local variable '" + CutName + "' is never read"},
      {58, subject(&X), "Parameter 'x' is never read"},
      {59, none, "Unreachable code after 'return'"},
      {60, [](TParseError& e) { e.Param1 = ttLoop; }, "Empty 'loop' block"},
      {61, subject(&Foo), "'foo' changes the shared game in code that runs for some players only (a desync)"},
      {61, [this](TParseError& e) { e.Subject = &Bar; e.Param1 = 1; },
       "'bar' changes the shared game (through what it calls) in code that runs for some players only (a desync)"},
      {62, [this](TParseError& e) { e.Subject = &Bar; e.Extra = &X; },
       "The integer that 'bar' makes is kept in 'x' and never destroyed"},
      {62, [this](TParseError& e) { e.Subject = &Bar; e.Extra = &Foo; e.Param1 = 1; },
       "The integer that 'bar' makes is passed to 'foo', which neither keeps nor destroys it"},
      {62, [this](TParseError& e) { e.Subject = &Bar; e.Extra = &X; e.Param1 = 2; },
       "'x' is given a new integer from 'bar' before the one it holds is destroyed"},
      {62, [this](TParseError& e) { e.Subject = &Bar; e.Param1 = 3; }, "The integer that 'bar' makes is never destroyed"},
      {63, [this](TParseError& e) { e.Subject = &Long; e.Extra = &Unit; },
       "Local variable '" + CutName + "' of type 'unit' is not set to null before the function returns"},
      {64, [](TParseError& e) { e.Param2 = 31; e.Text = "1.32"; e.Detail = "1.26"; },
       "war3map.w3i has format 31, which the game reads from patch 1.32 on, not patch 1.26"},
      {64, [](TParseError& e) { e.Param1 = 1; e.Text = "1.32.8.15801"; e.Detail = "1.32.6"; },
       "The map was saved for game version 1.32.8.15801, newer than patch 1.32.6"},
      {65, [](TParseError& e) { e.Text = "TRIGSTR_012"; e.ExtraCount = 12; },
       "\"TRIGSTR_012\" names trigger string 12, which the map's war3map.wts does not define"},
      {66, [](TParseError& e) { e.Text = "A000"; }, "No object of the map has the id 'A000'"},
      {66, [](TParseError& e) { e.Text = "a000"; e.Param1 = 1; e.Detail = "'A000', 'a00A'"; },
       "No object of the map has the id 'a000', but one has 'A000', 'a00A' (the game tells ids apart by case)"},
      {67, [](TParseError& e) { e.Text = "war3mapImported\\Glow.mdx"; }, "The map holds no file \"war3mapImported\\Glow.mdx\""},
      {68, none, "Unknown Error"},
      {69, subject(&X), "Unknown Error"},
      {255, none, "Unknown Error"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("kind " + std::to_string(row.Kind) + ": " + row.Expected.substr(0, 60));
    // A fresh error for each row, so that no field set by one filler can leak into the next
    // message.
    TParseError error;
    error.Kind = static_cast<TErrorKind>(row.Kind);
    row.Fill(error);
    EXPECT_EQ(ErrorMessage(error), row.Expected);
  }
}

// The messages of diagnostics the scanner records, through the whole path.
// What PrintDocumentErrors writes.
std::string Printed(const TDocumentInfo& document, std::uint32_t& counter) {
  std::string bytes;
  TOutput out(bytes);
  // The counter is passed by reference and raised by the number of diagnostics printed; it is
  // added to, not reset, so one counter can run over several documents.
  PrintDocumentErrors(document, counter, out, English());
  return bytes;
}

TEST_F(Report, PrintsOneLinePerDiagnosticInListOrder) {
  TTestDocument doc(*this, "if x\n#");
  doc.Document()->Name = "maps/a.j";
  NextToken();
  NextToken();
  ASSERT_EQ(CurrentToken.Kind, ttNewLine);
  // Reported before moving past the newline, so it comes first in the list. The '#' is met by the
  // following NextToken, which records its error and goes on to the end, as '#' yields no token.
  ReportExpected(ttThen, false);
  NextToken();
  ASSERT_EQ(CurrentToken.Kind, ttEnd);

  // Starts above zero to tell adding from overwriting: 3 plus the two printed lines gives 5.
  std::uint32_t counter = 3;
  EXPECT_EQ(Printed(*doc.Document(), counter),
            "maps/a.j:1: Expected 'then', but found 'newline'\nmaps/a.j:2: Invalid character '#'\n");
  EXPECT_EQ(counter, 5u);
}

TEST_F(Report, ADocumentWithoutDiagnosticsPrintsNothing) {
  TTestDocument doc(*this, "globals\nendglobals\n");
  // Scans the whole text first, so that an empty report means the scanner found nothing to record,
  // not that it had not got that far.
  doc.ScanAll();
  std::uint32_t counter = 7;
  EXPECT_EQ(Printed(*doc.Document(), counter), "");
  EXPECT_EQ(counter, 7u);
}

}  // namespace
