// The formatter: the house layout of every construct, the columns it keeps,
// the lines and line breaks it leaves alone, the texts it refuses, and on
// every text it formats (these cases, hostile texts, generated ones): the
// same tokens, the same lines, and the same text when formatted again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "format/Diff.h"
#include "format/Formatter.h"
#include "scanner/TokenStream.h"

namespace {

// The tokens of a text, a comment up to its last visible byte, the line
// breaks left out when `breaks` is false.
std::vector<std::string> TokensOf(std::string_view text, bool breaks = true) {
  // Each entry is the token's kind number, a colon and its bytes, so two texts compare equal only
  // when the tokens agree in kind as well as in spelling. The blanks between tokens leave no
  // entry, which is what lets a text and its new layout compare equal.
  std::vector<std::string> tokens;
  TTokenStream stream(text);
  for (;;) {
    const TStreamToken& token = stream.Next();
    if (token.Kind == ttEnd) return tokens;
    // Line breaks are tokens of their own here. They are left out for a style that collapses blank
    // lines, because there the two texts differ in their number by design.
    if (token.Kind == ttNewLine && !breaks) continue;
    std::string bytes(stream.Text(token));
    // The formatter drops blanks at the end of a comment, so they are cut on both sides before
    // comparing: "//head   " and "//head" both give "//head". Blanks inside the comment stay and
    // still count.
    if (token.Kind == ttComment) bytes.erase(bytes.find_last_not_of(" \t\v\f") + 1);
    tokens.push_back(std::to_string(token.Kind) + ":" + bytes);
  }
}

// Counts an LF, a CR LF and a lone CR as one break each. A CR with an LF after it adds nothing,
// since the LF is counted in its turn: "\n\r\r\n" gives 3, for the LF, the lone CR and the CR LF.
// The test for the end of the text comes first, so text[i + 1] is not read past the last byte.
std::size_t LineBreaks(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    count += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
  return count;
}

// What every formatted text must be: the original's tokens and line breaks,
// and its own result when formatted again.
void ExpectSound(const std::string& original, const TFormatResult& result, const TFormatStyle& style) {
  // A failed ASSERT leaves only this function and not the test that called it, so a caller that
  // must stop has to ask for the failure itself, as the random test below does.
  ASSERT_TRUE(result.Formatted);
  // The same flag goes to both sides. With collapsing on, the comparison covers the tokens alone;
  // with it off, it covers the line break tokens too.
  EXPECT_EQ(TokensOf(result.Text, style.CollapseBlankLines == false), TokensOf(original, style.CollapseBlankLines == false));
  if (!style.CollapseBlankLines) {
    EXPECT_EQ(LineBreaks(result.Text), LineBreaks(original));
    EXPECT_TRUE(result.RemovedLines.empty());
  }
  // The output is formatted again in the same style, since another style would rightly change it.
  // The second pass must also remove no line: a collapsed text has no run of blank lines left to
  // shorten.
  const TFormatResult again = FormatText(result.Text, style);
  ASSERT_TRUE(again.Formatted);
  EXPECT_EQ(again.Text, result.Text) << "formatting twice changed:\n" << result.Text;
  EXPECT_TRUE(again.RemovedLines.empty());
}

// Used by the tables below, so that each case checks soundness as well as its expected layout. A
// refusal comes back as readable text, which then differs from the expected layout and shows the
// refused line in the failure message.
std::string Formatted(const std::string& text, const TFormatStyle& style = {}) {
  const TFormatResult result = FormatText(text, style);
  if (!result.Formatted) return "refused at line " + std::to_string(result.Refusal.Line);
  ExpectSound(text, result, style);
  return std::string(result.Text.begin(), result.Text.end());
}

// One text and the exact bytes it must become. Name appears only in the failure message. Expected
// must itself be a finished layout, because formatting it again may change nothing.
struct TLayoutCase {
  const char* Name;
  std::string Text;
  std::string Expected;
};

// The cases run in the default style, four spaces a level. What stands before a minus decides how
// it is spaced: after an operator, an opening bracket, a comma or a keyword it is a prefix and
// sticks to its operand, and after a name, a literal or a closing bracket it takes a space on both
// sides. So "a=-b+(-c)*- d" becomes "a = -b + (-c) * -d", while "b-(c)/d" becomes "b - (c) / d".
TEST(Formatter, LaysOutEveryConstructInTheHouseStyle) {
  const TLayoutCase cases[] = {
      {"declarations at the top stay at the left",
       "  type unit extends handle\n\tnative  Foo takes nothing returns nothing\n   constant native Bar takes integer a , real b returns real\n",
       "type unit extends handle\nnative Foo takes nothing returns nothing\nconstant native Bar takes integer a, real b returns real\n"},
      {"globals",
       "globals\ninteger x=1\n  constant real  Y=2.0\nunit array u\nendglobals\n",
       "globals\n    integer x = 1\n    constant real Y = 2.0\n    unit array u\nendglobals\n"},
      {"a function with locals, set, call and return",
       "constant function F takes integer a returns integer\nlocal integer i=a*2\nset i=i+1\ncall G( i,a )\nreturn i\nendfunction\n",
       "constant function F takes integer a returns integer\n    local integer i = a * 2\n    set i = i + 1\n    call G(i, a)\n    return i\nendfunction\n"},
      {"if, elseif, else and loops inside each other",
       "function F takes nothing returns nothing\nloop\nexitwhen i>10\nif(i==1)then\nset i=2\nelseif i==2 then\nloop\nendloop\nelse\ncall X()\nendif\nendloop\nendfunction\n",
       "function F takes nothing returns nothing\n    loop\n        exitwhen i > 10\n        if (i == 1) then\n            set i = 2\n        elseif i == 2 then\n            loop\n            endloop\n        else\n            call X()\n        endif\n    endloop\nendfunction\n"},
      {"debug before statements and blocks",
       "function F takes nothing returns nothing\ndebug call X()\ndebug if x then\ndebug set y=1\nendif\nendfunction\n",
       "function F takes nothing returns nothing\n    debug call X()\n    debug if x then\n        debug set y = 1\n    endif\nendfunction\n"},
      {"operators: binary with spaces, prefix without, comparisons whole",
       "function F takes nothing returns nothing\nset a=-b+(-c)*- d\nset a=b-(c)/d\nreturn not(a!=b)and a>=b or a<=-1\nendfunction\n",
       "function F takes nothing returns nothing\n    set a = -b + (-c) * -d\n    set a = b - (c) / d\n    return not (a != b) and a >= b or a <= -1\nendfunction\n"},
      {"a prefix minus after a keyword, a comma, an operator and brackets",
       "function F takes nothing returns nothing\nreturn - 1\ncall G(- 1, - x[- 2])\nset y = x - - 1\nendfunction\n",
       "function F takes nothing returns nothing\n    return -1\n    call G(-1, -x[-2])\n    set y = x - -1\nendfunction\n"},
      {"calls, indexes and function references",
       "function F takes nothing returns nothing\ncall ForGroup ( g , function E )\nset u [ i ] = a[b[ 1 ]]\nset t = ( ( 1 ) )\nendfunction\n",
       "function F takes nothing returns nothing\n    call ForGroup(g, function E)\n    set u[i] = a[b[1]]\n    set t = ((1))\nendfunction\n"},
      {"literals keep their bytes: reals, hex, octal, raw ids, strings",
       "function F takes nothing returns nothing\ncall G(1.,.5,$FF,0x1f,017,'hfoo','A',\"a  ,b\",\"\\\"x\")\nendfunction\n",
       "function F takes nothing returns nothing\n    call G(1., .5, $FF, 0x1f, 017, 'hfoo', 'A', \"a  ,b\", \"\\\"x\")\nendfunction\n"},
      {"names and keywords as written, whatever their case",
       "function F takes nothing returns nothing\ncall FOO(If,X)\nendfunction\n",
       "function F takes nothing returns nothing\n    call FOO(If, X)\nendfunction\n"},
      {"comments: lines at the level of a statement there, trailing with one space",
       "//head   \nfunction F takes nothing returns nothing\n// inside\nif x then\n      // deeper\ncall G()// call\nendif   // end\n//tail\nendfunction\n",
       "//head\nfunction F takes nothing returns nothing\n    // inside\n    if x then\n        // deeper\n        call G() // call\n    endif // end\n    //tail\nendfunction\n"},
      {"blank lines stay, emptied",
       "globals\n  \n\t\nendglobals\n\n\n",
       "globals\n\n\nendglobals\n\n\n"},
      {"a string over lines keeps its lines, the line after it goes on formatted",
       "function F takes nothing returns nothing\ncall G(\"a\n   b\"  ,  1)\nendfunction\n",
       "function F takes nothing returns nothing\n    call G(\"a\n   b\", 1)\nendfunction\n"},
      {"tokens that would read as one keep a space",
       "function F takes nothing returns nothing\nset a = b(1) (2)\nendfunction\n",
       "function F takes nothing returns nothing\n    set a = b(1) (2)\nendfunction\n"},
      {"an empty text, and a text of blanks", "", ""},
      {"only blanks", "   \t  ", ""},
  };
  for (const TLayoutCase& c : cases) EXPECT_EQ(Formatted(c.Text), c.Expected) << c.Name;
}

// Extra blanks survive only where tokens of neighbouring lines start in the same column of the
// input. In "    integer   a" and "    real      b" both names start after 14 columns, so the gap
// stays; with "    real b" the name starts after 9, and both lines fall back to single spaces. For
// trailing comments the column itself is kept: "set bb=22" grows by two bytes to "set bb = 22", so
// the gap before its comment shrinks from five blanks to three and the comment still starts after
// 18 columns.
TEST(Formatter, KeepsColumnsThatLineUp) {
  const TLayoutCase cases[] = {
      {"a table of declarations keeps its columns, and grows where a cell grew",
       "globals\n    constant real      bj_PI    = 3.14159\n    constant integer   bj_MAX   =   12\n    real               bj_X=1\nendglobals\n",
       "globals\n    constant real      bj_PI    = 3.14159\n    constant integer   bj_MAX   = 12\n    real               bj_X = 1\nendglobals\n"},
      {"a table whose last cell grew moves its column",
       "globals\n    integer   a    = 1\n    real      b    = 2\n    boolean   c_d=3\nendglobals\n",
       "globals\n    integer   a    = 1\n    real      b    = 2\n    boolean   c_d = 3\nendglobals\n"},
      {"tokens of other kinds in one column are no column",
       "\tnative  Foo takes nothing returns nothing\n   constant native Bar takes nothing returns nothing\n",
       "native Foo takes nothing returns nothing\nconstant native Bar takes nothing returns nothing\n"},
      {"the columns move with the indentation",
       "globals\n\tinteger  a  = 1\n\treal     bb = 2\nendglobals\n",
       "globals\n    integer  a  = 1\n    real     bb = 2\nendglobals\n"},
      {"a column goes on over blank lines and comment lines",
       "globals\n    integer   a = 1\n\n    // note\n    real      b = 2\nendglobals\n",
       "globals\n    integer   a = 1\n\n    // note\n    real      b = 2\nendglobals\n"},
      {"extra blanks that line up with nothing go",
       "globals\n    integer   a = 1\n    real b   = 2\nendglobals\n",
       "globals\n    integer a = 1\n    real b = 2\nendglobals\n"},
      {"trailing comments in one column stay in it",
       "function F takes nothing returns nothing\n    set a = 1     // one\n    set bb=22     // two\n    set c = 3 // three\nendfunction\n",
       "function F takes nothing returns nothing\n    set a = 1     // one\n    set bb = 22   // two\n    set c = 3 // three\nendfunction\n"},
      {"a column after tabs counts tabs to the next stop of the indent width",
       "type agent\t\t    extends     handle\ntype event          extends     agent\n",
       "type agent          extends     handle\ntype event          extends     agent\n"},
      {"no column inside parentheses",
       "function F takes nothing returns nothing\n    call A(  x, y)\n    call B(  x, y)\nendfunction\n",
       "function F takes nothing returns nothing\n    call A(x, y)\n    call B(x, y)\nendfunction\n"},
  };
  for (const TLayoutCase& c : cases) EXPECT_EQ(Formatted(c.Text), c.Expected) << c.Name;

  // The two settings act independently. With both off, each gap becomes a single space, even where
  // the input lined up.
  TFormatStyle flat;
  flat.AlignColumns = false;
  flat.AlignTrailingComments = false;
  EXPECT_EQ(Formatted("globals\n    integer   a = 1 // x\n    real      b = 2 // y\nendglobals\n", flat),
            "globals\n    integer a = 1 // x\n    real b = 2 // y\nendglobals\n");
  // Only the comments keep their column here. Both start after 21 columns in the input; the code
  // before them shrinks to 17 and 15 columns, so they get four and six blanks to stay there.
  TFormatStyle commentsOnly;
  commentsOnly.AlignColumns = false;
  EXPECT_EQ(Formatted("globals\n    integer   a = 1  // x\n    real      bb = 2 // y\nendglobals\n", commentsOnly),
            "globals\n    integer a = 1    // x\n    real bb = 2      // y\nendglobals\n");
}

TEST(Formatter, FollowsTheStyleSettings) {
  const std::string text = "function F takes nothing returns nothing\nif x then\ncall G()\nendif\nendfunction\n";
  TFormatStyle two;
  two.IndentWidth = 2;
  EXPECT_EQ(Formatted(text, two), "function F takes nothing returns nothing\n  if x then\n    call G()\n  endif\nendfunction\n");
  // With Tabs, each level is one tab whatever IndentWidth says; the width then serves only to
  // count columns.
  TFormatStyle tabs;
  tabs.Tabs = true;
  EXPECT_EQ(Formatted(text, tabs), "function F takes nothing returns nothing\n\tif x then\n\t\tcall G()\n\tendif\nendfunction\n");
  // Columns after tab indentation count a tab as the indent width.
  EXPECT_EQ(Formatted("globals\ninteger  a = 1\nreal     b = 2\nendglobals\n", tabs),
            "globals\n\tinteger  a = 1\n\treal     b = 2\nendglobals\n");
}

// Each break is kept as it stands, also where kinds are mixed in one text. In the case of a blank
// line between a CR and an LF, input and result both have 3 breaks; without the one space that is
// left, the CR and LF would join and the count would fall to 2.
TEST(Formatter, KeepsEveryLineBreakAsFound) {
  const TLayoutCase cases[] = {
      {"CR LF", "globals\r\ninteger x=1 \r\nendglobals\r\n", "globals\r\n    integer x = 1\r\nendglobals\r\n"},
      {"CR", "globals\rinteger x=1\rendglobals\r", "globals\r    integer x = 1\rendglobals\r"},
      {"mixed, and a CR before a CR LF", "globals\r\ninteger x\n\r\r\nendglobals", "globals\r\n    integer x\n\r\r\nendglobals"},
      {"no line break at the end", "globals\nendglobals   ", "globals\nendglobals"},
      // Emptied, the blank line would make its CR and LF one break.
      {"a blank line between a CR and an LF", "globals\r\t \x0b\nendglobals\n", "globals\r \nendglobals\n"},
      {"a string over a CR LF", "function F takes nothing returns nothing\r\ncall G(\"a\r\nb\")\r\nendfunction",
       "function F takes nothing returns nothing\r\n    call G(\"a\r\nb\")\r\nendfunction"},
  };
  for (const TLayoutCase& c : cases) EXPECT_EQ(Formatted(c.Text), c.Expected) << c.Name;
}

TEST(Formatter, CollapsesRunsOfBlankLinesOnlyWhenAsked) {
  TFormatStyle collapse;
  collapse.CollapseBlankLines = true;
  // Holds three runs of blank lines: two at the start, three inside globals (two of them made of
  // blanks) and two at the end with CR LF. A run is found by what is visible, so a line of spaces
  // or tabs belongs to it.
  const std::string text = "\n\nglobals\n\n  \n\t\nendglobals\r\n\r\n\r\n";
  const TFormatResult result = FormatText(text, collapse);
  ASSERT_TRUE(result.Formatted);
  EXPECT_EQ(result.Text, "\nglobals\n\nendglobals\r\n\r\n");
  // These indexes into the original's lines count from 0, unlike Refusal.Line, which counts from
  // 1. The first blank line of each run stays (0, 3 and 7) and those after it go (1, then 4 and 5,
  // then 8). UnifiedDiff takes the same list.
  EXPECT_EQ(result.RemovedLines, (std::vector<std::uint32_t>{1, 4, 5, 8}));
  ExpectSound(text, result, collapse);
  // Without the setting the same text keeps all its lines; the two made of blanks are merely
  // emptied.
  EXPECT_EQ(Formatted(text), "\n\nglobals\n\n\n\nendglobals\r\n\r\n\r\n");
}

// A text that must be refused, with the reason and the place.
struct TRefusalCase {
  const char* Name;
  std::string Text;
  TFormatProblem Problem;
  // Counted from 1 in the original text.
  std::uint32_t Line;
  // The word the refusal must name. Left empty, it is not checked.
  std::string Word = {};
};

TEST(Formatter, RefusesATextWhoseStructureIsNotCertain) {
  const std::string f = "function F takes nothing returns nothing\n";
  const TRefusalCase cases[] = {
      {"a zero byte", std::string("globals\n\nint\0eger x\n", 18), TFormatProblem::ZeroByte, 3},
      {"bytes that start no token", f + "set x = 1 # 2\nendfunction\n", TFormatProblem::InvalidBytes, 2, "#"},
      {"a string left open", f + "call G(\"a)\nendfunction\n", TFormatProblem::UnclosedString, 2},
      {"a string whose last quote is escaped", f + "call G(\"a\\\")\nendfunction\n", TFormatProblem::UnclosedString, 2},
      {"a raw id left open", f + "set x = 'abcde fgh\nendfunction\n", TFormatProblem::UnclosedRawId, 2},
      {"a statement at the top", "set x = 1\n", TFormatProblem::UnexpectedStart, 1, "set"},
      {"a call without call", f + "G()\nendfunction\n", TFormatProblem::UnexpectedStart, 2, "G"},
      {"a word of another dialect", "library L\nendlibrary\n", TFormatProblem::UnexpectedStart, 1, "library"},
      {"a function inside a function", f + "function G takes nothing returns nothing\nendfunction\n",
       TFormatProblem::UnexpectedStart, 2, "function"},
      {"a statement in globals", "globals\ncall G()\nendglobals\n", TFormatProblem::UnexpectedStart, 2, "call"},
      {"an end with nothing open", "endif\n", TFormatProblem::UnmatchedEnd, 1, "endif"},
      {"an end of another block", f + "if x then\nendloop\nendfunction\n", TFormatProblem::WrongEnd, 3, "endloop"},
      {"the function ends with its if open", f + "if x then\nendfunction\n", TFormatProblem::WrongEnd, 3, "endfunction"},
      {"a block left open at the end", f + "loop\n", TFormatProblem::UnclosedBlock, 2, "loop"},
      {"globals left open", "globals\ninteger x\n", TFormatProblem::UnclosedBlock, 1, "globals"},
      {"a line after a string over lines counts its lines", f + "call G(\"a\nb\")\n#\nendfunction\n",
       TFormatProblem::InvalidBytes, 4, "#"},
  };
  for (const TRefusalCase& c : cases) {
    const TFormatResult result = FormatText(c.Text, {});
    EXPECT_FALSE(result.Formatted) << c.Name;
    EXPECT_EQ(result.Refusal.Problem, c.Problem) << c.Name;
    EXPECT_EQ(result.Refusal.Line, c.Line) << c.Name;
    if (!c.Word.empty()) {
      EXPECT_EQ(result.Refusal.Word, c.Word) << c.Name;
    }
    // A refusal comes with no text at all, so a caller cannot mistake a half-formatted result for
    // a whole one.
    EXPECT_TRUE(result.Text.empty()) << c.Name;
  }
  const TFormatResult wrong = FormatText(f + "if x then\nendfunction\n", {});
  EXPECT_EQ(wrong.Refusal.Open, "if");
  EXPECT_EQ(wrong.Refusal.OtherLine, 2u);
}

TEST(Formatter, NestsToTheLimitAndRefusesOneLevelMore) {
  // Builds a function with the given number of loops inside each other and one call in the
  // innermost. The function is a level too, so the call stands at level loops + 1.
  auto nested = [](std::uint32_t loops) {
    std::string text = "function F takes nothing returns nothing\n";
    for (std::uint32_t i = 0; i < loops; ++i) text += "loop\n";
    text += "call G()\n";
    for (std::uint32_t i = 0; i < loops; ++i) text += "endloop\n";
    return text + "endfunction\n";
  };
  // The function takes one level, so this many loops reach the limit exactly.
  const std::string deepest = nested(MaxBlockDepth - 1);
  const TFormatResult result = FormatText(deepest, {});
  ASSERT_TRUE(result.Formatted);
  const std::vector<std::string_view> lines = LinesOf(result.Text);
  // Index 0 is the function line and the loops take 1 to MaxBlockDepth - 1, so the call is at
  // index MaxBlockDepth, indented by as many levels of four spaces. LinesOf leaves each line its
  // line break, hence the "\n".
  EXPECT_EQ(lines[MaxBlockDepth], std::string(MaxBlockDepth * 4, ' ') + "call G()\n");
  ExpectSound(deepest, result, {});

  const TFormatResult deeper = FormatText(nested(MaxBlockDepth), {});
  EXPECT_EQ(deeper.Refusal.Problem, TFormatProblem::TooDeep);
  EXPECT_EQ(deeper.Refusal.Line, MaxBlockDepth + 1);
}

TEST(Formatter, RefusesWhatWouldGrowBeyondItsBound) {
  // Short lines at a deep level: each would take thousands of spaces.
  std::string text = "function F takes nothing returns nothing\n";
  // The input is only about 76 KB, but the 8000 statements stand 901 levels deep, which makes over
  // 7 million levels of indentation, each MaxIndentWidth wide. Those 901 levels have to stay
  // within MaxBlockDepth, or the text would be refused for its depth and the size would go
  // untested.
  for (int i = 0; i < 900; ++i) text += "loop\n";
  for (int i = 0; i < 8000; ++i) text += "set x=1\n";
  for (int i = 0; i < 900; ++i) text += "endloop\n";
  text += "endfunction\n";
  TFormatStyle wide;
  wide.IndentWidth = MaxIndentWidth;
  const TFormatResult result = FormatText(text, wide);
  EXPECT_EQ(result.Refusal.Problem, TFormatProblem::TooLarge);
}

TEST(Formatter, FormatsALineOfMegabytes) {
  std::string text = "globals\ninteger x = ";
  // Nine bytes 150000 times make one line of 1.35 MB with 900000 tokens, unevenly spaced so that
  // each repetition has to be laid out anew. The final minus finds its right operand in the "1"
  // added next.
  for (int i = 0; i < 150000; ++i) text += "a+ b  *c-";
  text += "1 // end  \nendglobals\n";
  const TFormatResult result = FormatText(text, {});
  ASSERT_TRUE(result.Formatted);
  // Only the first 32 and the last 24 bytes are compared with a written layout; ExpectSound covers
  // the whole line between them.
  EXPECT_EQ(result.Text.substr(0, 32), "globals\n    integer x = a + b * ");
  EXPECT_EQ(result.Text.substr(result.Text.size() - 24), "c - 1 // end\nendglobals\n");
  ExpectSound(text, result, {});
}

// Random texts, in every style, are refused or formatted soundly: tokens
// and blanks at random inside a function, and lines that start as
// statements do, with blocks opened and closed, tokens at random after.
TEST(Formatter, EveryTextOfRandomTokensIsRefusedOrFormattedSoundly) {
  // Pieces may be joined by an empty blank, so neighbours can merge into other tokens, such as "1"
  // and "0" into "10" or "<" and "=" into "<=". One string holds a line break, so a generated line
  // may span two.
  const char* pieces[] = {"set", "call", "if", "then", "else", "elseif", "endif", "loop", "endloop", "exitwhen",
                          "local", "return", "debug", "not", "and", "or", "x", "y1", "_z", "F", "(", ")", "[",
                          "]", ",", "=", "==", "!=", "<", "<=", ">", ">=", "+", "-", "*", "/", "1", "0", ".5",
                          "2.", "$A", "0x", "07", "'a'", "'abcd'", "\"s\"", "\"a\nb\"", "// c", "true", "null",
                          "function", "globals", "integer", "array", "constant", "\"\\\"\""};
  const char* blanks[] = {"", " ", "  ", "\t", " \t ", "   "};
  const char* breaks[] = {"\n", "\r\n", "\r", "\n\n", "\n  \n"};
  const char* starts[] = {"set ", "call ", "local ", "return ", "exitwhen ", "debug call ", "// "};
  // The fixed seed gives a build the same texts on each run, so a failure can be repeated.
  std::mt19937 random(20240611);
  // Takes the list by reference so that it stays an array, which std::size needs.
  auto any = [&](const auto& list) { return list[random() % std::size(list)]; };
  // The first style is the default; the others cover tabs with an odd width, and collapsing
  // without columns.
  TFormatStyle styles[3];
  styles[1].Tabs = true;
  styles[1].IndentWidth = 3;
  styles[2].CollapseBlankLines = true;
  styles[2].AlignColumns = false;
  int formatted = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string text = "function F takes nothing returns nothing\n";
    // Holds the end words still owed, the innermost last, so that taking from the back closes the
    // blocks in the right order.
    std::vector<const char*> open;
    const int lines = static_cast<int>(random() % 12);
    for (int line = 0; line < lines; ++line) {
      const unsigned what = random() % 10;
      // Even rounds always come in here and write up to seven random pieces a line, with no regard
      // to structure. Odd rounds do so half the time, after the start of a statement; otherwise
      // they open a block (2 in 10) or close one (3 in 10), and with nothing to close the line
      // stays blank.
      if (round % 2 == 0 || what < 5) {
        text += round % 2 == 0 ? "" : any(starts);
        for (int i = static_cast<int>(random() % 8); i > 0; --i) text += std::string(any(pieces)) + any(blanks);
      } else if (what < 7) {
        text += random() % 2 ? "if x then" : "loop";
        // Reads back which opener was just added by its last letter: "loop" ends in p, "if x then"
        // in n.
        open.push_back(text.back() == 'p' ? "endloop" : "endif");
      } else if (!open.empty()) {
        text += std::string(any(blanks)) + open.back() + any(blanks) + (random() % 2 ? "// end" : "");
        open.pop_back();
      }
      text += any(breaks);
    }
    while (!open.empty()) text += std::string(open.back()) + "\n", open.pop_back();
    text += "endfunction\n";
    for (const TFormatStyle& style : styles) {
      const TFormatResult result = FormatText(text, style);
      if (!result.Formatted) {
        // Random texts may be refused for their structure or their bytes, but TokensChanged is the
        // one refusal that counts as a failure here.
        EXPECT_NE(result.Refusal.Problem, TFormatProblem::TokensChanged) << text;
        continue;
      }
      // Counted per style, so one text can add up to three. The 1000 odd rounds alone can give
      // 3000.
      ++formatted;
      ExpectSound(text, result, style);
      // ExpectSound reports no result to its caller, so the test's own state is asked. The text is
      // then printed once and the test stops, rather than failing again for thousands of texts.
      if (testing::Test::HasFailure()) {
        ADD_FAILURE() << "on:\n" << text;
        return;
      }
    }
  }
  EXPECT_GT(formatted, 2000);  // most texts of the second kind are formatted, so the checks above are not empty
}

