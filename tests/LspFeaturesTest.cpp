// The language server's editing features, each driven by raw requests and
// checked on the responses: completion, signature help, references and
// highlights, rename, workspace symbols, folding, semantic tokens, quick
// fixes, documentation in hover, ranged changes, and requests at places
// where nothing is.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "LspTestSupport.h"
#include "lsp/Positions.h"
#include "lsp/Workspace.h"

namespace {

// The tests count on where these lines stand: `native KillUnit` is the seventh line, so its name
// is at 6:7, the place the references test expects. New declarations belong at the end, as the
// suggestions test adds them.
constexpr char CommonJ[] =
    "type widget extends handle\n"
    "type unit extends widget\n"
    "// The unit's name, as the game shows it.\n"
    "// Empty for a unit that is gone.\n"
    "native GetUnitName takes unit whichUnit returns string\n"
    "constant native GetTriggerUnit takes nothing returns unit\n"
    "native KillUnit takes unit whichUnit returns nothing\n";
// The body calls KillUnit at 4:9, a use outside the opened documents that the references test
// expects to find. A line put in above it moves that place.
constexpr char BlizzardJ[] =
    "globals\n"
    "    constant integer bj_MAX_PLAYERS = 12\n"
    "endglobals\n"
    "function BJDebugMsg takes string msg returns nothing\n"
    "    call KillUnit(GetTriggerUnit())\n"
    "endfunction\n";

// A workspace with the natives above and one map script.
struct TWorkspaceFixture {
  // Members are destroyed in reverse order, so the transcript with its server goes before the
  // directory it was started on.
  TLspTempDir Dir;
  TServerTranscript T;
  std::string Uri;
  // Ask counts up from here. Tests that number a request by hand must stay clear of the counter: 5
  // and 7 lie below it, and 99 is used after a single counted request.
  int NextId = 10;

  // Both natives files are on disk before the server is told the directory. Nothing is written for
  // map.j here: its text reaches the server only through Open. The capabilities can be given only
  // now, so a test that compares clients needs one fixture for each.
  explicit TWorkspaceFixture(TJson capabilities = TJson::object()) {
    Dir.Write("common.j", CommonJ);
    Dir.Write("Blizzard.j", BlizzardJ);
    T.Initialize(Dir.Path, nullptr, std::move(capabilities));
    Uri = Dir.Uri("map.j");
  }
  // Opens (or replaces) the script; `$` marks the cursor, which is
  // returned as a position and left out of the text.
  TJson Open(std::string text) {
    // Only the first `$` is a marker and is cut out, so a text can have one cursor at most. The
    // offset stays right after the cut, since nothing before it moves.
    std::size_t cursor = text.find('$');
    if (cursor != std::string::npos) text.erase(cursor, 1);
    // The protocol allows a document to be opened once until it is closed, so the later texts go
    // in as changes to the same URI.
    if (Opened_)
      T.Change(Uri, text);
    else
      T.Open(Uri, text);
    // The check runs before Take, so that what it sends is taken here as well. The quick fix tests
    // rely on this when they expect exactly one publication after their own change.
    Opened_ = true;
    T.Server.CheckChanged();
    T.Take();
    Text = text;
    // PositionOf reads Text, which therefore has to be set first. A text without a marker gives
    // null, for callers that find their places with At.
    return cursor == std::string::npos ? TJson(nullptr) : PositionOf(cursor);
  }
  // Counts the line feeds before the offset for the line, and the bytes since the last of them for
  // the character. In "ab\ncd", offset 4 has one line feed before it, at 2, so its line starts at
  // 3 and the position is 1:1. Bytes equal protocol units only in ASCII text, and a lone CR does
  // not count as a line end.
  TJson PositionOf(std::size_t offset) const {
    std::size_t line = static_cast<std::size_t>(std::count(Text.begin(), Text.begin() + static_cast<long>(offset), '\n'));
    // The search starts one before the offset: an offset standing on a line feed still belongs to
    // the line which that line feed ends. Zero is kept apart because the subtraction would wrap
    // round.
    std::size_t lineStart = Text.rfind('\n', offset == 0 ? 0 : offset - 1);
    // The test for offset 0 matters when the text begins with a line feed: the search then finds
    // it at 0, and the line start would come out as 1, behind the offset.
    lineStart = lineStart == std::string::npos || offset == 0 ? 0 : lineStart + 1;
    return {{"line", line}, {"character", offset - lineStart}};
  }
  // The position of the first `needle` after `skip` earlier ones, plus `into` bytes.
  TJson At(const std::string& needle, int skip = 0, std::size_t into = 0) const {
    // The needle must occur at least `skip` + 1 times, since the offset found goes straight to
    // PositionOf. Needles are therefore chosen with some text after the name, so that the first
    // hit is the one meant.
    std::size_t offset = Text.find(needle);
    while (skip-- > 0) offset = Text.find(needle, offset + 1);
    return PositionOf(offset + into);
  }
  // Adds the document and the next id, and returns the whole response, error included. Tests that
  // expect a refusal use this one; Result is for requests that must succeed.
  TJson Ask(const std::string& method, TJson params) {
    params["textDocument"] = {{"uri", Uri}};
    int id = NextId++;
    T.Request(id, method, std::move(params));
    return T.Response(id);
  }
  // A failed request is reported and the test goes on with null, as the lookup of a missing
  // "result" gives. It has to be EXPECT: the ASSERT macros return without a value, which a
  // function with a result cannot do.
  TJson Result(const std::string& method, TJson params) {
    TJson response = Ask(method, std::move(params));
    EXPECT_FALSE(response.contains("error")) << method << ": " << response.dump();
    return response["result"];
  }
  // The script as the server has it, without the marker. PositionOf and At measure in it, so a
  // test that sends a change past Open must set it by hand before it asks for places again.
  std::string Text;

