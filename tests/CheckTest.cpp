// The check entry point (CheckInputs) with texts in memory and files, the
// positions of diagnostics computed from their texts, the column units for
// editors, and the diagnostic codes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "documents/DiagnosticCodes.h"
#include "documents/Documents.h"
#include "documents/Failure.h"
#include "documents/Positions.h"
#include "TestSupport.h"
#include "check/Checker.h"
#include "platform/Platform.h"
#include "scanner/Names.h"
#include "types/Scopes.h"

class CheckRun : public TCheckerTest {};
class CheckMark : public TCheckerTest {};

namespace {

// The fields are copies made during the report, because a document's diagnostics are released once
// they have been reported and pointers to them would dangle in the tests.
struct TSeenDiagnostic {
  std::string Code;
  std::string Message;
  TTextRange Range;
};

struct TSeenFile {
  std::string Name;
  std::uint64_t Lines = 0;
  std::vector<TSeenDiagnostic> Diagnostics;
  std::string Failure;  // "KIND: MESSAGE @LINE"
  std::uint64_t Errors = 0;
};

// Records what a check hands to a writer.
class TRecordingSink : public TCheckSink {
 public:
  // A failure raised here comes back as a second call for the same file, this time with Failure
  // set. The throw happens before anything is recorded, so the file still ends up in Files once.
  void ReportFile(const TFileReport& file) override {
    if (FailFirstReport && !file.Failure) {
      // Lowered before Fail leaves the method. If it stayed up, the report of the next good file
      // would fail as well.
      FailFirstReport = false;
      Fail("ETest", "writer failed");
    }
    TSeenFile seen{std::string(file.Name), file.Lines, {}, {}, 0};
    // A failed file is recorded by its failure alone; its diagnostics are not walked. Otherwise
    // the list is followed from FirstError, and the ranges are computed while the text is still at
    // hand.
    if (file.Failure)
      seen.Failure = std::string(file.Failure->Kind) + ": " + std::string(file.Failure->Message) + " @" +
                     std::to_string(file.Failure->Line);
    else
      for (const TParseError* error = file.Document->FirstError; error; error = error->Next)
        seen.Diagnostics.push_back({std::string(DiagnosticCode(error->Kind)), ErrorMessage(*error),
                                    DiagnosticRange(*error, file.Text.data())});
    Files.push_back(seen);
  }
  // Writes to the last recorded file, so ReportFile must have pushed this file first; back() on an
  // empty vector is undefined.
  void FinishFile(const TFileReport& file) override { Files.back().Errors = file.Errors(); }
  void FinishRun(const TRunTotals& totals) override { Totals = totals; }

