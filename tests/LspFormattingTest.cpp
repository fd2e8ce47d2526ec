// The language server's formatting: the edits of textDocument/formatting,
// applied to the editor's text, give what `vorlane format` makes of it (the
// project's [format] settings, UTF-16 positions, every kind of line break,
// lines removed); rangeFormatting edits only its lines, onTypeFormatting
// the line just ended; a text that cannot be formatted is an error with
// the reason, except while typing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "LspTestSupport.h"
#include "format/Formatter.h"
#include "lsp/Positions.h"

namespace {

// The text with the edits applied (positions in UTF-16 units).
std::string Applied(const std::string& text, const TJson& edits) {
  EXPECT_TRUE(edits.is_array()) << edits.dump();
  const TLineIndex lines(text);
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::string>> changes;
  // Edits count characters in UTF-16 units, while the string is cut by bytes. In `call G("天地",1)`
  // the closing quote is character 10 but byte 14 of its line, as each of the two characters is
  // one unit and three bytes of UTF-8.
  auto offset = [&](const TJson& position) {
    return lines.OffsetOf({position["line"].get<std::uint32_t>(), position["character"].get<std::uint32_t>()},
                          TPositionEncoding::Utf16);
  };
  for (const TJson& edit : edits)
    changes.push_back({{offset(edit["range"]["start"]), offset(edit["range"]["end"])}, edit["newText"]});
  // All offsets refer to the unedited text, so the edits can be applied in one pass from front to
  // back, but only in order of their start.
  std::sort(changes.begin(), changes.end());
  std::string out;
  std::size_t at = 0;
  // `at` is the first byte of the old text neither copied nor replaced yet. Each step copies the
  // untouched gap before an edit, then puts the new text in place of the range.
  for (const auto& [range, replacement] : changes) {
    EXPECT_GE(range.first, at) << "edits overlap";
    out += text.substr(at, range.first - at) + replacement;
    at = range.second;
  }
  return out + text.substr(at);
}

struct TFormattingFixture {
  TLspTempDir Dir;
  TServerTranscript T;
  std::string Uri;
  // Each request takes a new id, so that its answer can be found by it. The request a test sends
  // by itself with id 99 keeps clear of these.
  int NextId = 10;