 private:
  bool Opened_ = false;
};

// Takes the answer in its list form, an object with "items", not a bare array. As a set it forgets
// order and repeated labels, so neither is checked by its callers.
std::set<std::string> Labels(const TJson& completion) {
  std::set<std::string> labels;
  for (const TJson& item : completion["items"]) labels.insert(item["label"].get<std::string>());
  return labels;
}

TEST(LspFeatures, CompletionOffersWhatFitsWhereTheCursorIs) {
  // The type's name ends in `constant` on purpose: after `set`, gHandle must be offered while
  // gRate must not, so only the keyword itself may make a global a constant. The text stops inside
  // Act, after its first local, and each case goes on from there.
  const std::string head =
      "type myconstant extends handle\n"
      "globals\n"
      "    integer gCount = 0\n"
      "    myconstant gHandle = null\n"
      "    constant real gRate = 2.0\n"
      "endglobals\n"
      "function Helper takes nothing returns integer\n"
      "    return 1\n"
      "endfunction\n"
      "function Act takes unit target, integer times returns nothing\n"
      "    local integer i = 0\n";
  // Closes Act and declares a function behind the cursor, which the cases then expect not to be
  // offered.
  const std::string tail =
      "endfunction\n"
      "function LaterFunction takes nothing returns nothing\n"
      "endfunction\n";
  const struct {
    std::string Body;                 // the rest of Act, with the cursor
    // Both lists are samples: a label that is in neither is not looked at, so a new keyword or
    // native does not break the cases.
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  } cases[] = {
      // Statement starts: keywords only, `local` before the first statement.
      {"    $\n", {"local", "set", "call", "if", "loop", "return"}, {"exitwhen", "endif", "i", "gCount"}},
      {"    call Helper()\n    $\n", {"set", "call"}, {"local"}},
      {"    loop\n        $\n", {"exitwhen", "endloop"}, {"endif"}},
      {"    if true then\n        el$\n", {"else", "elseif"}, {"endloop", "set"}},
      // After call: functions and natives declared before, not later ones.
      {"    call $\n", {"Helper", "Act", "GetUnitName", "KillUnit", "BJDebugMsg"}, {"LaterFunction", "i", "if"}},
      {"    call Ge$\n", {"GetUnitName", "GetTriggerUnit"}, {"Helper", "KillUnit"}},
      {"    call ge$\n", {"GetUnitName"}, {"Helper"}},
      // After set: variables that may be assigned.
      {"    set $\n", {"i", "gCount", "target", "gHandle"}, {"gRate", "bj_MAX_PLAYERS", "Helper"}},
      // In an expression: locals, parameters, globals, constants, value
      // functions, true, false, null; no function returning nothing.
      {"    set i = $\n", {"i", "target", "times", "gCount", "gRate", "bj_MAX_PLAYERS", "Helper", "GetUnitName",
                            "true", "false", "null"},
       {"KillUnit", "BJDebugMsg", "LaterFunction", "set"}},
      {"    set i = ti$\n", {"times"}, {"target", "i"}},
      // After `function` in an expression: functions that take nothing.
      {"    call TimerStart(null, 1, false, function $\n", {"Helper", "GetTriggerUnit"}, {"Act", "KillUnit", "i"}},
      // Type positions.
      {"    local $\n", {"integer", "unit", "widget", "handle", "real"}, {"i", "Helper", "set"}},
      // Nothing inside comments and strings, nor for a new name.
      {"    // call $\n", {}, {"Helper"}},
      {"    call BJDebugMsg(\"Hel$\n", {}, {"Helper"}},
      {"    local integer $\n", {}, {"integer", "i"}},
  };
  // One server for all the cases: the first text is opened and the later ones replace it, so an
  // answer left over from the text before would show up as a wrong label.
  TWorkspaceFixture f;
  for (const auto& c : cases) {
    // The head has eleven lines, so the first case, four blanks and the cursor, asks at 11:4.
    TJson position = f.Open(head + c.Body + tail);
    std::set<std::string> labels = Labels(f.Result("textDocument/completion", {{"position", position}}));
    for (const std::string& label : c.Present) EXPECT_TRUE(labels.count(label)) << c.Body << " lacks " << label;
    for (const std::string& label : c.Absent) EXPECT_FALSE(labels.count(label)) << c.Body << " has " << label;
  }
  // Outside functions: the top-level keywords, and types in parameters.
  const struct {
    // The whole document this time, with no head or tail. The first one is empty once its marker
    // is gone, and still has to offer the top-level keywords.
    std::string Text;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  } outside[] = {
      {"$", {"function", "globals", "native", "type", "constant"}, {"set", "local"}},
      {"globals\n    $\nendglobals\n", {"constant", "endglobals", "unit", "integer"}, {"function", "set"}},
      {"function F takes $", {"unit", "integer"}, {"F", "GetUnitName"}},
      {"function F takes integer a, $", {"unit", "boolean"}, {"a"}},
      {"function F takes nothing returns $", {"unit", "string"}, {"F"}},
      {"type hero extends $", {"unit", "widget"}, {"hero"}},
  };
  for (const auto& c : outside) {
    TJson position = f.Open(c.Text);
    std::set<std::string> labels = Labels(f.Result("textDocument/completion", {{"position", position}}));
    for (const std::string& label : c.Present) EXPECT_TRUE(labels.count(label)) << c.Text << " lacks " << label;
    for (const std::string& label : c.Absent) EXPECT_FALSE(labels.count(label)) << c.Text << " has " << label;
  }
}

TEST(LspFeatures, CompletionItemsCarryKindDetailOrderAndDocumentation) {
  TWorkspaceFixture f;
  // The cursor stands where an integer is wanted, yet the unit `u` and the string function
  // GetUnitName are looked up below: what is offered is not narrowed by type.
  TJson position = f.Open(
      "globals\n    integer total = 0\nendglobals\n"
      "function F takes unit u returns nothing\n    local integer mine = 0\n    set mine = $\nendfunction\n");
  TJson items = f.Result("textDocument/completion", {{"position", position}})["items"];
  // Gives null for a label that was not offered, so that the comparison of its detail or kind
  // fails as a check and does not stop the run.
  auto find = [&](const std::string& label) {
    for (const TJson& item : items)
      if (item["label"] == label) return item;
    return TJson();
  };
  TJson native = find("GetUnitName");
  // In the protocol 3 is the kind of a function; a native counts as one.
  EXPECT_EQ(native["kind"], 3);
  EXPECT_EQ(native["detail"], "native GetUnitName takes unit whichUnit returns string");
  EXPECT_EQ(find("u")["detail"], "unit u");
  // 21 is the protocol's kind for a constant, which sets a constant global apart from a variable.
  EXPECT_EQ(find("bj_MAX_PLAYERS")["kind"], 21);
  // The function's own names sort first, then the document's, then the
  // natives'.
  EXPECT_LT(find("u")["sortText"], find("total")["sortText"]);
  EXPECT_LT(find("total")["sortText"], find("GetUnitName")["sortText"]);
  // Resolving adds the comment lines above the declaration.
  int id = 99;
  // The item goes back just as it came, since the server has to find the declaration again from
  // what the item itself holds.
  f.T.Request(id, "completionItem/resolve", native);
  TJson resolved = f.T.Response(id)["result"];
  // The slashes and the blank after them are gone and the lines stay lines. The text is not
  // escaped here, while hover puts a backslash before the same full stops.
  EXPECT_EQ(resolved["documentation"]["value"], "The unit's name, as the game shows it.\nEmpty for a unit that is gone.");
  // An item with nothing but a label gives no way back to a declaration. It must be returned as it
  // is, not answered with an error.
  f.T.Request(id + 1, "completionItem/resolve", {{"label", "x"}});
  EXPECT_EQ(f.T.Response(id + 1)["result"]["label"], "x");
}

TEST(LspFeatures, SignatureHelpFollowsTheInnermostCall) {
  const struct {
    // The text up to the cursor. Most of these leave parentheses open or a string without its end,
    // so the answer has to come from text that does not parse.
    std::string Line;
    std::string Label;  // empty: no signature
    // Counts from zero, within the innermost open call: in `Two((1 + 2) * 3, Two2(` the comma
    // belongs to Two, so Two2 is still at 0. A call closed before the cursor gives none, and
    // neither does a parenthesis inside a string.
    int Active;
  } cases[] = {
      {"    call KillUnit($", "native KillUnit takes unit whichUnit returns nothing", 0},
      {"    call BJDebugMsg(GetUnitName($", "native GetUnitName takes unit whichUnit returns string", 0},
      {"    call BJDebugMsg(GetUnitName(u)$", "function BJDebugMsg takes string msg returns nothing", 0},
      {"    call Two(1, $", "function Two takes integer a, real b returns nothing", 1},
      {"    call Two((1 + 2) * 3, Two2($", "function Two2 takes real x returns real", 0},
      {"    call Two(1, 2)$", "", 0},
      {"    call BJDebugMsg(\"(, $", "", 0},
  };
  TWorkspaceFixture f;
  for (const auto& c : cases) {
    // Two2 and Two are declared before F so that the call may see them. One name begins with the
    // other, so a match by prefix would bring the wrong label.
    TJson position = f.Open(
        "function Two2 takes real x returns real\n    return x\nendfunction\n"
        "function Two takes integer a, real b returns nothing\nendfunction\n"
        "function F takes unit u returns nothing\n" +
        c.Line + "\nendfunction\n");
    TJson help = f.Result("textDocument/signatureHelp", {{"position", position}});
    if (c.Label.empty()) {
      EXPECT_TRUE(help.is_null()) << c.Line << help.dump();
      continue;
    }
    // Stops the test here, because the lines below index into the answer.
    ASSERT_FALSE(help.is_null()) << c.Line;
    const TJson& signature = help["signatures"][0];
    EXPECT_EQ(signature["label"], c.Label) << c.Line;
    EXPECT_EQ(help["activeParameter"], c.Active) << c.Line;
    // The active parameter's label range points at "type name".
    auto range = signature["parameters"][c.Active]["label"];
    std::string label = c.Label;
    std::string parameter = label.substr(range[0], range[1].get<std::size_t>() - range[0].get<std::size_t>());
    // The space tells that both the type and the name are inside the range; the text itself is not
    // compared.
    EXPECT_EQ(parameter.find(' ') != std::string::npos, true) << parameter;
  }
}

// "uri:line:character" of every location.
std::set<std::string> Places(const TJson& locations) {
  // Only the start of a range is kept, so a wrong end would pass. As a set it takes the answers in
  // any order, but also hides a place that is listed twice.
  std::set<std::string> places;
  for (const TJson& l : locations)
    places.insert(l["uri"].get<std::string>() + ":" + std::to_string(l["range"]["start"]["line"].get<int>()) + ":" +
                  std::to_string(l["range"]["start"]["character"].get<int>()));
  return places;
}

TEST(LspFeaturesReferences, EveryUseInTheDocumentsAndNatives) {
  TWorkspaceFixture f;
  // The places expected below are counted in this text: in `    set count = count + 1` the target
  // is at 8 and the read at 16.
  f.Open(
      "globals\n    integer count = 0\nendglobals\n"
      "function F takes unit u returns nothing\n"
      "    set count = count + 1\n"
      "    call KillUnit(u)\n"
      "    call KillUnit(GetTriggerUnit())\n"
      "endfunction\n");
  // A second script that uses the same native.
  std::string other = f.Dir.Uri("other.j");
  // Opened past the fixture, so that Uri and Text still mean map.j and the questions are asked
  // from there. No check is run after it, so its use of KillUnit must be found without one.
  f.T.Open(other, "function G takes nothing returns nothing\n    call KillUnit(null)\nendfunction\n");
  std::string common = f.Dir.Uri("common.j"), blizzard = f.Dir.Uri("Blizzard.j");
  const struct {
    // The cursor is at the needle's first character. The text after the name picks the occurrence:
    // `count = 0` is the declaration, as the assignment goes on with `count`.
    std::string Needle;
    // Adds the declaration's own place and nothing else. For KillUnit that is the line in
    // common.j; the use in Blizzard.j is in the answer either way.
    bool WithDeclaration;
    std::set<std::string> Expected;
  } cases[] = {
      {"count + 1", false, {f.Uri + ":4:8", f.Uri + ":4:16"}},
      {"count = 0", true, {f.Uri + ":1:12", f.Uri + ":4:8", f.Uri + ":4:16"}},
      {"u)", true, {f.Uri + ":3:22", f.Uri + ":5:18"}},
      {"KillUnit(u", false,
       {f.Uri + ":5:9", f.Uri + ":6:9", blizzard + ":4:9", other + ":1:9"}},
      {"KillUnit(u", true,
       {f.Uri + ":5:9", f.Uri + ":6:9", blizzard + ":4:9", other + ":1:9", common + ":6:7"}},
  };
  for (const auto& c : cases) {
    TJson result = f.Result("textDocument/references",
                            {{"position", f.At(c.Needle)}, {"context", {{"includeDeclaration", c.WithDeclaration}}}});
    EXPECT_EQ(Places(result), c.Expected) << c.Needle;
  }
  // Highlights: in this document only; the declaration and the set target
  // are writes.
  TJson highlights = f.Result("textDocument/documentHighlight", {{"position", f.At("count + 1")}});
  std::vector<std::pair<int, int>> kinds;
  for (const TJson& h : highlights) kinds.emplace_back(h["range"]["start"]["line"], h["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{{1, 3}, {4, 3}, {4, 2}}));
}

TEST(LspFeaturesRename, RenamesEveryUseOrRefusesWithAReason) {
  TWorkspaceFixture f;
  f.Open(
      "globals\n    integer count = 0\n    integer other = 0\nendglobals\n"
      "function F takes integer n returns integer\n"
      "    local integer sum = n\n"
      "    set count = count + sum\n"
      "    return sum\n"
      "endfunction\n"
      "function G takes nothing returns nothing\n"
      "    local integer taken = F(count)\n"
      "endfunction\n");
  // prepareRename gives the name's range.
  TJson prepared = f.Result("textDocument/prepareRename", {{"position", f.At("sum\n", 0, 1)}});
  EXPECT_EQ(prepared["placeholder"], "sum");
  EXPECT_EQ(prepared["range"]["start"], (TJson{{"line", 6}, {"character", 24}}));
  // The first `count =` is the declaration, so this renames from there; uses further on, one of
  // them in another function, have to follow.
  TJson edit = f.Result("textDocument/rename", {{"position", f.At("count =")}, {"newName", "total"}});
  // Turns the edits into locations so that Places can compare them. An answer without edits for
  // this document becomes an empty list, which fails the comparison below and not the lookup.
  std::set<std::string> places = Places(edit["changes"][f.Uri].is_array() ? [&] {
    TJson locations = TJson::array();
    for (const TJson& e : edit["changes"][f.Uri]) {
      EXPECT_EQ(e["newText"], "total");
      locations.push_back({{"uri", f.Uri}, {"range", e["range"]}});
    }
    return locations;
  }() : TJson::array());
  EXPECT_EQ(places, (std::set<std::string>{f.Uri + ":1:12", f.Uri + ":6:8", f.Uri + ":6:16", f.Uri + ":10:28"}));

  // A rename is only answered, not carried out: the server sends edits and the document stays as
  // it is. The cases therefore all ask about the same text and do not depend on their order.
  const struct {
    std::string Needle;
    // Moves the cursor into the needle. `local integer sum` with 2 is inside the keyword `local`,
    // while `integer count` with 0 is on the type.
    std::size_t Into;
    std::string NewName;
    // Renaming `count` to `taken` shows why scopes are looked at on both sides: G has a local
    // `taken` and passes `count` to F, so the renamed use would mean the local. The parameter `n`
    // may take that name, since it is not seen in G.
    std::string Refusal;  // a part of the message; empty when it is made
  } cases[] = {
      {"sum =", 0, "total", ""},
      {"n returns", 0, "amount", ""},
      {"F(count)", 0, "Compute", ""},
      {"integer count", 0, "x", "built-in type"},
      {"local integer sum", 2, "x", "keyword"},
      {"F(count)", 0, "GetUnitName", "already declared"},
      {"sum =", 0, "n", "already declared"},
      {"sum =", 0, "other", "already declared"},
      {"n returns", 0, "taken", ""},          // G's local does not see n
      {"count =", 0, "taken", "already declared where"},  // count is used in G
      {"sum =", 0, "2x", "not a name"},
      {"sum =", 0, "endif", "keyword"},
      {"sum =", 0, "", "not a name"},
      // What the checker reads as one name is one: a leading underscore
      // too; keywords and built-in types are not, nor two names, nor a name
      // with what starts no token.
      {"sum =", 0, "_y", ""},
      {"sum =", 0, "_", ""},
      {"sum =", 0, "nothing", "keyword"},
      {"sum =", 0, "code", "built-in type"},
      {"sum =", 0, "Integer", ""},
      {"sum =", 0, "a b", "not a name"},
      {"sum =", 0, "a#", "not a name"},
      {"sum =", 0, "a//", "not a name"},
  };
  for (const auto& c : cases) {
    TJson response = f.Ask("textDocument/rename", {{"position", f.At(c.Needle, 0, c.Into)}, {"newName", c.NewName}});
    if (c.Refusal.empty()) {
      EXPECT_TRUE(response.contains("result")) << c.Needle << " -> " << c.NewName << response.dump();
      continue;
    }
    // Stops at a rename that was made though it should not be, since the lines below read the
    // error.
    ASSERT_TRUE(response.contains("error")) << c.Needle << " -> " << c.NewName;
    // The protocol's code for a request that was well formed but could not be carried out, so an
    // editor can show the message as a reason.
    EXPECT_EQ(response["error"]["code"], -32803);
    EXPECT_NE(response["error"]["message"].get<std::string>().find(c.Refusal), std::string::npos)
        << response["error"]["message"];
  }
  // A name of the natives is refused at prepareRename too.
  f.Open("function F takes nothing returns nothing\n    call KillUnit(null)\nendfunction\n");
  // Asked with Ask, since an error is what should come; Result would count it as a failure.
  TJson refused = f.Ask("textDocument/prepareRename", {{"position", f.At("KillUnit")}});
  // Named by its path, not by a URI.
  const std::string message = refused["error"]["message"];
  // The path goes through NormalPath to have the form that the message uses. The word after it
  // makes sure that the path ends where it should.
  EXPECT_NE(message.find("natives file " + NormalPath((f.Dir.Path / "common.j").string()) + " and"), std::string::npos)
      << message;
  EXPECT_EQ(message.find("file:"), std::string::npos) << message;
  // This place is in the indentation. Where there is no name the answer is null, which differs
  // from a name that must not be renamed.
  EXPECT_TRUE(f.Result("textDocument/prepareRename", {{"position", {{"line", 1}, {"character", 1}}}}).is_null());
}

TEST(LspFeatures, WorkspaceSymbolsMatchByFuzzyPrefix) {
  TWorkspaceFixture f;
  f.Open("globals\n    integer gameTime = 0\nendglobals\nfunction GrantUnits takes nothing returns nothing\nendfunction\n");
  const struct {
    // Upper and lower case are one, as `gAMET` shows. For `GetU` the prefix wins with GetUnitName,
    // and GetTriggerUnit follows, having the U only later. For `gun` none begins with it, so
    // length decides: 10, 11 and 14 characters.
    std::string Query;
    std::vector<std::string> Names;  // in order
  } cases[] = {
      // Prefixes first, then scattered matches, shorter names first.
      {"GetU", {"GetUnitName", "GetTriggerUnit"}},
      {"gun", {"GrantUnits", "GetUnitName", "GetTriggerUnit"}},
      {"gt", {"gameTime", "GrantUnits", "GetUnitName", "GetTriggerUnit"}},
      {"gAMET", {"gameTime"}},
      {"bj", {"BJDebugMsg", "bj_MAX_PLAYERS"}},
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    // An exited server is not asked; the null taken in its place holds no names. The request is
    // sent by hand because Ask would add a document, which a search over the workspace does not
    // have. The id can be used again, as each response is read before the next request.
    TJson result = f.T.Server.Exited() ? TJson() : [&] {
      f.T.Request(5, "workspace/symbol", {{"query", c.Query}});
      return f.T.Response(5)["result"];
    }();
    std::vector<std::string> names;
    for (const TJson& s : result) names.push_back(s["name"]);
    // Compared as lists, so the order is checked along with the names.
    EXPECT_EQ(names, c.Names) << c.Query;
  }
}

TEST(LspFeatures, FoldingRangesOfBlocksAndComments) {
  TWorkspaceFixture f;
  f.Open(
      "// one\n"                       // 0
      "// two\n"                       // 1
      "globals\n"                      // 2
      "    integer a = 0\n"            // 3
      "endglobals\n"                   // 4
      "function F takes nothing returns nothing\n"  // 5
      "    if a == 0 then\n"           // 6
      "        set a = 1\n"            // 7
      "    elseif a == 1 then\n"       // 8
      "        set a = 2\n"            // 9
      "    else\n"                     // 10
      "        loop\n"                 // 11
      "            exitwhen true\n"    // 12
      "        endloop\n"              // 13
      "    endif\n"                    // 14
      "endfunction\n");                // 15
  TJson ranges = f.Result("textDocument/foldingRange", TJson::object());
  // Each range becomes "start-end" with its kind added when it has one, so a block that is given a
  // kind, or a comment that lacks it, fails too.
  std::set<std::string> found;
  for (const TJson& r : ranges)
    found.insert(std::to_string(r["startLine"].get<int>()) + "-" + std::to_string(r["endLine"].get<int>()) +
                 (r.contains("kind") ? r["kind"].get<std::string>() : ""));
  // A block ends on the line before its closing keyword, so that the keyword stays in view when it
  // is folded: the function from 5 to 14, with `endfunction` on 15. The same holds between
  // branches, as `if` on 6 stops at 7 before the `elseif`. A comment has no closing line and goes
  // to its last one.
  EXPECT_EQ(found, (std::set<std::string>{"0-1comment", "2-3", "5-14", "6-7", "8-9", "10-13", "11-12"}));
}

TEST(LspFeatures, SemanticTokensTellEachKindOfName) {
  TWorkspaceFixture f;
  f.Open(
      "globals\n    constant integer LIMIT = 3\n    unit hero\nendglobals\n"
      "function F takes integer n returns nothing\n    local integer k = n + LIMIT\n    call KillUnit(hero)\nendfunction\n");
  // Read from the server and not written out here, so the numbers in the tokens are turned into
  // names by the server's own table. It takes a second server, as the fixture has already been
  // through its own initialize.
  TJson legend;
  {
    TServerTranscript t;
    t.Request(1, "initialize", {{"capabilities", TJson::object()}});
    legend = t.Response(1)["result"]["capabilities"]["semanticTokensProvider"]["legend"];
  }
  // Tokens come as five numbers each: lines since the last token, characters, length, index of the
  // type, and bits for the modifiers. Each becomes the text it covers with the names of its type
  // and modifiers, so a wrong place shows up as wrong text.
  auto decode = [&](const TJson& data) {
    std::vector<std::string> out;
    std::uint32_t line = 0, character = 0;
    for (std::size_t i = 0; i + 4 < data.size(); i += 5) {
      line += data[i].get<std::uint32_t>();
      character = data[i].get<std::uint32_t>() ? data[i + 1].get<std::uint32_t>() : character + data[i + 1].get<std::uint32_t>();
      std::string entry = f.Text.substr(0, 0);
      std::size_t offset = 0;
      // Finds where the line starts by stepping over one line feed for each line before it. The
      // character is then added as bytes, so the text decoded has to be ASCII.
      for (std::uint32_t l = 0; l < line; ++l) offset = f.Text.find('\n', offset) + 1;
      entry = f.Text.substr(offset + character, data[i + 2]) + ":" + legend["tokenTypes"][data[i + 3].get<int>()].get<std::string>();
      // Bit n stands for the n-th modifier of the legend. The names are added in the legend's
      // order, which is the order the expected strings have to use.
      for (std::uint32_t bit = 0; bit < legend["tokenModifiers"].size(); ++bit)
        if (data[i + 4].get<std::uint32_t>() & (1u << bit)) entry += "+" + legend["tokenModifiers"][bit].get<std::string>();
      out.push_back(entry);
    }
    return out;
  };
  std::vector<std::string> all = decode(f.Result("textDocument/semanticTokens/full", TJson::object())["data"]);
  // Keywords, numbers and `nothing` have no token. `static` tells a global from a local, and
  // `defaultLibrary` marks built-in types and natives. The list is complete and in the order of
  // the text.
  EXPECT_EQ(all, (std::vector<std::string>{
                     "integer:type+defaultLibrary", "LIMIT:variable+declaration+readonly+static",
                     "unit:type+defaultLibrary", "hero:variable+declaration+static",
                     "F:function+declaration", "integer:type+defaultLibrary", "n:parameter+declaration",
                     "integer:type+defaultLibrary", "k:variable+declaration", "n:parameter",
                     "LIMIT:variable+readonly+static", "KillUnit:function+defaultLibrary", "hero:variable+static"}));
  TJson range = {{"start", {{"line", 6}, {"character", 0}}}, {"end", {{"line", 7}, {"character", 0}}}};
  EXPECT_EQ(decode(f.Result("textDocument/semanticTokens/range", {{"range", range}})["data"]),
            (std::vector<std::string>{"KillUnit:function+defaultLibrary", "hero:variable+static"}));
}

// Semantic tokens by delta: the edit from the last answer to the new tokens
// is what a fresh full answer gives, and after a keystroke in a large
// document it is a few tokens; an id that is not the last answer's gets the
// whole list.
TEST(LspFeatures, SemanticTokensByDelta) {
  TWorkspaceFixture f;
  std::string text;
  // 1200 lines of functions that are alike except for their names, so nearly the same tokens stand
  // on both sides of the edit made below.
  for (int i = 0; i < 300; ++i)
    text += "function F" + std::to_string(i) + " takes integer n returns integer\n    local integer k = n\n    return k + n\nendfunction\n";
  f.Open(text);
  TJson first = f.Result("textDocument/semanticTokens/full", TJson::object());
  ASSERT_TRUE(first.contains("resultId"));
  // The client's copy of the tokens. It is patched with each delta and not replaced by the full
  // answers, so a mistake in one round would carry over into the next.
  std::vector<std::uint32_t> data = first["data"];
  // A keystroke in the middle: the local's name made longer, then back.
  const std::size_t at = text.find("local integer k", text.size() / 2) + 15;
  std::string previousId = first["resultId"];
  for (const std::string& edited : {text.substr(0, at) + "x" + text.substr(at), text}) {
    f.T.Change(f.Uri, edited);
    f.T.Server.CheckChanged();
    f.Text = edited;
    TJson delta = f.Result("textDocument/semanticTokens/full/delta", {{"previousResultId", previousId}});
    // The server may answer a delta request with the whole list instead. Here that would defeat
    // the purpose, so the edit form is demanded.
    ASSERT_TRUE(delta.contains("edits")) << delta.dump().substr(0, 200);
    ASSERT_EQ(delta["edits"].size(), 1u);
    const TJson& edit = delta["edits"][0];
    // Thirty numbers are six tokens, in place of the tokens of the whole document.
    EXPECT_LE(edit["data"].size(), 30u);
    std::vector<std::uint32_t> inserted = edit["data"];
    const std::size_t start = edit["start"], deleted = edit["deleteCount"];
    // The edit has to lie inside the list the client holds; otherwise the erase below would run
    // past its end.
    ASSERT_LE(start + deleted, data.size());
    // Start and count refer to the list as it was before the edit, so the old numbers go first and
    // the new ones are put in at the same start. With start 10 and count 5, the numbers at 10 to
    // 14 are replaced.
    data.erase(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(start + deleted));
    data.insert(data.begin() + static_cast<long>(start), inserted.begin(), inserted.end());
    previousId = delta["resultId"];
    TJson full = f.Result("textDocument/semanticTokens/full", TJson::object());
    EXPECT_EQ(data, full["data"].get<std::vector<std::uint32_t>>());
    // The full request was an answer too, so its id is now the last one, and the next delta has to
    // name it to get an edit.
    previousId = full["resultId"];
  }
  // Nothing changed: no edit. An id that is not the last one: the whole list.
  TJson same = f.Result("textDocument/semanticTokens/full/delta", {{"previousResultId", previousId}});
  EXPECT_EQ(same["edits"], TJson::array());
  // The same id as before, but the delta just above was itself an answer with an id of its own.
  // That makes this one out of date even though the text did not change.
  TJson whole = f.Result("textDocument/semanticTokens/full/delta", {{"previousResultId", previousId}});
  EXPECT_EQ(whole["data"].get<std::vector<std::uint32_t>>(), data);
}

TEST(LspFeatures, QuickFixesLeaveNoSuchDiagnostic) {
  // The two `endfunction` cases differ in the final line feed. Without one, the inserted text has
  // to bring its own, or the keyword would end up on the line of the call.
  const struct {
    std::string Text;
    std::string Code;
    std::string Title;
  } cases[] = {
      {"function F takes nothing returns nothing\n    local real r = 1.\nendfunction\n", "invalid-float", "Write '1.0'"},
      {"function F takes nothing returns boolean\n    return 1 = 2\nendfunction\n", "single-equals", "Compare with '=='"},
      {"function G takes nothing returns nothing\nendfunction\nfunction F takes nothing returns nothing\n    G()\nendfunction\n",
       "expected", "Insert 'call'"},
      {"function F takes nothing returns nothing\n    loop\n        exitwhen true\nendfunction\n", "expected",
       "Insert 'endloop'"},
      {"function F takes nothing returns nothing\n    if true then\n        loop\n        endloop\nendfunction\n",
       "expected", "Insert 'endif'"},
      {"function F takes nothing returns nothing\n    call F()\n", "expected", "Insert 'endfunction'"},
      {"function F takes nothing returns nothing\n    call F()", "expected", "Insert 'endfunction'"},
  };
  for (const auto& c : cases) {
    // A new server for each case, so the diagnostics and the publications counted below come from
    // this text alone.
    TWorkspaceFixture f;
    f.Open(c.Text);
    TJson range = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 99}, {"character", 0}}}};
    // The range reaches past the end of the text and so covers all of it. The client passes no
    // diagnostics, so the server has to work from those of its own check.
    TJson all = f.Result("textDocument/codeAction", {{"range", range}, {"context", {{"diagnostics", TJson::array()}}}});
    // The certain fix, preferred; a suppression comment may come beside it.
    TJson actions = TJson::array();
    // The field is read from a constant value, which does not add what is missing, so each action
    // has to carry it, the ones that are not preferred too.
    for (const TJson& action : all)
      if (action["isPreferred"] == true) actions.push_back(action);
    ASSERT_EQ(actions.size(), 1u) << c.Text << all.dump();
    EXPECT_EQ(actions[0]["title"], c.Title);
    EXPECT_EQ(actions[0]["kind"], "quickfix");
    EXPECT_EQ(actions[0]["diagnostics"][0]["code"], c.Code);
    // Applied, the document has no diagnostic of that message any more.
    const TJson& edit = actions[0]["edit"]["changes"][f.Uri][0];
    // The fixture offers no position encodings, so the server speaks the protocol's default,
    // UTF-16. The index turns its positions into the byte offsets that `replace` needs. An
    // insertion has equal ends and replaces nothing.
    TLineIndex lines(f.Text);
    std::size_t start = lines.OffsetOf({edit["range"]["start"]["line"], edit["range"]["start"]["character"]},
                                       TPositionEncoding::Utf16);
    std::size_t end = lines.OffsetOf({edit["range"]["end"]["line"], edit["range"]["end"]["character"]},
                                     TPositionEncoding::Utf16);
    std::string fixed = f.Text;
    fixed.replace(start, end - start, edit["newText"].get<std::string>());
    // Kept before the change, to be looked for among the diagnostics of the fixed text.
    std::string message = actions[0]["diagnostics"][0]["message"];
    f.T.Change(f.Uri, fixed);
    f.T.Server.CheckChanged();
    std::vector<TJson> published = f.T.Published();
    // Open left nothing behind and the code action publishes nothing, so this one publication is
    // the check of the fixed text.
    ASSERT_EQ(published.size(), 1u);
    for (const TJson& d : published[0]["diagnostics"])
      EXPECT_NE(d["message"], message) << fixed;
    // The text with the missing `endif` also has a loop without a body or an `exitwhen`, so there
    // only the loss of its own message is asked for. The other texts must come out with no
    // diagnostics at all.
    if (c.Title != "Insert 'endif'") {
      EXPECT_TRUE(published[0]["diagnostics"].empty()) << fixed << published[0].dump();
    }
  }
}