  bool FailFirstReport = false;
  std::vector<TSeenFile> Files;
  TRunTotals Totals;
};

std::vector<TSeenFile> CheckTexts(const std::vector<std::pair<std::string, std::string>>& texts, int* status = nullptr) {
  std::vector<TCheckInput> inputs;
  for (const auto& [name, text] : texts) inputs.push_back({name, &text});
  TRecordingSink sink;
  TChecker checker;
  int result = checker.CheckInputs(inputs, sink);
  if (status) *status = result;
  return sink.Files;
}

// The first diagnostic of one text.
TSeenDiagnostic FirstDiagnostic(const std::string& text) {
  // With no diagnostic at all the test is marked failed and an empty record is returned, so the
  // caller's comparisons go on instead of indexing an empty vector.
  std::vector<TSeenFile> files = CheckTexts({{"t.j", text}});
  if (files.empty() || files[0].Diagnostics.empty()) {
    ADD_FAILURE() << "no diagnostic for: " << text;
    return {};
  }
  return files[0].Diagnostics[0];
}

const std::string Function = "function f takes nothing returns nothing\n";

// Lines and columns count from one, columns count bytes, and the end is exclusive. In "integer a =
// 019" the number fills columns 13 to 15, so the range is 13 to 16.
struct TRangeCase {
  const char* What;
  std::string Text;
  std::string Code;
  std::uint64_t Line, Column, EndLine, EndColumn;
};

TEST(Positions, RangesOfDiagnostics) {
  const TRangeCase cases[] = {
      {"a token", "globals\ninteger a = 019\nendglobals\n", "invalid-octal", 2, 13, 2, 16},
      {"after tabs, bytes not characters", "globals\n\t\xc3\xa9\tinteger a = 019\nendglobals\n", "invalid-character", 2, 2, 2, 4},
      {"at a line feed: end of the line it ends", Function + "if true\nendif\nendfunction\n", "expected", 2, 8, 2, 8},
      {"at CR LF", Function + "if true\r\nendif\r\nendfunction\r\n", "expected", 2, 8, 2, 8},
      {"at a lone CR", Function + "if true\rendif\rendfunction\r", "expected", 2, 8, 2, 8},
      {"a string over lines starts where it starts", "globals\ninteger k = \"a\nbc\"\nendglobals\n", "type-mismatch",
       2, 13, 3, 4},
      {"a string over CR LF lines", "globals\ninteger k = \"a\r\n\r\nbc\"\nendglobals\n", "type-mismatch", 2, 13,
       4, 4},
      {"at the end of a text without a final line break", "globals\ninteger a = 019", "invalid-octal", 2, 13, 2,
       16},
      {"at the end of the text", "globals", "expected", 1, 8, 1, 8},
  };
  for (const TRangeCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSeenDiagnostic d = FirstDiagnostic(c.Text);
    EXPECT_EQ(d.Code, c.Code) << d.Message;
    EXPECT_EQ(d.Range.Start.Line, c.Line);
    EXPECT_EQ(d.Range.Start.Column, c.Column);
    EXPECT_EQ(d.Range.End.Line, c.EndLine);
    EXPECT_EQ(d.Range.End.Column, c.EndColumn);
    // The offsets name the same places.
    EXPECT_EQ(d.Range.StartOffset - d.Range.StartLineOffset + 1, c.Column);
    // Offsets count from zero and columns from one, hence the + 1. The end has a line start of its
    // own: the string over two lines ends at offset 26, its last line starts at 23, and 26 - 23 +
    // 1 is column 4.
    EXPECT_EQ(d.Range.EndOffset - d.Range.EndLineOffset + 1, c.EndColumn);
    EXPECT_LE(d.Range.StartOffset, d.Range.EndOffset);
    // Equality is allowed: for "globals" without a line break the range is empty and sits at
    // offset 7, the size of the text.
    EXPECT_LE(d.Range.EndOffset, c.Text.size());
  }
}

TEST(Positions, OffsetsAreTheDiagnosticsBytes) {
  const std::string text = "globals\ninteger a = 019\nendglobals\n";
  TSeenDiagnostic d = FirstDiagnostic(text);
  // The first line takes 8 bytes and the number follows 12 bytes later, so the range runs from 20
  // to 23 and the cut is three bytes long.
  EXPECT_EQ(text.substr(d.Range.StartOffset, d.Range.EndOffset - d.Range.StartOffset), "019");
}

TEST(Positions, ColumnUnits) {
  // a, é (2 bytes), € (3), an emoji (4, two UTF-16 units), an invalid byte, b
  const std::string line = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xff" "b";
  struct TColumn {
    std::uint64_t Byte, Utf16, Utf8;
  };
  // The first seven rows are the starts of the characters and the end of the line at byte 12. The
  // emoji moves UTF-16 from 3 to 5 and the bytes from 6 to 10. Byte 14 lies two past the end, so 7
  // + 2 gives 9.
  const TColumn columns[] = {
      {0, 0, 0}, {1, 1, 1}, {3, 2, 3}, {6, 3, 6}, {10, 5, 10}, {11, 6, 11}, {12, 7, 12},
      {2, 1, 1},    // inside é: at its start
      {8, 3, 6},    // inside the emoji: at its start
      {14, 9, 14},  // past the end: one unit per byte
  };
  for (const TColumn& c : columns) {
    SCOPED_TRACE(c.Byte);
    EXPECT_EQ(Utf16Column(line, c.Byte), c.Utf16);
    EXPECT_EQ(Utf8Column(line, c.Byte), c.Utf8);
  }
  // UTF-16 column 4 falls between the two halves of the emoji and goes back to its first byte, 6.
  // The loop does not read Utf8; the same step back from UTF-8 column 8 is checked after it.
  const TColumn back[] = {{0, 0, 0}, {1, 1, 1}, {3, 2, 3}, {6, 3, 6}, {10, 5, 10}, {11, 6, 11}, {12, 7, 12},
                          {6, 4, 8} /* inside the emoji / inside its bytes */, {14, 9, 14}};
  for (const TColumn& c : back) {
    SCOPED_TRACE(c.Byte);
    EXPECT_EQ(ByteColumnFromUtf16(line, c.Utf16), c.Byte);
  }
  EXPECT_EQ(ByteColumnFromUtf8(line, 8), 6u);
  // A cursor asked for columns in order answers as each conversion alone.
  TUtf16Cursor cursor(line);
  // The bytes rise by one, as the cursor expects, and pass through the insides of characters and
  // two places beyond the end.
  for (std::uint64_t byte = 0; byte <= line.size() + 2; ++byte) EXPECT_EQ(cursor.UnitsBefore(byte), Utf16Column(line, byte));
  // Overlong forms, surrogates and code points above U+10FFFF are invalid:
  // one unit per byte.
  for (const std::string invalid : {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    SCOPED_TRACE(invalid);
    // One unit per byte makes the column at the end equal the length. The last sequence gives 4,
    // where a valid character of four bytes would give 2.
    EXPECT_EQ(Utf16Column(invalid, invalid.size()), invalid.size());
  }
}

TEST(Positions, LineAroundAnOffset) {
  // The breaks are CR LF at 2 and 3, a lone CR at 6 and LF at 9, so the lines start at 0, 4 and 7.
  // End leaves the break out: the first line ends at 2, before the CR.
  const std::string text = "ab\r\ncd\ref\n";
  EXPECT_EQ(LineAround(text, 0).Begin, 0u);
  EXPECT_EQ(LineAround(text, 1).End, 2u);
  EXPECT_EQ(LineAround(text, 5).Begin, 4u);
  EXPECT_EQ(LineAround(text, 5).End, 6u);
  EXPECT_EQ(LineAround(text, 8).Begin, 7u);
  EXPECT_EQ(LineAround(text, 10).Begin, 10u);  // after the last line break
}

TEST(DiagnosticCodes, OneDistinctCodePerKind) {
  std::set<std::string_view> codes;
  int raised = 0;
  for (int kind = 0; kind < DiagnosticKindCount; ++kind) {
    const TDiagnosticKindInfo& info = DiagnosticKindInfo(static_cast<TErrorKind>(kind));
    EXPECT_TRUE(codes.insert(info.Code).second) << info.Code;
    EXPECT_FALSE(info.Description.empty());
    for (char c : info.Code) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-') << info.Code;
    raised += info.Raised;
  }
  EXPECT_EQ(raised, 63);
  EXPECT_EQ(DiagnosticCode(ekTypeMismatch), "type-mismatch");
  EXPECT_EQ(DiagnosticCode(static_cast<TErrorKind>(200)), "unknown");
}

TEST_F(CheckRun, LaterInputsSeeEarlierDeclarations) {
  int status = -2;
  std::vector<TSeenFile> files = CheckTexts(
      {{"natives.j", "type unit extends handle\n"}, {"map.j", "globals\nunit u\ninteger x = u\nendglobals\n"}}, &status);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].Lines, 1u);
  EXPECT_TRUE(files[0].Diagnostics.empty());
  ASSERT_EQ(files[1].Diagnostics.size(), 1u);
  EXPECT_EQ(files[1].Diagnostics[0].Message, "Unable to convert type 'unit' to type 'integer'");
  EXPECT_EQ(status, 1);
}