  // The project file is written before the server is started on the folder. An empty string writes
  // no file at all, which tests the defaults. The script itself is never on disk: its text comes
  // from Open.
  explicit TFormattingFixture(const std::string& project = {}) {
    if (!project.empty()) Dir.Write("vorlane.toml", project);
    T.Initialize(Dir.Path);
    Uri = Dir.Uri("map.j");
  }
  void Open(const std::string& text) {
    T.Open(Uri, text);
    T.Take();
  }
  // Returns the whole response, not just its result, so that a test can look at the error as well.
  TJson Ask(const std::string& method, TJson params) {
    params["textDocument"] = {{"uri", Uri}};
    // With no project settings the expected indent is four spaces, so a server that followed these
    // options would fail the comparisons.
    params["options"] = {{"tabSize", 8}, {"insertSpaces", false}};  // the editor's: not used
    const int id = NextId++;
    T.Request(id, method, std::move(params));
    return T.Response(id);
  }
};

TEST(LspFormatting, OffersFormattingInItsCapabilities) {
  TServerTranscript t;
  t.Request(1, "initialize", {{"capabilities", TJson::object()}});
  const TJson capabilities = t.Response(1)["result"]["capabilities"];
  EXPECT_EQ(capabilities["documentFormattingProvider"], true);
  EXPECT_EQ(capabilities["documentRangeFormattingProvider"], true);
  EXPECT_EQ(capabilities["documentOnTypeFormattingProvider"]["firstTriggerCharacter"], "\n");
}

TEST(LspFormatting, EditsAppliedGiveTheCommandLinesResult) {
  // The first text has LF only; the second CRLF, characters outside ASCII and no final line break;
  // the third mixes CR, LF and CRLF, with a string literal that runs over a line break, a run of
  // blank lines and spaces at the end.
  const std::string texts[] = {
      "globals\n  integer   a  = 1 // x\n  real      bb = 2 // y\nendglobals\n",
      "function F takes nothing returns nothing\r\nif(x)then\r\ncall G(\"天地\",1)   // 注释\r\nendif\r\nendfunction",
      "function F takes nothing returns nothing\rcall G( \"a\n    b\" )\r\n\n\n\n\r  \rendfunction\n   ",
  };
  const char* projects[] = {"", "[format]\nindent-width = 2\ncollapse-blank-lines = true\n", "[format]\ntabs = true\n"};
  for (const char* project : projects) {
    TFormattingFixture f(project);
    TFormatStyle style;
    // The style is derived by searching the project's text, apart from the server's own reading of
    // it. A key named there counts as switched on, so a project with another setting or width
    // needs its case here too.
    style.IndentWidth = std::string(project).find("indent-width = 2") != std::string::npos ? 2 : 4;
    style.CollapseBlankLines = std::string(project).find("collapse") != std::string::npos;
    style.Tabs = std::string(project).find("tabs") != std::string::npos;
    for (const std::string& text : texts) {
      SCOPED_TRACE(project + std::string(" / ") + text);
      f.Open(text);
      const TJson answer = f.Ask("textDocument/formatting", TJson::object());
      const TFormatResult expected = FormatText(text, style);
      ASSERT_TRUE(expected.Formatted);
      const std::string formatted(expected.Text.begin(), expected.Text.end());
      EXPECT_EQ(Applied(text, answer["result"]), formatted);
      // Formatted, the text asks for no edit.
      f.T.Change(f.Uri, formatted);
      f.T.Take();
      EXPECT_EQ(f.Ask("textDocument/formatting", TJson::object())["result"], TJson::array());
      // The next text is opened under the same URI, which the protocol allows only after a close.
      f.T.Notify("textDocument/didClose", {{"textDocument", {{"uri", f.Uri}}}});
      f.T.Take();
    }
  }
}

TEST(LspFormatting, RangeFormattingEditsOnlyItsLines) {
  TFormattingFixture f;
  const std::string text = "function F takes nothing returns nothing\ncall A( )\ncall B( )\ncall C( )\nendfunction\n";
  f.Open(text);
  auto range = [](std::uint32_t from, std::uint32_t fromCharacter, std::uint32_t to, std::uint32_t toCharacter) {
    return TJson{{"range", {{"start", {{"line", from}, {"character", fromCharacter}}},
                            {"end", {{"line", to}, {"character", toCharacter}}}}}};
  };
  // Characters 3 to 5 cover only a piece of `call B( )`, yet the whole line is formatted. Its
  // indent follows from the enclosing function, not from the unindented lines around it.
  EXPECT_EQ(Applied(text, f.Ask("textDocument/rangeFormatting", range(2, 3, 2, 5))["result"]),
            "function F takes nothing returns nothing\ncall A( )\n    call B()\ncall C( )\nendfunction\n");
  // A range that ends at the start of a line leaves that line alone.
  EXPECT_EQ(Applied(text, f.Ask("textDocument/rangeFormatting", range(1, 0, 3, 0))["result"]),
            "function F takes nothing returns nothing\n    call A()\n    call B()\ncall C( )\nendfunction\n");
}

TEST(LspFormatting, OnTypeFormattingFormatsTheLineJustEnded) {
  TFormattingFixture f;
  const std::string text = "function F takes nothing returns nothing\n    if x then\n    call G( )\n        endif\n\nendfunction\n";
  f.Open(text);
  const TJson typed = {{"position", {{"line", 4}, {"character", 0}}}, {"ch", "\n"}};
  EXPECT_EQ(Applied(text, f.Ask("textDocument/onTypeFormatting", typed)["result"]),
            "function F takes nothing returns nothing\n    if x then\n    call G( )\n    endif\n\nendfunction\n");
  // While a block is still open, typing asks for nothing and says nothing.
  f.T.Change(f.Uri, "function F takes nothing returns nothing\n    if x then\n\n");
  f.T.Take();
  const TJson open = f.Ask("textDocument/onTypeFormatting", {{"position", {{"line", 2}, {"character", 0}}}, {"ch", "\n"}});
  EXPECT_EQ(open["result"], TJson::array());
}

TEST(LspFormatting, ATextThatCannotBeFormattedIsAnErrorWithTheReason) {
  TFormattingFixture f;
  f.Open("function F takes nothing returns nothing\n    loop\nendfunction\n");
  const TJson answer = f.Ask("textDocument/formatting", TJson::object());
  ASSERT_TRUE(answer.contains("error")) << answer.dump();
  EXPECT_EQ(answer["error"]["message"], "map.j:3: not formatted: 'endfunction' does not close the 'loop' of line 2");
  // Sent without Ask, which always names map.j: this script was neither opened nor written to
  // disk.
  f.T.Request(99, "textDocument/formatting", {{"textDocument", {{"uri", f.Dir.Uri("closed.j")}}}});
  EXPECT_TRUE(f.T.Response(99).contains("error"));
}

}  // namespace