// Applies the one edit of a code action to a text.
std::string Applied(const std::string& text, const TJson& action, const std::string& uri) {
  const TJson& edit = action["edit"]["changes"][uri][0];
  // Both offsets are taken in the untouched text, before the replacement moves anything behind it.
  TLineIndex lines(text);
  std::size_t start = lines.OffsetOf({edit["range"]["start"]["line"], edit["range"]["start"]["character"]},
                                     TPositionEncoding::Utf16);
  std::size_t end = lines.OffsetOf({edit["range"]["end"]["line"], edit["range"]["end"]["character"]},
                                   TPositionEncoding::Utf16);
  std::string fixed = text;
  fixed.replace(start, end - start, edit["newText"].get<std::string>());
  return fixed;
}

// Applies every edit of a code action to a text (they never overlap).
std::string AppliedAll(const std::string& text, const TJson& action, const std::string& uri) {
  // The positions of all the edits refer to the text before the first of them, as the protocol has
  // it, so one index serves them all and is used before anything is changed.
  TLineIndex lines(text);
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::vector<std::string> texts;
  for (const TJson& edit : action["edit"]["changes"][uri]) {
    ranges.emplace_back(lines.OffsetOf({edit["range"]["start"]["line"], edit["range"]["start"]["character"]},
                                       TPositionEncoding::Utf16),
                        lines.OffsetOf({edit["range"]["end"]["line"], edit["range"]["end"]["character"]},
                                       TPositionEncoding::Utf16));
    texts.push_back(edit["newText"]);
  }
  std::string fixed = text;
  // Goes from the last edit to the first, which keeps the earlier offsets valid; it relies on the
  // edits being listed in the order of the text. With insertions at 21 and 26, putting `I2S(` in
  // at 21 first would move the second place by four.
  for (std::size_t i = ranges.size(); i-- > 0;) fixed.replace(ranges[i].first, ranges[i].second - ranges[i].first, texts[i]);
  return fixed;
}

