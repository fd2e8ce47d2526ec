// The language server with the rule settings: the profile and the rule
// lists from the client, warnings with their severity, tags and the link to
// their documentation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "LspTestSupport.h"
#include "documents/RuleDocs.h"
#include "lsp/RuleDocFiles.h"
#include "lsp/Uri.h"
#include "lsp/Workspace.h"

namespace {

const std::string Script =
    "globals\n"
    "    integer count = 0\n"
    "endglobals\n"
    "function F takes nothing returns nothing\n"
    "    local integer count = 1\n"           // shadow-global (line 4)
    "    local real r = 2.\n"                 // invalid-float, strict only (line 5)
    "    set r = 1.0 // vorlane: ignore\n"    // a suppression that hides nothing (line 6)
    "endfunction\n";

// "code@line:severity" for each published diagnostic.
std::vector<std::string> Summary(const TJson& diagnostics) {
  std::vector<std::string> lines;
  for (const TJson& d : diagnostics)
    lines.push_back(d["code"].get<std::string>() + "@" + std::to_string(d["range"]["start"]["line"].get<int>()) +
                    ":" + std::to_string(d["severity"].get<int>()));
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "recommended" in the settings: the multiplayer warning, not the hygiene ones.
TEST(LspRules, TheRecommendedGroup) {
  TServerTranscript t;
  t.Initialize({}, {{"select", {"recommended"}}});
  t.Open("file:///w/x.j",
         "type agent extends handle\ntype player extends agent\ntype timer extends agent\n"
         "native GetLocalPlayer takes nothing returns player\nnative CreateTimer takes nothing returns timer\n"
         "function F takes player p returns nothing\n    local integer unused = 0\n"
         "    if GetLocalPlayer() == p then\n        call CreateTimer()\n    endif\nendfunction\n");
  t.Server.CheckChanged();
  EXPECT_EQ(Summary(t.Published().at(0)["diagnostics"]), (std::vector<std::string>{"local-desync@8:2"}));
}

TEST(LspRules, SettingsChooseTheProfileAndTheRules) {
  TServerTranscript t;
  t.Initialize({}, {{"profile", "game"},
                    {"select", {"warnings"}},
                    {"ignore", "code-takes-params, unused-local,unused-parameter"}});
  t.Open("file:///w/x.j", Script);
  t.Server.CheckChanged();
  TJson diagnostics = t.Published().at(0)["diagnostics"];
  EXPECT_EQ(Summary(diagnostics), (std::vector<std::string>{"shadow-global@4:2", "unused-suppression@6:2"}));
  // Unused code is tagged, and each diagnostic links to its rule's text.
  EXPECT_FALSE(diagnostics[0].contains("tags"));
  EXPECT_EQ(diagnostics[1]["tags"], TJson::array({1}));
  for (const TJson& d : diagnostics) {
    std::string path = PathFromUri(d["codeDescription"]["href"].get<std::string>());
    EXPECT_EQ(ReadFile(path), ExplainText(d["code"].get<std::string>(), English()));
    // To read, not to change.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
  }

  // The strict profile again, with a warning made an error, inside the
  // "vorlane" section.
  t.Notify("workspace/didChangeConfiguration",
           {{"settings", {{"vorlane", {{"select", "shadow-global"}, {"error", {"shadow-global"}}}}}}});
  t.Server.CheckChanged();
  EXPECT_EQ(Summary(t.Published().at(0)["diagnostics"]),
            (std::vector<std::string>{"shadow-global@4:1", "invalid-float@5:1"}));
}

#ifndef _WIN32
// The rules' files go into the cache folder an absolute XDG_CACHE_HOME (or
// HOME) names; a relative value is ignored, never a folder of the workspace.
TEST(LspRules, RuleFilesGoOnlyWhereAnAbsolutePathSays) {
  struct TCase {
    const char* Cache;
    const char* Home;
    const char* Folder;
  };
  const TCase cases[] = {
      {"/c", "/h", "/c/vorlane"},
      {"cache", "/h", "/h/.cache/vorlane"},
      {"./x", "/h", "/h/.cache/vorlane"},
      {"", "/h", "/h/.cache/vorlane"},
      {"cache", "home", ""},
      {nullptr, nullptr, ""},
  };
  const char* savedCache = std::getenv("XDG_CACHE_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string cache = savedCache ? savedCache : "", home = savedHome ? savedHome : "";
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Cache ? c.Cache : "(unset)") + " " + (c.Home ? c.Home : "(unset)"));
    c.Cache ? setenv("XDG_CACHE_HOME", c.Cache, 1) : unsetenv("XDG_CACHE_HOME");
    c.Home ? setenv("HOME", c.Home, 1) : unsetenv("HOME");
    EXPECT_EQ(RuleDocumentCacheFolder().string(), c.Folder);
  }
  savedCache ? setenv("XDG_CACHE_HOME", cache.c_str(), 1) : unsetenv("XDG_CACHE_HOME");
  savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}
