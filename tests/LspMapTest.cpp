// The language server on a map folder's script: the map checks on it (and
// on no other script), hover and completion from the map's data, a change
// of the data on disk picked up, and map data that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LspTestSupport.h"
#include "MapDataSamples.h"
#include "lsp/Uri.h"

namespace {

const std::string Natives = "native Print takes string s returns nothing\nnative Id takes integer i returns nothing\n";

// One literal of each case a line: defined or not, for each of the checks.
const std::string Script =
    "function F takes nothing returns nothing\n"
    "    call Print(\"TRIGSTR_1\")\n"                     // 1: defined
    "    call Print(\"TRIGSTR_9\")\n"                     // 2: unknown-trigstr
    "    call Id('A000')\n"                               // 3: defined, named TRIGSTR_1
    "    call Id('A001')\n"                               // 4: unknown-object-id
    "    call Id('a000')\n"                               // 5: unknown-object-id, 'A000' of another case
    "    call Id('I000')\n"                               // 6: a row of an object table
    "    call Id('h000')\n"                               // 7: new, without a name
    "    call Print(\"war3mapImported\\\\Icon.blp\")\n"   // 8: held
    "    call Print(\"war3mapImported\\\\Gone.mdx\")\n"   // 9: missing-import
    "endfunction\n";

// The workspace: natives, the sample map as a folder, and another script.
struct TMapWorkspace {
  TLspTempDir Dir;
  TMapWorkspace() {
    Dir.Write("common.j", Natives);
    Dir.Write("Blizzard.j", "\n");
    for (auto [name, bytes] : MapDataSampleFiles()) {
      std::replace(name.begin(), name.end(), '\\', '/');
      if (name != "war3map.j") Dir.Write("My.W3X/" + name, bytes);
    }
  }
  std::string MapScript() const { return Dir.Uri("My.W3X/war3map.j"); }
};

// "code@line" of the map rules' diagnostics published for the URI (the last publication).
std::vector<std::string> MapDiagnostics(TServerTranscript& t, const std::string& uri) {
  std::vector<std::string> found;
  bool published = false;
  for (const TJson& params : t.Published()) {
    if (params["uri"] != uri) continue;
    published = true;
    found.clear();
    for (const TJson& d : params["diagnostics"]) {
      const std::string code = d.value("code", "");
      if (code == "unknown-trigstr" || code == "unknown-object-id" || code == "missing-import")
        found.push_back(code + "@" + std::to_string(d["range"]["start"]["line"].get<int>()));
    }
  }
  if (!published) found.push_back("(nothing published)");
  return found;
}

// The position of the `nth` occurrence of `what` in the script, `into` bytes on.
TJson PositionOf(const std::string& text, const std::string& what, std::size_t into = 0) {
  const std::size_t at = text.find(what) + into;
  const std::size_t lineStart = text.rfind('\n', at - 1) + 1;
  const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  return {{"line", line}, {"character", at - lineStart}};
}

TJson At(const std::string& uri, TJson position) {
  return {{"textDocument", {{"uri", uri}}}, {"position", std::move(position)}};
}

std::string HoverText(TServerTranscript& t, int id, const std::string& uri, TJson position) {
  t.Request(id, "textDocument/hover", At(uri, std::move(position)));
  const TJson result = t.Response(id)["result"];
  return result.is_null() ? "(none)" : result["contents"]["value"].get<std::string>();
}

const std::vector<std::string> AllMapWarnings = {"unknown-trigstr@2", "unknown-object-id@4", "unknown-object-id@5",
                                                 "missing-import@9"};

TEST(LspMap, TheMapChecksOnAMapFoldersScriptUnderTheRulesInForce) {
  struct TCase {
    const char* Name;
    TJson Settings;
    std::string Project;  // vorlane.toml, when not empty
    std::vector<std::string> Expected;
  };
  const std::vector<TCase> cases = {
      {"the defaults", nullptr, "", AllMapWarnings},
      {"the client's defaults", {{"defaults", {{"select", {"recommended"}}, {"profile", "game"}}}}, "", AllMapWarnings},
      {"a rule ignored by the client", {{"ignore", {"unknown-object-id"}}}, "",
       {"unknown-trigstr@2", "missing-import@9"}},
      {"the group ignored by the client", {{"ignore", "map"}}, "", {}},
      {"a rule ignored by the project", nullptr, "ignore = [\"missing-import\"]\n",
       {"unknown-trigstr@2", "unknown-object-id@4", "unknown-object-id@5"}},
      {"a project that selects others", nullptr, "select = [\"warnings\"]\nignore = [\"unused-local\"]\n",
       AllMapWarnings},
      {"a rule made an error", {{"error", {"unknown-trigstr"}}}, "", AllMapWarnings},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMapWorkspace w;
    if (!c.Project.empty()) w.Dir.Write("vorlane.toml", c.Project);
    TServerTranscript t;
    t.Initialize(w.Dir.Path, c.Settings);
    t.Open(w.MapScript(), Script);
    // The same text as another script of the workspace: no map, no map checks.
    t.Open(w.Dir.Uri("other.j"), Script);
    t.Open(w.Dir.Uri("My.W3X/other.j"), Script);
    t.Server.CheckChanged();
    std::vector<TJson> published = t.Published();
    auto diagnostics = [&](const std::string& uri) {
      std::vector<std::string> found;
      for (const TJson& params : published)
        if (params["uri"] == uri)
          for (const TJson& d : params["diagnostics"]) {
            const std::string code = d.value("code", "");
            if (code == "unknown-trigstr" || code == "unknown-object-id" || code == "missing-import")
              found.push_back(code + "@" + std::to_string(d["range"]["start"]["line"].get<int>()));
          }
      return found;
    };
    EXPECT_EQ(diagnostics(w.MapScript()), c.Expected);
    EXPECT_EQ(diagnostics(w.Dir.Uri("other.j")), std::vector<std::string>{});
    EXPECT_EQ(diagnostics(w.Dir.Uri("My.W3X/other.j")), std::vector<std::string>{});
  }
}

TEST(LspMap, TheScriptOfAMapFolderIsFoundByItsNames) {
  TMapWorkspace w;
  w.Dir.Write("Other.w3m/war3map.wts", "STRING 9\n{\nNine\n}\n");
  TServerTranscript t;
  t.Initialize(w.Dir.Path);
  for (const char* name : {"My.W3X/scripts/war3map.j", "My.W3X/Scripts/WAR3MAP.J", "Other.w3m/war3map.j"})
    t.Open(w.Dir.Uri(name), Script);
  for (const char* name : {"My.w3x.j", "My.W3X/war3map.j.j", "My.W3X/units/war3map.j"})
    t.Open(w.Dir.Uri(name), Script);
  t.Server.CheckChanged();
  EXPECT_EQ(MapDiagnostics(t, w.Dir.Uri("My.W3X/scripts/war3map.j")), AllMapWarnings);
  t.Change(w.Dir.Uri("My.W3X/Scripts/WAR3MAP.J"), Script);
  t.Server.CheckChanged();
  EXPECT_EQ(MapDiagnostics(t, w.Dir.Uri("My.W3X/Scripts/WAR3MAP.J")), AllMapWarnings);
  // Another map: its own strings, no objects, no imports.
  t.Change(w.Dir.Uri("Other.w3m/war3map.j"), Script);
  t.Server.CheckChanged();
  EXPECT_EQ(MapDiagnostics(t, w.Dir.Uri("Other.w3m/war3map.j")),
            (std::vector<std::string>{"unknown-trigstr@1", "unknown-object-id@3", "unknown-object-id@4",
                                      "unknown-object-id@5", "unknown-object-id@6", "unknown-object-id@7",
                                      "missing-import@8", "missing-import@9"}));
  for (const char* name : {"My.w3x.j", "My.W3X/war3map.j.j", "My.W3X/units/war3map.j"}) {
    t.Change(w.Dir.Uri(name), Script);
    t.Server.CheckChanged();
    EXPECT_EQ(MapDiagnostics(t, w.Dir.Uri(name)), std::vector<std::string>{}) << name;
  }
}

TEST(LspMap, HoverAndCompletionFromTheMapsData) {
  TMapWorkspace w;
  TServerTranscript t;
  t.Initialize(w.Dir.Path);
  const std::string uri = w.MapScript();
  t.Open(uri, Script);
  t.Open(w.Dir.Uri("other.j"), Script);
  t.Server.CheckChanged();
  t.Published();

  struct THover {
    std::string At;
    std::size_t Into;
    std::string Expected;
  };
  const std::vector<THover> hovers = {
      {"'A000'", 3, "**'A000'** Fireball\n\nability, custom, based on 'AHfs'"},
      {"'h000'", 0, "**'h000'**\n\nunit, custom, based on 'hfoo'"},
      {"'I000'", 5, "**'I000'**\n\nitem, in the map's object tables"},
      {"\"TRIGSTR_1\"", 4, "Trigger string 1 of war3map\\.wts\n\n```text\nFireball\n```"},
      // Not defined by the map: no hover.
      {"'A001'", 2, "(none)"},
      {"'a000'", 2, "(none)"},
      {"\"TRIGSTR_9\"", 2, "(none)"},
      // Not on a literal: the names as ever.
      {"Print", 1, "```jass\nnative Print takes string s returns nothing\n```"},
      {"call Id(", 1, "(none)"},
  };
  int id = 1;
  for (const THover& hover : hovers) {
    SCOPED_TRACE(hover.At);
    EXPECT_EQ(HoverText(t, ++id, uri, PositionOf(Script, hover.At, hover.Into)), hover.Expected);
  }
  // Another script: no map line.
  EXPECT_EQ(HoverText(t, ++id, w.Dir.Uri("other.j"), PositionOf(Script, "'A000'", 3)), "(none)");

  // Completion inside a raw id being typed: the map's own ids.
  struct TCompletion {
    std::string Line;   // what the line holds, the cursor at its end or at '|'
    std::vector<std::string> Expected;  // label, detail, new text
  };
  const std::vector<TCompletion> completions = {
      {"    call Id('",
       {"A000|Fireball (ability, custom, based on 'AHfs')|A000'", "I000|item, in the map's object tables|I000'",
        "h000|unit, custom, based on 'hfoo'|h000'"}},
      {"    call Id('a", {"A000|Fireball (ability, custom, based on 'AHfs')|A000'"}},
      {"    call Id('h0|0')", {"h000|unit, custom, based on 'hfoo'|h000"}},
      {"    call Id('X", {}},
      {"    call Id(\"'", {}},
  };
  for (const TCompletion& c : completions) {
    SCOPED_TRACE(c.Line);
    std::string line = c.Line;
    std::size_t cursor = line.find('|');
    if (cursor != std::string::npos) line.erase(cursor, 1);
    else cursor = line.size();
    const std::string text = "function G takes nothing returns nothing\n" + line + "\nendfunction\n";
    t.Change(uri, text);
    t.Request(++id, "textDocument/completion", At(uri, {{"line", 1}, {"character", cursor}}));
    const TJson result = t.Response(id)["result"];
    std::vector<std::string> items;
    for (const TJson& item : result["items"])
      items.push_back(item["label"].get<std::string>() + "|" + item.value("detail", "") + "|" +
                      item["textEdit"]["newText"].get<std::string>());
    EXPECT_EQ(items, c.Expected);
    // The edit replaces the id's text between the quotes.
    if (!c.Expected.empty()) {
      const std::size_t quote = line.find('\'');
      const std::size_t closing = line.find('\'', quote + 1);
      EXPECT_EQ(result["items"][0]["textEdit"]["range"]["start"]["character"], quote + 1);
      EXPECT_EQ(result["items"][0]["textEdit"]["range"]["end"]["character"],
                closing == std::string::npos ? line.size() : closing);
    }
  }
  // In an expression: the names as ever, no map ids.
  t.Change(uri, "function G takes nothing returns nothing\n    call Id(\nendfunction\n");
  t.Request(++id, "textDocument/completion", At(uri, {{"line", 1}, {"character", 12}}));
  const TJson names = t.Response(id)["result"]["items"];
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const TJson& item) { return item["label"] == "true"; }));
  EXPECT_FALSE(std::any_of(names.begin(), names.end(), [](const TJson& item) { return item.contains("textEdit"); }));
}