// The check's suggestions as quick fixes: the nearest declared name for an
// undeclared one (a typo, a case slip, a local), the conversion native for
// a mismatch of built-in types; each the diagnostic's only repair, so
// preferred, and applied it leaves the script clean.
TEST(LspFeatures, SuggestionsAreQuickFixes) {
  const struct {
    std::string Body;
    std::string Title;
    std::string Fixed;
  } cases[] = {
      {"    call BJDebugMs(\"x\")\n", "Change to 'BJDebugMsg'", "    call BJDebugMsg(\"x\")\n"},
      {"    call bjdebugmsg(\"x\")\n", "Change to 'BJDebugMsg'", "    call BJDebugMsg(\"x\")\n"},
      {"    local integer count = 1\n    set count = cuont + 1\n", "Change to 'count'",
       "    local integer count = 1\n    set count = count + 1\n"},
      {"    local string s = 5 + 2\n", "Convert with I2S(...)", "    local string s = I2S(5 + 2)\n"},
      {"    local integer i = 2.5\n", "Convert with R2I(...)", "    local integer i = R2I(2.5)\n"},
  };
  const std::string head = "function F takes nothing returns nothing\n", tail = "endfunction\n";
  for (const auto& c : cases) {
    TWorkspaceFixture f;
    // The conversion natives are suggested where the natives declare them.
    f.Dir.Write("common.j", std::string(CommonJ) + "native I2S takes integer i returns string\n"
                                                   "native R2I takes real r returns integer\n");
    f.Open(head + c.Body + tail);
    TJson range = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 9}, {"character", 0}}}};
    TJson all = f.Result("textDocument/codeAction", {{"range", range}, {"context", {{"diagnostics", TJson::array()}}}});
    // Points into `all`, which has to live as long as it is used. It is searched by title since
    // other actions, such as a suppression comment, may stand beside it.
    const TJson* fix = nullptr;
    for (const TJson& action : all)
      if (action["title"] == c.Title) fix = &action;
    ASSERT_NE(fix, nullptr) << c.Body << all.dump();
    EXPECT_EQ(fix->at("isPreferred"), true);
    const std::string fixed = AppliedAll(f.Text, *fix, f.Uri);
    // The whole text is compared, so the fix may not touch anything around the name or the
    // expression.
    EXPECT_EQ(fixed, head + c.Fixed + tail);
    f.T.Change(f.Uri, fixed);
    f.T.Server.CheckChanged();
    std::vector<TJson> published = f.T.Published();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published[0]["diagnostics"].empty()) << fixed << published[0].dump();
  }
  // In the diagnostics' language.
  TWorkspaceFixture f;
  // Sent before the text is opened, so that the check made in Open already uses the language.
  f.T.Notify("workspace/didChangeConfiguration", {{"settings", {{"lang", "zh-CN"}}}});
  f.Open(head + cases[0].Body + tail);
  // An empty range at 1:9, the first character of the misspelt name: a bare cursor touching the
  // diagnostic is enough, with nothing selected.
  TJson range = {{"start", {{"line", 1}, {"character", 9}}}, {"end", {{"line", 1}, {"character", 9}}}};
  TJson all = f.Result("textDocument/codeAction", {{"range", range}, {"context", {{"diagnostics", TJson::array()}}}});
  ASSERT_FALSE(all.empty());
  // The sentence is translated, the declared name inside the quotes is not.
  EXPECT_EQ(all[0]["title"], "改为 'BJDebugMsg'");
}