// A reference takes the newest declaration still visible, whatever the
// length of its name (short names, middling ones and long ones keep it in
// their table entry differently): a local that hides a global, then the
// global again once the function is done, and an array local of another
// type after it.
TEST_F(CheckRun, AReferenceTakesTheNewestVisibleDeclaration) {
  for (const std::string& name : {std::string("g"), std::string(30, 'm'), std::string(50, 'l')}) {
    SCOPED_TRACE(name.size());
    auto function = [](const char* f) { return "function " + std::string(f) + " takes nothing returns nothing\n"; };
    const std::string text = "globals\ninteger " + name + " = 0\nendglobals\n" + function("a") + "local string " +
                             name + " = \"a\"\nset " + name + " = \"b\"\nendfunction\n" + function("b") + "set " + name +
                             " = 1\nset " + name + " = \"c\"\nendfunction\n" + function("c") + "local real array " + name +
                             "\nset " + name + "[0] = 1.5\nset " + name + " = 2.5\nendfunction\n" + function("d") + "set " +
                             name + "[0] = 3\nendfunction\n";
    std::vector<TSeenFile> files = CheckTexts({{"t.j", text}});
    ASSERT_EQ(files.size(), 1u);
    std::vector<std::string> seen;
    for (const TSeenDiagnostic& diagnostic : files[0].Diagnostics)
      seen.push_back(std::to_string(diagnostic.Range.Start.Line + 1) + ": " + diagnostic.Message);
    EXPECT_EQ(seen, (std::vector<std::string>{"11: Unable to convert type 'string constant' to type 'integer'",
                                              "16: Variable '" + name + "' is an array",
                                              "19: Variable '" + name + "' is not an array"}));
  }
}