TEST(FormatDiff, ShowsChangedAndRemovedLinesWithTheirContext) {
  const std::string before = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\n";
  const std::string after = "a\nB\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nM\n";
  EXPECT_EQ(UnifiedDiff("x.j", before, after, {}),
            "--- x.j\n+++ x.j\n@@ -1,5 +1,5 @@\n a\n-b\n+B\n c\n d\n e\n@@ -10,4 +10,4 @@\n j\n k\n l\n-m\n+M\n");
  // The last argument lists the lines of the old text that were removed, counted from 0. Index 2
  // is the second blank line, so the first one is context and the second gets the minus. That
  // leaves "b" to be paired with "B", and since neither ends with a line break, each has its own
  // marker.
  EXPECT_EQ(UnifiedDiff("x.j", "a\n\n\nb", "a\n\nB", {2}),
            "--- x.j\n+++ x.j\n@@ -1,4 +1,3 @@\n a\n \n-\n-b\n\\ No newline at end of file\n+B\n\\ No newline at end of file\n");
  // Equal texts give an empty diff, without even the two header lines.
  EXPECT_EQ(UnifiedDiff("x.j", before, before, {}), "");
  // The CR belongs to the line and is copied into the diff, on context lines as well as changed
  // ones.
  EXPECT_EQ(UnifiedDiff("x.j", "a\r\nb\r\n", "a\r\nB\r\n", {}), "--- x.j\n+++ x.j\n@@ -1,2 +1,2 @@\n a\r\n-b\r\n+B\r\n");
  // A last line of blanks becomes no line at all.
  EXPECT_EQ(UnifiedDiff("x.j", "a\n  ", "a\n", {}), "--- x.j\n+++ x.j\n@@ -1,2 +1,1 @@\n a\n-  \n\\ No newline at end of file\n");
}

}  // namespace