TEST(LspFeatures, SuppressionCommentsHideTheDiagnosticUnderTheCursor) {
  const std::string head = "function F takes nothing returns nothing\n    local integer i = 0\n";
  const struct {
    std::string Line;      // the faulty line
    // There are three ways to place the comment: at the line's end when it has none, the code
    // added to the list of an ignore comment already there, and on a line of its own above when
    // the line ends in some other comment, which must stay as it is.
    std::string Expected;  // the text after the fix, from the faulty line on
  } cases[] = {
      {"    set i = \"x\"\n", "    set i = \"x\"  // vorlane: ignore[type-mismatch]\n"},
      {"    set i = \"x\" // vorlane: ignore[shadow-global]\n",
       "    set i = \"x\" // vorlane: ignore[shadow-global,type-mismatch]\n"},
      {"    set i = \"x\" // why not\n", "    // vorlane: ignore[type-mismatch]\n    set i = \"x\" // why not\n"},
  };
  for (const auto& c : cases) {
    TWorkspaceFixture f;
    const std::string text = head + c.Line + "endfunction\n";
    f.Open(text);
    // Character 12 is the opening quote of "x", the value whose type does not fit.
    TJson range = {{"start", {{"line", 2}, {"character", 12}}}, {"end", {{"line", 2}, {"character", 12}}}};
    TJson all = f.Result("textDocument/codeAction", {{"range", range}, {"context", {{"diagnostics", TJson::array()}}}});
    const TJson* suppression = nullptr;
    for (const TJson& action : all)
      if (action["title"] == "Ignore 'type-mismatch' on this line") suppression = &action;
    ASSERT_NE(suppression, nullptr) << c.Line << all.dump();
    // Not preferred, so that an editor applying the preferred fixes by itself does not hide faults
    // in place of repairing them.
    EXPECT_EQ(suppression->at("isPreferred"), false);
    std::string fixed = Applied(text, *suppression, f.Uri);
    EXPECT_EQ(fixed, head + c.Expected + "endfunction\n");
    f.T.Change(f.Uri, fixed);
    f.T.Server.CheckChanged();
    std::vector<TJson> published = f.T.Published();
    ASSERT_EQ(published.size(), 1u);
    // Ties the fix to the checker: the comment must not only look right but also be obeyed, in the
    // line above as well as at the end.
    EXPECT_TRUE(published[0]["diagnostics"].empty()) << fixed << published[0].dump();
  }
}