TEST_F(CheckRun, EveryRunStartsAfresh) {
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"a.j", "type unit extends handle\nglobals\nunit u = 1\nendglobals\n"}};
  std::vector<TSeenFile> first = CheckTexts(texts);
  std::vector<TSeenFile> second = CheckTexts(texts);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // The type declared in the first run is not "already declared" in the second.
  ASSERT_EQ(first[0].Diagnostics.size(), 1u);
  ASSERT_EQ(second[0].Diagnostics.size(), 1u);
  EXPECT_EQ(second[0].Diagnostics[0].Message, first[0].Diagnostics[0].Message);
}

TEST_F(CheckRun, FailuresAndStatuses) {
  const std::string bad = "globals\ninteger a = 019\nendglobals\n";
  std::vector<TCheckInput> inputs = {{"bad.j", &bad}, {"/nonexistent/vorlane/x.j", nullptr}};
  TRecordingSink sink;
  EXPECT_EQ(CheckInputs(inputs, sink), -1);
  ASSERT_EQ(sink.Files.size(), 2u);
  EXPECT_EQ(sink.Files[1].Failure.rfind("EFOpenError: Cannot open file", 0), 0u) << sink.Files[1].Failure;
  // The line of a file that was never scanned: after the previous file's 3 breaks.
  EXPECT_NE(sink.Files[1].Failure.find(" @4"), std::string::npos) << sink.Files[1].Failure;
  EXPECT_EQ(sink.Files[1].Errors, 1u);
  EXPECT_EQ(sink.Totals.Files, 2u);
  EXPECT_EQ(sink.Totals.Errors, 2u);
  EXPECT_EQ(sink.Totals.Lines, 6u);

  // Diagnostics after a failure: status 1.
  std::reverse(inputs.begin(), inputs.end());
  TRecordingSink again;
  EXPECT_EQ(CheckInputs(inputs, again), 1);
  EXPECT_NE(again.Files[0].Failure.find(" @1"), std::string::npos) << again.Files[0].Failure;
  ReleaseCheckState();
}

TEST_F(CheckRun, DiagnosticsAreReleasedOnceReported) {
  const std::string text = "globals\ninteger a = 019\nendglobals\n";
  std::vector<TCheckInput> inputs = {{"a.j", &text}};
  TRecordingSink sink;
  CheckInputs(inputs, sink);
  ASSERT_EQ(sink.Files[0].Diagnostics.size(), 1u);
  ASSERT_EQ(TopScopes.size(), 2u);
  EXPECT_EQ(TopScopes[1]->Document->FirstError, nullptr);
  EXPECT_EQ(TopScopes[1]->Document->LastError, nullptr);
  ReleaseCheckState();
}