#endif

// The game's own files are not linted, as on the command line: a natives
// file (of the project's lists, or by its name) gets the errors and only the
// warnings a [per-file] entry turns on for it; the scripts get the
// project's selection.
TEST(LspRules, NativesFilesAreNotLinted) {
  TLspTempDir dir;
  dir.Write("vorlane.toml",
            "select = [\"warnings\"]\n[natives]\nmap = [\"natives/common.j\", \"natives/Blizzard.j\"]\n"
            "[per-file]\n\"natives/Blizzard.j\" = { select = [\"unused-parameter\"] }\n");
  const std::string common = "type unit extends handle\nnative KillUnit takes unit u returns nothing\n";
  const std::string unused = "function Unused takes unit u returns nothing\n    local integer never\nendfunction\n";
  dir.Write("natives/common.j", common);
  dir.Write("natives/Blizzard.j", unused);
  // Another copy of the natives, by name only, with an error beside.
  dir.Write("old/COMMON.J", common + unused + "function Bad takes nothing returns nothing\n    call Nope()\nendfunction\n");
  dir.Write("maps/a.j", "function Mine takes unit u returns nothing\n    local integer never\nendfunction\n");
  TServerTranscript t;
  t.Initialize(dir.Path);
  for (const char* file : {"natives/common.j", "natives/Blizzard.j", "old/COMMON.J", "maps/a.j"})
    t.Open(dir.Uri(file), ReadFile((dir.Path / file).string()));
  t.Server.CheckChanged();
  std::map<std::string, std::vector<std::string>> found;
  for (const TJson& published : t.Published()) found[published["uri"].get<std::string>()] = Summary(published["diagnostics"]);
  EXPECT_EQ(found[dir.Uri("natives/common.j")], std::vector<std::string>{});
  EXPECT_EQ(found[dir.Uri("natives/Blizzard.j")], std::vector<std::string>{"unused-parameter@0:2"});
  EXPECT_EQ(found[dir.Uri("old/COMMON.J")], std::vector<std::string>{"undeclared-identifier@6:1"});
  EXPECT_EQ(found[dir.Uri("maps/a.j")], (std::vector<std::string>{"unused-local@1:2", "unused-parameter@0:2"}));
}