TEST(LspFeatures, HoverShowsTheCommentLinesAboveADeclaration) {
  TWorkspaceFixture f;
  f.Open(
      "// Adds *two* numbers.\n"
      "function Add takes integer a, integer b returns integer\n    return a + b\nendfunction\n"
      "\n// Not this one: a blank line is between.\n\n"
      "function F takes nothing returns nothing\n    call KillUnit(null)\n    call Add(1, 2)\n    call F()\nendfunction\n");
  // At takes the first occurrence, so the needles carry their parenthesis: a plain `Add` would be
  // found in the comment on the first line.
  auto hover = [&](const std::string& needle) {
    return f.Result("textDocument/hover", {{"position", f.At(needle)}})["contents"]["value"].get<std::string>();
  };
  // In common.j the line above KillUnit is another native and not a comment, so the answer is the
  // declaration alone.
  EXPECT_EQ(hover("KillUnit"), "```jass\nnative KillUnit takes unit whichUnit returns nothing\n```");
  // The comment is shown as plain words inside Markdown, so characters with a meaning there get a
  // backslash: the stars stay stars and do not turn into emphasis.
  EXPECT_EQ(hover("Add(1"), "```jass\nfunction Add takes integer a, integer b returns integer\n```\n\nAdds \\*two\\* numbers\\.");
  EXPECT_EQ(hover("F()"), "```jass\nfunction F takes nothing returns nothing\n```");
  f.Open("function G takes nothing returns nothing\n    call BJDebugMsg(GetUnitName(null))\nendfunction\n");
  // The two blanks before the line feed are Markdown's hard line break. Without them the two
  // comment lines would run together into one.
  EXPECT_EQ(hover("GetUnitName"),
            "```jass\nnative GetUnitName takes unit whichUnit returns string\n```\n\n"
            "The unit's name, as the game shows it\\.  \nEmpty for a unit that is gone\\.");
}