TEST(LspMap, TheTextsInChinese) {
  TMapWorkspace w;
  TServerTranscript t;
  t.Request(0, "initialize", {{"processId", nullptr}, {"capabilities", TJson::object()},
                              {"rootUri", UriFromPath(w.Dir.Path.string())}, {"initializationOptions", {{"lang", "zh-CN"}}}});
  // The quote that opens a raw id asks for completion.
  EXPECT_EQ(t.Response(0)["result"]["capabilities"]["completionProvider"]["triggerCharacters"], TJson::array({"'"}));
  t.Notify("initialized", TJson::object());
  const std::string uri = w.MapScript();
  t.Open(uri, Script);
  t.Server.CheckChanged();
  EXPECT_EQ(HoverText(t, 1, uri, PositionOf(Script, "'A000'", 1)),
            "**'A000'** Fireball\n\n技能，自定义，基于 'AHfs'");
  EXPECT_EQ(HoverText(t, 2, uri, PositionOf(Script, "\"TRIGSTR_1\"", 1)),
            "war3map\\.wts 的触发字符串 1\n\n```text\nFireball\n```");
}

TEST(LspMap, AChangeOfTheMapsDataOnDiskIsPickedUp) {
  TMapWorkspace w;
  const TJson watching = {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}};
  TServerTranscript t;
  t.Initialize(w.Dir.Path, nullptr, watching);
  // The client is asked to watch the files of map folders.
  const std::vector<TJson> sent = t.Take();
  ASSERT_EQ(sent.size(), 1u);
  const TJson watchers = sent[0]["params"]["registrations"][0]["registerOptions"]["watchers"];
  EXPECT_NE(std::find(watchers.begin(), watchers.end(), TJson{{"globPattern", "**/*.{w3x,w3m,W3X,W3M}/**"}}),
            watchers.end());
  const std::string uri = w.MapScript();
  t.Open(uri, Script);
  t.Open(w.Dir.Uri("other.j"), Script);
  t.Server.CheckChanged();
  EXPECT_EQ(MapDiagnostics(t, uri), AllMapWarnings);
  EXPECT_EQ(HoverText(t, 1, uri, PositionOf(Script, "\"TRIGSTR_9\"", 1)), "(none)");

  auto changed = [&](const std::string& relative) {
    t.Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", w.Dir.Uri(relative)}, {"type", 2}}}}});
    t.Server.CheckChanged();
  };
  // The script's own file, and a file of another folder: nothing to check again.
  const std::uint64_t checked = t.Server.CheckedInputCount();
  changed("My.W3X/war3map.j");
  changed("Another.w3x/war3map.wts");
  EXPECT_EQ(t.Server.CheckedInputCount(), checked);
  EXPECT_EQ(t.Published(), std::vector<TJson>{});

  w.Dir.Write("My.W3X/war3map.wts", "STRING 1\n{\nFireball\n}\nSTRING 9\n{\nNine lives\n}\n");
  w.Dir.Write("My.W3X/war3mapImported/Gone.mdx", "MDLX");
  changed("My.W3X/war3map.wts");
  EXPECT_EQ(MapDiagnostics(t, uri), (std::vector<std::string>{"unknown-object-id@4", "unknown-object-id@5"}));
  // Only the map's script was checked again.
  EXPECT_EQ(t.Server.CheckedInputCount(), checked + 1);
  EXPECT_EQ(HoverText(t, 2, uri, PositionOf(Script, "\"TRIGSTR_9\"", 1)),
            "Trigger string 9 of war3map\\.wts\n\n```text\nNine lives\n```");
}