// The client's defaults (the VS Code extension's game verdict) apply where
// no project file gives the rules; a workspace's vorlane.toml rules as on
// the command line, and the settings set go over either.
TEST(LspRules, DefaultsApplyOnlyWithoutAProjectFile) {
  TLspTempDir dir;
  dir.Write("x.j", Script);
  TServerTranscript t;
  t.Initialize(dir.Path, {{"defaults", {{"profile", "game"}, {"select", {"recommended"}}}}});
  t.Open(dir.Uri("x.j"), Script);
  t.Server.CheckChanged();
  // The game profile: a real written "2." is fine, a local named as a
  // global is no error.
  EXPECT_EQ(Summary(t.Published().at(0)["diagnostics"]), std::vector<std::string>{});
  dir.Write("vorlane.toml", "select = [\"unused-suppression\"]\n");
  t.Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", dir.Uri("vorlane.toml")}, {"type", 1}}}}});
  t.Server.CheckChanged();
  EXPECT_EQ(Summary(t.Published().at(0)["diagnostics"]),
            (std::vector<std::string>{"invalid-float@5:1", "unused-suppression@6:2"}));
  t.Notify("workspace/didChangeConfiguration",
           {{"settings", {{"profile", "game"}, {"defaults", {{"profile", "strict"}}}}}});
  t.Server.CheckChanged();
  EXPECT_EQ(Summary(t.Published().at(0)["diagnostics"]), std::vector<std::string>{"unused-suppression@6:2"});
}

// A project with targets: every script is checked against each target the
// settings pick, after its natives and under its patch, and the diagnostics
// are merged as the command line merges them: one that every target gives
// once, one of some targets with their names.
TEST(LspRules, EachTargetIsCheckedAndTheDiagnosticsMerged) {
  TLspTempDir dir;
  dir.Write("vorlane.toml",
            "[targets.classic]\npatch = \"1.26\"\nnatives = [\"natives/1.26/common.j\"]\n"
            "[targets.reforged]\npatch = \"1.33\"\nnatives = [\"natives/2.0/common.j\"]\n");
  const std::string common = "type unit extends handle\nnative KillUnit takes unit u returns nothing\n";
  dir.Write("natives/1.26/common.j", common);
  dir.Write("natives/2.0/common.j", common + "native BlzGetUnitArmor takes unit u returns real\n");
  const std::string script =
      "function F takes unit u returns nothing\n    call KillUnit(u)\n    call BlzGetUnitArmor(u)\n"
      "    call Nope()\nendfunction\n";
  auto messages = [](const TJson& published) {
    std::vector<std::string> found;
    for (const TJson& d : published["diagnostics"]) found.push_back(d["message"]);
    return found;
  };
  TServerTranscript t;
  t.Initialize(dir.Path);
  t.Open(dir.Uri("maps/a.j"), script);
  t.Server.CheckChanged();
  EXPECT_EQ(messages(t.Published().at(0)), (std::vector<std::string>{"Undeclared identifier 'BlzGetUnitArmor' [on classic]",
                                                                     "Undeclared identifier 'Nope'"}));
  // Each target's natives stay checked: an edit checks the script once per target.
  const std::uint64_t before = t.Server.CheckedInputCount();
  t.Change(dir.Uri("maps/a.j"), script + "\n");
  t.Server.CheckChanged();
  EXPECT_EQ(t.Server.CheckedInputCount() - before, 2u);
  t.Published();
  // Go to definition reads the first target's check.
  t.Request(7, "textDocument/definition", {{"textDocument", {{"uri", dir.Uri("maps/a.j")}}}, {"position", {{"line", 1}, {"character", 10}}}});
  EXPECT_EQ(t.Response(7)["result"]["uri"], UriFromPath(NormalPath((dir.Path / "natives/1.26/common.j").string())));
  // One target picked: its verdict alone, as `--target reforged` gives it.
  t.Notify("workspace/didChangeConfiguration", {{"settings", {{"targets", {"reforged"}}}}});
  t.Server.CheckChanged();
  EXPECT_EQ(messages(t.Published().at(0)), std::vector<std::string>{"Undeclared identifier 'Nope'"});
  // A name the project has not: said once, and every target is checked.
  t.Notify("workspace/didChangeConfiguration", {{"settings", {{"targets", {"legacy"}}}}});
  t.Server.CheckChanged();
  EXPECT_EQ(messages(t.Published().at(0)).size(), 2u);
  std::string shown;
  for (const TJson& message : t.Shown()) shown += message["message"].get<std::string>() + "\n";
  EXPECT_NE(shown.find("unknown target 'legacy'; the targets of vorlane.toml are classic, reforged"), std::string::npos)
      << shown;
}