// The outline stays small on a large map: a tree only for clients that
// show trees, and not every local of a large document.
TEST(LspFeatures, OutlineIsATreeOnlyWhenAskedAndItsLocalsAreBounded) {
  std::string text = "globals\n    integer g = 0\nendglobals\nfunction Big takes integer a, real b returns nothing\n";
  // 2100 locals, a hundred more than the outline is expected to hold.
  for (int i = 0; i < 2100; ++i) text += "    local integer l" + std::to_string(i) + "\n";
  text += "endfunction\nfunction Small takes nothing returns nothing\n    local integer last\nendfunction\n";
  // What a client sends at initialize to say that it shows trees. The server may answer in this
  // form only then, so each form below gets a server of its own.
  const TJson tree = {{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}};
  for (bool hierarchical : {false, true}) {
    TWorkspaceFixture f(hierarchical ? tree : TJson::object());
    f.Open(text);
    TJson outline = f.Result("textDocument/documentSymbol", TJson::object());
    // The global, Big and Small, in both forms; the bound on locals does not take away any of the
    // declarations themselves.
    ASSERT_EQ(outline.size(), 3u) << hierarchical;
    if (!hierarchical) {
      // Flat: global declarations with their places, no parameters or locals.
      EXPECT_EQ(outline[1]["name"], "Big");
      EXPECT_EQ(outline[1]["location"]["uri"], f.Uri);
      EXPECT_EQ(outline[1]["location"]["range"]["start"]["line"], 3);
      EXPECT_FALSE(outline[1].contains("children"));
      continue;
    }
    const TJson& big = outline[1]["children"];
    // The two parameters come on top of the bound, which counts locals alone.
    ASSERT_EQ(big.size(), 2u + 2000u);
    EXPECT_EQ(big[0]["name"], "a");
    EXPECT_EQ(big[1]["name"], "b");
    // The parameters take the places 0 and 1, so the last local kept, number 1999, is at 2001.
    // Those kept are the first ones in the text.
    EXPECT_EQ(big[2001]["name"], "l1999");
    // The parameters share a line: each one's range is its name, so that an
    // outline ordered by where entries start keeps their order.
    EXPECT_EQ(big[0]["range"], big[0]["selectionRange"]);
    EXPECT_LT(big[0]["range"]["start"]["character"], big[1]["range"]["start"]["character"]);
    // The bound is spent: later functions keep their parameters only.
    EXPECT_FALSE(outline[2].contains("children"));
  }
}

// Ranged changes, in both encodings, over CRLF and non-ASCII text: the
// document ends as the same edits made to a string, and its line index as
// one made afresh.
TEST(LspFeaturesSync, RangedChangesApplyExactly) {
  // A fixed seed, and the standard lays down the generator's numbers, so a step named in a failure
  // can be reached again.
  std::mt19937 random(7);
  // Line ends of all three kinds, and characters of two and four UTF-8 bytes, which are one and
  // two units in UTF-16, so the two encodings give different positions. A lone LF put in behind a
  // lone CR makes the two a single line end.
  const std::string pieces[] = {"", "a", "\n", "\r", "\r\n", "caf\xC3\xA9", "\xF0\x9D\x84\x9E", "x\ny\r\nz", "\n\n"};
  for (TPositionEncoding encoding : {TPositionEncoding::Utf16, TPositionEncoding::Utf8}) {
    TServerTranscript t;
    // The client asks for UTF-8 by listing it; with no list the protocol's UTF-16 holds.
    t.Initialize({}, nullptr,
                 encoding == TPositionEncoding::Utf8 ? TJson{{"general", {{"positionEncodings", {"utf-8"}}}}} : TJson::object());
    std::string text = "globals\r\n    integer caf\xC3\xA9\r\nendglobals\n\xF0\x9D\x84\x9E\rline\n";
    t.Open("file:///w/x.j", text);
    for (int step = 0; step < 300; ++step) {
      // Positions refer to the text before the change, so the index is made anew at each step,
      // ahead of the replacement.
      TLineIndex lines(text);
      // Two positions on character boundaries, from offsets.
      auto boundary = [&](std::size_t offset) {
        while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) --offset;
        // Not between a CR and its LF.
        if (offset > 0 && offset < text.size() && text[offset - 1] == '\r' && text[offset] == '\n') --offset;
        // The start text has a CR at 7 and its LF at 8, so an offset of 8 is taken back to 7. The
        // end of the text is allowed as it is.
        return offset;
      };
      // The added one lets the end of the text be drawn, and keeps the divisor above zero once the
      // text has become empty.
      std::size_t a = boundary(random() % (text.size() + 1)), b = boundary(random() % (text.size() + 1));
      if (b < a) std::swap(a, b);
      // Makes about a third of the changes plain insertions, which two free offsets would seldom
      // give.
      if (random() % 3 == 0) b = a;
      const std::string& piece = pieces[random() % std::size(pieces)];
      TPosition from = lines.PositionOf(a, encoding), to = lines.PositionOf(b, encoding);
      TJson range = {{"start", {{"line", from.Line}, {"character", from.Character}}},
                     {"end", {{"line", to.Line}, {"character", to.Character}}}};
      TJson change = {{"range", range}, {"text", piece}};
      t.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///w/x.j"}, {"version", step + 2}}},
                                          {"contentChanges", TJson::array({change})}});
      // The model gets the same edit by bytes, without going through positions, so a wrong
      // conversion in the server cannot cancel out.
      text.replace(a, b - a, piece);
      const TRunFile& source = t.Server.Workspace().Documents.at("file:///w/x.j").Source;
      // Stops at the first difference: from there on the two texts have parted, and the later
      // steps would say nothing new.
      ASSERT_EQ(*source.Text, text) << step;
      TLineIndex fresh(text);
      ASSERT_EQ(source.Lines->LineCount(), fresh.LineCount()) << step;
      // The document's line index is carried along with its changes, so each line's start is
      // compared. A right count could hide starts that are off.
      for (std::uint32_t line = 0; line < fresh.LineCount(); ++line)
        ASSERT_EQ(source.Lines->LineStart(line), fresh.LineStart(line)) << step << " line " << line;
    }
  }
}