TEST(LspMap, MapDataThatCannotBeReadIsANote) {
  TMapWorkspace w;
  // A block without its end, and an object file of a count of billions.
  w.Dir.Write("My.W3X/war3map.wts", "STRING 1\n{\nFireball\n");
  w.Dir.Write("My.W3X/war3map.w3a", Int32(2) + Int32(0) + Int32(2000000000) + "AHfsA000");
  TServerTranscript t;
  t.Initialize(w.Dir.Path);
  const std::string uri = w.MapScript();
  t.Open(uri, Script + "function G takes nothing returns nothing\n    call Undeclared()\nendfunction\n");
  t.Server.CheckChanged();
  std::vector<TJson> published = t.Published();
  ASSERT_EQ(published.size(), 1u);
  // The script is checked; the checks of the parts that cannot be read are
  // skipped, the other one is made.
  std::vector<std::string> codes;
  for (const TJson& d : published[0]["diagnostics"]) codes.push_back(d.value("code", ""));
  EXPECT_EQ(codes, (std::vector<std::string>{"missing-import", "undeclared-identifier"}));
  std::vector<std::string> notes;
  for (const TJson& shown : t.Shown()) notes.push_back(shown["message"].get<std::string>());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("note: cannot check unknown-trigstr: war3map.wts: "), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("cannot check unknown-object-id: war3map.w3a: "), std::string::npos) << notes[0];
  // Nothing to show from the parts that cannot be read.
  EXPECT_EQ(HoverText(t, 1, uri, PositionOf(Script, "'A000'", 1)), "(none)");
  EXPECT_EQ(HoverText(t, 2, uri, PositionOf(Script, "\"TRIGSTR_1\"", 1)), "(none)");
  t.Request(3, "textDocument/completion", At(uri, PositionOf(Script, "'A000'", 1)));
  EXPECT_EQ(t.Response(3)["result"]["items"], TJson::array());
}

}  // namespace