TEST_F(CheckRun, AWriterFailureBecomesTheFilesFailure) {
  const std::string text = "globals\ninteger a = 019\nendglobals\n";
  const std::string later = "type unit extends handle\n";
  std::vector<TCheckInput> inputs = {{"a.j", &text}, {"b.j", &later}};
  TRecordingSink sink;
  sink.FailFirstReport = true;
  EXPECT_EQ(CheckInputs(inputs, sink), -1);
  ASSERT_EQ(sink.Files.size(), 2u);
  EXPECT_EQ(sink.Files[0].Failure, "ETest: writer failed @4");
  EXPECT_TRUE(sink.Files[1].Failure.empty());
  EXPECT_EQ(sink.Files[1].Errors, 0u);
  EXPECT_EQ(TopScopes.size(), 2u);  // the failed file's declarations are not kept
  ReleaseCheckState();
}

// The names a failed file declared lead nowhere afterwards: later files
// declare and use them afresh, and see nothing of the failed file's.
TEST_F(CheckRun, AFailedFilesNamesAreForgotten) {
  const std::string failed = "type unit extends handle\nglobals\ninteger a = 019\nunit u\nendglobals\n";
  const std::string redeclares = "globals\nreal a = 1.0\nreal b = a\nendglobals\nfunction f takes nothing returns nothing\n"
                                 "local real a = b\nendfunction\n";
  const std::string uses = "globals\nreal c = a + b\nunit v\nendglobals\n";
  std::vector<TCheckInput> inputs = {{"failed.j", &failed}, {"redeclares.j", &redeclares}, {"uses.j", &uses}};
  TRecordingSink sink;
  sink.FailFirstReport = true;
  CheckInputs(inputs, sink);
  ASSERT_EQ(sink.Files.size(), 3u);
  EXPECT_EQ(sink.Files[0].Failure, "ETest: writer failed @6");
  EXPECT_TRUE(sink.Files[1].Diagnostics.empty());
  ASSERT_EQ(sink.Files[2].Diagnostics.size(), 1u);  // unit is the failed file's type
  EXPECT_NE(sink.Files[2].Diagnostics[0].Message.find("unit"), std::string::npos)
      << sink.Files[2].Diagnostics[0].Message;
  ReleaseCheckState();
}

// A mark after the natives, then each script checked and rewound: every
// script sees the natives and none of the scripts before it, whether they
// finished, failed part way, or declared names the table had never held.
TEST_F(CheckMark, EachScriptSeesTheNativesOnly) {
  const std::string natives = "type unit extends handle\nnative KillUnit takes unit u returns nothing\n"
                              "globals\nunit hero\nendglobals\n";
  const std::string first =
      "globals\nunit hero2 = hero\nendglobals\nfunction main takes nothing returns nothing\n"
      "local unit u = hero2\ncall KillUnit(u)\nendfunction\n";
  std::string manyText = "globals\n";
  for (int i = 0; i < 20000; ++i) manyText += "integer fresh" + std::to_string(i) + "\n";  // the table grows
  manyText += "endglobals\nfunction main takes nothing returns nothing\nendfunction\n";
  const std::string many = manyText;
  const std::string fails = "function main takes nothing returns nothing\ncall KillUnit(" + std::string(1200, '(') + "\n";
  const std::string second =
      "globals\nreal hero2 = fresh1\nendglobals\nfunction main takes nothing returns nothing\n"
      "call KillUnit(hero)\nendfunction\n";
  TRecordingSink sink;
  BeginCheckRun();
  sink.FinishFile(CheckNextInput({"natives.j", &natives}, sink));
  const std::size_t scopes = TopScopes.size();
  const std::size_t names = Names.Count();
  {
    TCheckMark mark = MarkCheckState();
    for (const std::string* text : {&first, &many, &fails, &second, &first}) {
      sink.FinishFile(CheckNextInput({"script.j", text}, sink));
      RewindCheckState(mark);
      EXPECT_EQ(TopScopes.size(), scopes);
      EXPECT_EQ(Names.Count(), names);
    }
    RewindCheckState(mark, true);
  }
  ReleaseCheckState();
  ASSERT_EQ(sink.Files.size(), 6u);
  EXPECT_TRUE(sink.Files[1].Diagnostics.empty());
  EXPECT_TRUE(sink.Files[2].Diagnostics.empty());
  EXPECT_NE(sink.Files[3].Failure.find("ENestingTooDeep"), std::string::npos);
  // hero2 and fresh1 are gone: real hero2 is no redeclaration, fresh1 undeclared.
  ASSERT_EQ(sink.Files[4].Diagnostics.size(), 1u);
  EXPECT_EQ(sink.Files[4].Diagnostics[0].Message, "Undeclared identifier 'fresh1'");
  EXPECT_TRUE(sink.Files[5].Diagnostics.empty());
}