// Several changes in one notification: from the end of the text backwards
// (as editors send them for several cursors, applied in one pass), in any
// other order, with ends past a line's end: the document ends as the edits made one after the other, each to
// the text the ones before it left.
TEST(LspFeaturesSync, SeveralChangesInOneNotificationApplyExactly) {
  std::mt19937 random(11);
  const std::string pieces[] = {"", "a", "\n", "\r", "\r\n", "caf\xC3\xA9", "\xF0\x9D\x84\x9E", "x\ny\r\nz"};
  for (TPositionEncoding encoding : {TPositionEncoding::Utf16, TPositionEncoding::Utf8}) {
    TServerTranscript t;
    t.Initialize({}, nullptr,
                 encoding == TPositionEncoding::Utf8 ? TJson{{"general", {{"positionEncodings", {"utf-8"}}}}} : TJson::object());
    // Ends in a character of three bytes with no line end after it, so changes at the very end of
    // the text meet one as well.
    std::string text = "globals\r\n    integer caf\xC3\xA9\r\nendglobals\n\xF0\x9D\x84\x9E\rline\n\xE2\x82\xAC";
    t.Open("file:///w/x.j", text);
    for (int step = 0; step < 300; ++step) {
      const bool backwards = step % 2 == 0;
      // Two to six changes in each notification.
      const std::size_t count = 2 + random() % 5;
      // Offsets in the text as it is, falling (backwards) or anywhere.
      std::vector<std::size_t> offsets;
      // Two offsets for each change, not moved to character boundaries. What lies inside a
      // character is settled by the conversion to a position and back further down.
      for (std::size_t i = 0; i < 2 * count; ++i) offsets.push_back(random() % (text.size() + 1));
      // Sorting through the reverse iterators leaves the largest first. The offsets 9, 3, 7, 5
      // become 9, 7, 5, 3, so the first change covers 7 to 9 and the second 3 to 5, each lying
      // before the one made earlier.
      if (backwards) std::sort(offsets.rbegin(), offsets.rend());
      TJson changes = TJson::array();
      std::string expected = text;
      for (std::size_t i = 0; i < count; ++i) {
        // Made from the text that the changes before this one have left, as the protocol reads the
        // positions of a series.
        TLineIndex lines(expected);
        // The offsets were drawn for the text at the start of the step. Earlier changes may have
        // made it shorter, so they are cut to its present length.
        std::size_t a = std::min(offsets[2 * i], expected.size()), b = std::min(offsets[2 * i + 1], expected.size());
        if (b > a) std::swap(a, b);  // a is the end
        TPosition from = lines.PositionOf(b, encoding), to = lines.PositionOf(a, encoding);
        // A position past the line's end stands for the end of the line. The longer range may also
        // reach into what an earlier change of the same notification put in, so even the falling
        // series is not free of overlaps.
        if (random() % 8 == 0) to.Character += 5;  // past the line's end
        const std::string& piece = pieces[random() % std::size(pieces)];
        changes.push_back({{"range", {{"start", {{"line", from.Line}, {"character", from.Character}}},
                                      {"end", {{"line", to.Line}, {"character", to.Character}}}}},
                           {"text", piece}});
        // Turned back from the positions that are sent, not taken from `a` and `b`: an end past
        // the line or an offset inside a character then means the same in the model as in the
        // notification.
        const std::size_t start = lines.OffsetOf(from, encoding), end = lines.OffsetOf(to, encoding);
        expected.replace(start, end - start, piece);
      }
      t.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///w/x.j"}, {"version", step + 2}}},
                                          {"contentChanges", changes}});
      text = expected;
      const TRunFile& source = t.Server.Workspace().Documents.at("file:///w/x.j").Source;
      ASSERT_EQ(*source.Text, text) << step << " " << changes.dump(-1, ' ', true, TJson::error_handler_t::replace);
      TLineIndex fresh(text);
      ASSERT_EQ(source.Lines->LineCount(), fresh.LineCount()) << step;
      for (std::uint32_t line = 0; line < fresh.LineCount(); ++line)
        ASSERT_EQ(source.Lines->LineStart(line), fresh.LineStart(line)) << step << " line " << line;
    }
  }
}

// Every new request at places where nothing is, and in texts full of
// faults: a result (null or empty), never an error, never a crash.
TEST(LspFeaturesBadInput, NothingThereGivesAnEmptyAnswer) {
  // An empty text, calls that stand only in a string or a comment, keywords without their names, a
  // string and calls that are not closed, and a type that extends itself.
  const std::string texts[] = {
      "",
      "function F takes nothing returns nothing\n    call BJDebugMsg(\"a // b ( , \")\n    // call F(\nendfunction\n",
      "function takes returns\nendfunction endfunction\n((((\n\"unterminated\nlocal set call ,,, )))\n'ab\nif then loop\n",
      "globals\n    integer array\n    constant x\nfunction\n    set = = 1.\nendglobals endif\n\xC3\xA9\x00 call",
      "type\ntype a extends a\nnative\nfunction F takes F F returns F\n    local F F = F(F(F(\n",
  };
  // Besides ordinary places there are lines and characters far past the end. The last is the
  // largest 32-bit number, which would wrap round to 0 if one were added to it.
  const TJson positions[] = {
      {{"line", 0}, {"character", 0}},          {{"line", 1}, {"character", 0}},
      {{"line", 1}, {"character", 22}},         {{"line", 2}, {"character", 7}},
      {{"line", 3}, {"character", 4}},          {{"line", 4}, {"character", 20}},
      {{"line", 500}, {"character", 3}},        {{"line", 0}, {"character", 100000}},
      {{"line", 4294967295u}, {"character", 4294967295u}},
  };
  const char* methods[] = {"textDocument/completion",        "textDocument/signatureHelp",
                           "textDocument/references",        "textDocument/documentHighlight",
                           "textDocument/prepareRename",      "textDocument/hover",
                           "textDocument/definition",         "textDocument/codeAction",
                           "textDocument/semanticTokens/range"};
  TWorkspaceFixture f;
  for (const std::string& text : texts) {
    f.Open(text);
    for (const TJson& position : positions) {
      TJson range = {{"start", position}, {"end", position}};
      for (const char* method : methods) {
        // One set of parameters serves all the methods, each reading the members it knows. The
        // context is empty on purpose: neither the diagnostics nor the wish for the declaration
        // may be taken for granted.
        TJson response = f.Ask(method, {{"position", position}, {"range", range}, {"context", TJson::object()}});
        // A keyword is refused for renaming, with its reason.
        if (std::string(method) == "textDocument/prepareRename" && response.contains("error")) {
          EXPECT_EQ(response["error"]["code"], -32803);
          continue;
        }
        EXPECT_FALSE(response.contains("error")) << method << " " << position.dump() << " in " << text;
      }
      // A rename where nothing is, or with a bad name, is refused, not
      // failed.
      TJson renamed = f.Ask("textDocument/rename", {{"position", position}, {"newName", "n"}});
      // Both outcomes are allowed, as some of these places do hold a name that can be changed.
      // What may not come is another error code.
      if (renamed.contains("error")) {
        EXPECT_EQ(renamed["error"]["code"], -32803);
      }
    }
    for (const char* method : {"textDocument/semanticTokens/full", "textDocument/foldingRange", "textDocument/documentSymbol"})
      EXPECT_FALSE(f.Ask(method, TJson::object()).contains("error")) << method;
  }
  // During a burst of ranged changes, each request answers about the text
  // as it is at that moment.
  f.Open("function F takes nothing returns nothing\nendfunction\n");
  const std::string typed = "    call F()";
  TJson lineStart = {{"line", 1}, {"character", 0}};
  TJson newLine = {{"range", {{"start", lineStart}, {"end", lineStart}}}, {"text", "\n"}};
  f.T.Notify("textDocument/didChange", {{"textDocument", {{"uri", f.Uri}, {"version", 4}}},
                                        {"contentChanges", TJson::array({newLine})}});
  // Types the call one character at a time, as an editor sends it, each put in at the column that
  // the one before has left.
  for (std::size_t i = 0; i < typed.size(); ++i) {
    TJson at = {{"line", 1}, {"character", i}};
    TJson change = {{"range", {{"start", at}, {"end", at}}}, {"text", typed.substr(i, 1)}};
    // The versions go on from the 4 above. No check is run between the change and the requests, so
    // the answers cannot wait for one.
    f.T.Notify("textDocument/didChange", {{"textDocument", {{"uri", f.Uri}, {"version", i + 5}}},
                                          {"contentChanges", TJson::array({change})}});
    // The cursor is behind the character just typed, where an editor would ask.
    TJson end = {{"line", 1}, {"character", i + 1}};
    for (const char* method : {"textDocument/completion", "textDocument/signatureHelp", "textDocument/hover"})
      EXPECT_FALSE(f.Ask(method, {{"position", end}}).contains("error")) << method << " after " << typed.substr(0, i + 1);
  }
  // After all the requests in between, the changes must still have added up to the whole line.
  EXPECT_EQ(*f.T.Server.Workspace().Documents.at(f.Uri).Source.Text,
            "function F takes nothing returns nothing\n    call F()\nendfunction\n");
  // A document that is not a script gets empty answers too.
  f.T.Open("file:///w/notes.txt", "call F(");
  // Sent by hand, because Ask puts in the script's URI. Character 7 is behind the open
  // parenthesis, a place where a script would get names offered.
  f.T.Request(7, "textDocument/completion",
              {{"textDocument", {{"uri", "file:///w/notes.txt"}}}, {"position", {{"line", 0}, {"character", 7}}}});
  EXPECT_TRUE(f.T.Response(7)["result"]["items"].empty());
}

}  // namespace