TEST(LspRules, UnusableSettingsAreLeftOutWithAMessage) {
  TServerTranscript t;
  t.Initialize({}, {{"profile", "lenient"}, {"select", {"shadow-global", "no-such-rule"}}, {"warningsAsErrors", true}});
  t.Open("file:///w/x.j", Script);
  t.Server.CheckChanged();
  // The strict profile, the rule that exists selected and made an error.
  EXPECT_EQ(Summary(t.Published().at(0)["diagnostics"]),
            (std::vector<std::string>{"shadow-global@4:1", "invalid-float@5:1"}));
  std::string shown;
  for (const TJson& message : t.Shown()) shown += message["message"].get<std::string>() + "\n";
  EXPECT_NE(shown.find("\"profile\" must be \"strict\" or \"game\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("unknown rule 'no-such-rule'"), std::string::npos) << shown;
}

// In a workspace of several folders each folder's settings, the client's
// answer to workspace/configuration, decide how its scripts are checked; a
// folder the answer has nothing for keeps the workspace's settings. A
// client that cannot answer is not asked.
TEST(LspRules, EachFolderOfAWorkspaceHasItsOwnSettings) {
  TLspTempDir dir;
  for (const char* folder : {"a", "b", "c"}) dir.Write(std::string(folder) + "/x.j", Script);
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "a client that answers" : "a client that cannot answer");
    TServerTranscript t;
    TJson folders = TJson::array();
    for (const char* folder : {"a", "b", "c"}) folders.push_back({{"uri", dir.Uri(folder)}, {"name", folder}});
    t.Request(0, "initialize",
              {{"processId", nullptr},
               {"capabilities", {{"workspace", {{"configuration", answers}}}}},
               {"workspaceFolders", folders},
               {"initializationOptions", {{"select", {"shadow-global"}}}}});
    t.Notify("initialized", TJson::object());
    TJson request;
    for (const TJson& message : t.Take())
      if (message.value("method", "") == "workspace/configuration") request = message;
    if (!answers) {
      EXPECT_TRUE(request.is_null()) << request.dump();
    } else {
      ASSERT_FALSE(request.is_null());
      const TJson& items = request["params"]["items"];
      ASSERT_EQ(items.size(), 3u);
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(PathFromUri(items[i]["scopeUri"].get<std::string>()), NormalPath(PathFromUri(folders[i]["uri"].get<std::string>())));
        EXPECT_EQ(items[i]["section"], "vorlane");
      }
      t.Send(TJson{{"jsonrpc", "2.0"},
                   {"id", request["id"]},
                   {"result", {{{"profile", "game"}, {"select", {"unused-suppression"}}},
                               {{"select", {"shadow-global"}}, {"ignore", {"invalid-float"}}},
                               nullptr}}});
    }
    for (const char* folder : {"a", "b", "c"}) t.Open(dir.Uri(std::string(folder) + "/x.j"), Script);
    t.Server.CheckChanged();
    std::map<std::string, std::vector<std::string>> found;
    for (const TJson& published : t.Published())
      found[published["uri"].get<std::string>()] = Summary(published["diagnostics"]);
    const std::vector<std::string> workspace = {"shadow-global@4:2", "invalid-float@5:1"};
    EXPECT_EQ(found[dir.Uri("a/x.j")], answers ? std::vector<std::string>{"unused-suppression@6:2"} : workspace);
    EXPECT_EQ(found[dir.Uri("b/x.j")], answers ? std::vector<std::string>{"shadow-global@4:2"} : workspace);
    EXPECT_EQ(found[dir.Uri("c/x.j")], workspace);
  }
}

}  // namespace