// The array size the natives declare is the run's: a script that declares
// it again changes it for itself, not for the scripts after the rewind.
TEST_F(CheckMark, TheNativesArraySizeComesBack) {
  TRuleSettings rules;
  std::string error;
  ASSERT_TRUE(ApplyRuleList(rules, TRuleAction::Select, "array-index-range", error)) << error;
  const std::string natives = "globals\nconstant integer JASS_MAX_ARRAY_SIZE = 8192\nendglobals\n";
  const std::string redeclares =
      "globals\nconstant integer JASS_MAX_ARRAY_SIZE = 4\ninteger array a\nendglobals\n"
      "function F takes nothing returns nothing\nset a[6] = 0\nendfunction\n";
  const std::string uses = "globals\ninteger array a\nendglobals\n"
                           "function F takes nothing returns nothing\nset a[6] = 0\nset a[9000] = 0\nendfunction\n";
  TRecordingSink sink;
  BeginCheckRun();
  sink.FinishFile(CheckNextInput({"natives.j", &natives}, sink, rules));
  TCheckMark mark = MarkCheckState();
  for (const std::string* text : {&redeclares, &uses}) {
    sink.FinishFile(CheckNextInput({"script.j", text}, sink, rules));
    RewindCheckState(mark);
  }
  ReleaseCheckState();
  ASSERT_EQ(sink.Files.size(), 3u);
  std::vector<std::string> messages;
  for (const TSeenDiagnostic& d : sink.Files[2].Diagnostics) messages.push_back(d.Message);
  EXPECT_EQ(messages, (std::vector<std::string>{"Array index 9000 is outside 0 to 8191"}));
}

TEST_F(CheckMark, NativesDeclaredOrNot) {
  const std::string natives = "native KillUnit takes nothing returns nothing\n";
  const std::string plain = "function KillUnit2 takes nothing returns nothing\nendfunction\n";
  TRecordingSink sink;
  BeginCheckRun();
  sink.FinishFile(CheckNextInput({"plain.j", &plain}, sink));
  EXPECT_FALSE(CheckedInputsDeclareNatives());
  TCheckMark mark = MarkCheckState();
  sink.FinishFile(CheckNextInput({"natives.j", &natives}, sink));
  EXPECT_TRUE(CheckedInputsDeclareNatives());
  RewindCheckState(mark);
  EXPECT_FALSE(CheckedInputsDeclareNatives());
  ReleaseCheckState();
}

// Two checkers in one process never touch each other: checks interleaved
// input by input, with other natives, other rules and a mark rewound in
// between, give what each gives alone.
TEST(Checkers, InterleavedChecksGiveTheResultsOfSeparateRuns) {
  const std::string unitNatives = "type unit extends handle\nnative Kill takes unit u returns nothing\n"
                                  "globals\nconstant integer JASS_MAX_ARRAY_SIZE = 8192\nendglobals\n";
  const std::string itemNatives = "type item extends handle\nnative Kill takes item i returns nothing\n"
                                  "globals\nconstant integer JASS_MAX_ARRAY_SIZE = 16\nendglobals\n";
  const std::string unitScript = "globals\nunit u\ninteger array a\nendglobals\nfunction f takes nothing returns nothing\n"
                                 "local item i\ncall Kill(u)\nset a[20] = 1.\nendfunction\n";
  const std::string itemScript = "globals\nitem i\ninteger array a\nendglobals\nfunction f takes nothing returns nothing\n"
                                 "local unit u\ncall Kill(i)\nset a[20] = 1.\nlocal integer late\nendfunction\n";
  TRuleSettings strict;
  TRuleSettings game;
  game.Profile = TProfile::Game;
  std::string error;
  ASSERT_TRUE(ApplyRuleList(game, TRuleAction::Select, "warnings", error)) << error;

  auto alone = [](const std::string& natives, const std::string& script, const TRuleSettings& rules) {
    std::vector<TCheckInput> inputs{{"natives.j", &natives}, {"map.j", &script}, {"map.j", &script}};
    TRecordingSink sink;
    TChecker checker;
    checker.CheckInputs(inputs, sink, rules);
    return sink.Files;
  };
  // Alone, the script is checked twice in a row (the second sees the
  // first's globals); interleaved, the second check starts from a mark
  // after the natives, so it is compared with the first.
  std::vector<TSeenFile> unitAlone = alone(unitNatives, unitScript, strict);
  std::vector<TSeenFile> itemAlone = alone(itemNatives, itemScript, game);

  TChecker units, items;
  TRecordingSink unitSink, itemSink;
  units.BeginCheckRun();
  items.BeginCheckRun();
  unitSink.FinishFile(units.CheckNextInput({"natives.j", &unitNatives}, unitSink, strict));
  itemSink.FinishFile(items.CheckNextInput({"natives.j", &itemNatives}, itemSink, game));
  TCheckMark unitMark = units.MarkCheckState();
  for (int round = 0; round < 2; ++round) {
    unitSink.FinishFile(units.CheckNextInput({"map.j", &unitScript}, unitSink, strict));
    units.RewindCheckState(unitMark);
    itemSink.FinishFile(items.CheckNextInput({"map.j", &itemScript}, itemSink, game));
  }
  auto messages = [](const TSeenFile& file) {
    std::vector<std::string> lines;
    for (const TSeenDiagnostic& d : file.Diagnostics) lines.push_back(d.Code + ": " + d.Message);
    return lines;
  };
  ASSERT_EQ(unitSink.Files.size(), 3u);
  ASSERT_EQ(itemSink.Files.size(), 3u);
  EXPECT_EQ(messages(unitSink.Files[1]), messages(unitAlone[1]));
  EXPECT_EQ(messages(unitSink.Files[2]), messages(unitAlone[1]));
  EXPECT_EQ(messages(itemSink.Files[1]), messages(itemAlone[1]));
  EXPECT_EQ(messages(itemSink.Files[2]), messages(itemAlone[2]));
  // What each run's own rules and natives decide, so the comparison means something.
  EXPECT_FALSE(messages(unitAlone[1]).empty());
  EXPECT_NE(messages(unitAlone[1]), messages(itemAlone[1]));
}

// Checkers on threads at the same time each give what one check gives alone.
TEST(Checkers, ChecksOnThreadsAtOnce) {
  const std::string natives = "type unit extends handle\nnative Kill takes unit u returns nothing\n";
  constexpr unsigned Threads = 8;
  std::vector<std::string> scripts;
  for (unsigned i = 0; i < Threads; ++i) {
    std::string script = "function f" + std::to_string(i) + " takes nothing returns nothing\n";
    for (unsigned line = 0; line < 2000; ++line)
      script += line % (i + 2) ? "call Kill(null)\n" : "call Kill(" + std::to_string(line) + ")\n";
    scripts.push_back(script + "endfunction\n");
  }
  auto check = [&](unsigned i) {
    std::vector<TCheckInput> inputs{{"natives.j", &natives}, {"map.j", &scripts[i]}};
    TRecordingSink sink;
    TChecker checker;
    checker.CheckInputs(inputs, sink);
    return sink.Files.at(1).Diagnostics.size();
  };
  std::vector<std::size_t> alone(Threads), together(Threads);
  for (unsigned i = 0; i < Threads; ++i) alone[i] = check(i);
  TThreadGroup threads;
  ASSERT_EQ(threads.Start(Threads, ParserStackSize, [&](unsigned i) { together[i] = check(i); }), Threads);
  threads.Join();
  EXPECT_EQ(together, alone);
  EXPECT_NE(alone[0], alone[1]);
}

}  // namespace
