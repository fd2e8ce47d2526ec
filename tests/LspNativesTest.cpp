// The natives stay checked between checks: an edit of a script checks the
// script alone, and every result (diagnostics, what the checker resolved,
// the answers into the natives) is what a server that checks everything
// afresh gives, through edits of scripts, names that collide with the
// natives, scripts that fail, scripts of the other kind, changes of the
// natives in the editor and on disk, and changes of the settings.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LspTestSupport.h"
#include "check/Check.h"

namespace {

namespace fs = std::filesystem;

// The natives every script in the steps leans on. KillUnit and GetTriggerUnit are the names the
// questions in Observe look for, and the array size of 8192 is what the indexes 6 and 9000 in the
// scripts are measured against.
constexpr char CommonJ[] =
    "type agent extends handle\n"
    "type widget extends agent\n"
    "type unit extends widget\n"
    "type group extends agent\n"
    "globals\n"
    "    constant integer JASS_MAX_ARRAY_SIZE = 8192\n"
    "endglobals\n"
    "// Kills a unit.\n"
    "native KillUnit takes unit whichUnit returns nothing\n"
    "constant native GetTriggerUnit takes nothing returns unit\n"
    "native GetUnitName takes unit whichUnit returns string\n"
    "native TriggerSleepAction takes real timeout returns nothing\n"
    "native ForGroup takes group whichGroup, code callback returns nothing\n";
// KillLast calls KillUnit, so this text needs the declarations of common.j before it. The scripts
// read bj_lastUnit, bj_counts and BJDebugMsg from here.
constexpr char BlizzardJ[] =
    "globals\n"
    "    constant integer bj_MAX_PLAYERS = 12\n"
    "    unit bj_lastUnit = null\n"
    "    integer array bj_counts\n"
    "endglobals\n"
    "function BJDebugMsg takes string msg returns nothing\n"
    "    local integer i = 0\n"
    "    loop\n"
    "        exitwhen i >= bj_MAX_PLAYERS\n"
    "        set i = i + 1\n"
    "    endloop\n"
    "endfunction\n"
    "function KillLast takes nothing returns nothing\n"
    "    call KillUnit(bj_lastUnit)\n"
    "endfunction\n";
constexpr char CommonAi[] =
    "globals\n"
    "    integer ai_count = 0\n"
    "endglobals\n"
    "native AiOnly takes nothing returns integer\n"
    "function AiHelper takes integer n returns integer\n"
    "    return n + AiOnly()\n"
    "endfunction\n";

// The base that Map1 and Map2 extend, so it must be initialised before them. The unfinished `call`
// in Unused gives the completion request a place to ask at, and p and q are declared without being
// used. The index 6 fits the natives' array size of 8192 but not the size of 4 that MapCollides
// declares.
const std::string Map0 =
    "globals\n"
    "    unit hero = null\n"
    "    integer array counts\n"
    "endglobals\n"
    "function Tick takes nothing returns nothing\n"
    "    local unit u = GetTriggerUnit()\n"
    "    set bj_lastUnit = u\n"
    "    set counts[6] = bj_counts[2]\n"
    "    call BJDebugMsg(GetUnitName(u))\n"
    "    call KillUnit(u)\n"
    "endfunction\n"
    "function Unused takes integer p returns nothing\n"
    "    local integer q\n"
    "    call \n"
    "endfunction\n";
// An index beyond the natives' array size and a native that waits in a
// callback: judged only where the natives were read with those warnings on.
const std::string Map1 = Map0 +
                         "function Wait takes nothing returns nothing\n    call TriggerSleepAction(1.0)\nendfunction\n"
                         "function More takes nothing returns nothing\n"
                         "    set counts[9000] = 0\n    call ForGroup(null, function Wait)\n    call KillLast()\n"
                         "endfunction\n";
// Names the natives declare, declared again; the array size redeclared.
const std::string MapCollides =
    "globals\n"
    "    integer KillUnit = 0\n"
    "    constant integer JASS_MAX_ARRAY_SIZE = 4\n"
    "    unit bj_lastUnit\n"
    "    integer array counts\n"
    "endglobals\n"
    "type unit extends handle\n"
    "function BJDebugMsg takes string msg returns nothing\n"
    "endfunction\n"
    "function GetTriggerUnit takes nothing returns integer\n"
    "    return 1\n"
    "endfunction\n"
    "function Tick takes nothing returns nothing\n"
    "    local unit hero = null\n"
    "    set counts[6] = KillUnit\n"
    "    call KillLast()\n"
    "endfunction\n";
// The 1200 parentheses are opened and not closed. The step after this one returns to Map1, which
// shows whether the natives kept from before still serve once a script has failed.
const std::string MapTooDeep =
    "function Tick takes nothing returns nothing\n    call KillUnit(" + std::string(1200, '(') + "\nendfunction\n";
// NewHelper is declared in Blizzard1 and Blizzard2 but not in the Blizzard.j on disk, so what this
// call resolves to depends on whether the editor's text is in force.
const std::string Map2 = Map1 + "function WithNew takes nothing returns nothing\n    call NewHelper()\nendfunction\n";
const std::string Other0 =
    "function Other takes nothing returns nothing\n    call KillUnit(GetTriggerUnit())\n    call BJDebugMsg(\"\")\n"
    "endfunction\n";
// Takes names from both common.j and common.ai, so its results depend on two files of natives.
const std::string Ai0 =
    "function Go takes nothing returns integer\n"
    "    local unit u = GetTriggerUnit()\n"
    "    call KillUnit(u)\n"
    "    return AiHelper(ai_count) + AiOnly()\n"
    "endfunction\n";
// bj_MAX_PLAYERS is declared in Blizzard.j, not in common.j or common.ai, so the added function
// tells apart runs with different natives.
const std::string Ai1 = Ai0 + "function Players takes nothing returns integer\n    return bj_MAX_PLAYERS\nendfunction\n";
// The new function goes at the end, so the declarations before it keep their offsets.
const std::string Blizzard1 = std::string(BlizzardJ) + "function NewHelper takes nothing returns nothing\nendfunction\n";
// Cuts the text where KillLast begins and puts NewHelper in its place. Compared with Blizzard1,
// NewHelper moves to an earlier offset and KillLast is gone, though Map2 still calls both; a
// result kept from Blizzard1 would therefore show.
const std::string Blizzard2 =
    Blizzard1.substr(0, Blizzard1.find("function KillLast")) + "function NewHelper takes nothing returns nothing\nendfunction\n";
const std::string Common1 = std::string(CommonJ) + "native ExtraNative takes nothing returns nothing\n";
// Extends Common1, which is the text on disk when this one is open, so the editor's copy and the
// file differ by exactly EditorNative.
const std::string Common2 = Common1 + "native EditorNative takes nothing returns nothing\n";

const TJson AllRules = {{"select", "all"}};

// What the workspace is at one step: the files on disk, the documents open
// in the editor (by their path in the workspace) and the settings.
struct TStep {
  const char* What;
  // Full texts by file name. Both passes write these files but delete none, so a file left out of
  // a step would stay from the step before; Disk() names the same three each time.
  std::map<std::string, std::string> Disk;
  // Full texts, not edits. The first pass works out what to open, change or close by comparing
  // this map with the one of the step before.
  std::map<std::string, std::string> Open;
  TJson Settings;
  // Inputs the step's check takes, when the natives are not checked again
  // (the changed scripts only); -1 where the natives are.
  int Inputs;
};

// Just common.j can vary on disk; the changes to Blizzard.j are made through open documents.
std::map<std::string, std::string> Disk(const std::string& common = CommonJ) {
  return {{"common.j", common}, {"Blizzard.j", BlizzardJ}, {"common.ai", CommonAi}};
}

// The order matters, because the kept server carries its state from each step to the next and is
// told the differences alone. In "a second map script", for example, map.j goes from Map1 back to
// Map0 and other.j is new, so two inputs are expected.
std::vector<TStep> Steps() {
  return {
      {"a map script", Disk(), {{"map.j", Map0}}, AllRules, -1},
      {"the script edited", Disk(), {{"map.j", Map1}}, AllRules, 1},
      {"names of the natives declared again", Disk(), {{"map.j", MapCollides}}, AllRules, 1},
      {"the array size of the natives back", Disk(), {{"map.j", Map0}}, AllRules, 1},
      {"a script nested too deeply", Disk(), {{"map.j", MapTooDeep}}, AllRules, 1},
      {"the script after its failure", Disk(), {{"map.j", Map1}}, AllRules, 1},
      {"a second map script", Disk(), {{"map.j", Map0}, {"other.j", Other0}}, AllRules, 2},
      {"an AI script", Disk(), {{"map.j", Map0}, {"other.j", Other0}, {"a.ai", Ai0}}, AllRules, -1},
      {"a map script after the AI script", Disk(), {{"map.j", Map1}, {"other.j", Other0}, {"a.ai", Ai0}}, AllRules, -1},
      {"the AI script after the map script", Disk(), {{"map.j", Map1}, {"other.j", Other0}, {"a.ai", Ai1}}, AllRules,
       -1},
      {"other rules", Disk(), {{"map.j", Map1}, {"other.j", Other0}, {"a.ai", Ai1}}, TJson::object(), -1},
      {"the game's profile", Disk(), {{"map.j", Map1}, {"a.ai", Ai1}}, {{"profile", "game"}}, -1},
      {"Blizzard.j opened and changed", Disk(), {{"map.j", Map2}, {"Blizzard.j", Blizzard1}}, AllRules, -1},
      {"the script after the open natives", Disk(), {{"map.j", Map1}, {"Blizzard.j", Blizzard1}}, AllRules, 1},
      {"Blizzard.j changed again", Disk(), {{"map.j", Map2}, {"Blizzard.j", Blizzard2}}, AllRules, -1},
      {"Blizzard.j closed", Disk(), {{"map.j", Map2}}, AllRules, -1},
      {"common.j changed on disk", Disk(Common1), {{"map.j", Map2}, {"a.ai", Ai0}}, AllRules, -1},
      {"common.j opened and changed", Disk(Common1), {{"map.j", Map2}, {"a.ai", Ai0}, {"common.j", Common2}},
       AllRules, -1},
      {"the map script edited after it", Disk(Common1), {{"map.j", Map1}, {"a.ai", Ai0}, {"common.j", Common2}},
       AllRules, 1},
      {"other natives for map scripts", Disk(Common1), {{"map.j", Map1}, {"a.ai", Ai1}},
       {{"select", "all"}, {"mapNatives", {"common.j"}}}, -1},
      {"the natives found again", Disk(Common1), {{"map.j", Map0}, {"a.ai", Ai1}}, AllRules, -1},
      {"common.j back on disk, the default rules", Disk(), {{"map.j", Map1}, {"a.ai", Ai1}}, TJson::object(), -1},
      {"every rule again", Disk(), {{"map.j", Map1}, {"a.ai", Ai1}}, AllRules, -1},
  };
}

void WriteFile(const fs::path& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // server reads it. Binary mode keeps each line feed one byte, so offsets agree with the strings
  // here on every platform.
  std::ofstream(path, std::ios::binary) << text;
}

// The position of the first `needle` in `text`, one character into it.
std::optional<TJson> Place(const std::string& text, const std::string& needle) {
  std::size_t offset = text.find(needle);
  if (offset == std::string::npos) return std::nullopt;
  std::size_t lineStart = text.rfind('\n', offset);
  // With no line feed before the needle it stands on the first line, which starts at 0; otherwise
  // the line starts just after that line feed.
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  std::size_t line = 0;
  for (std::size_t i = 0; i < offset; ++i) line += text[i] == '\n';
  return TJson{{"line", line}, {"character", offset - lineStart + 1}};
}

// Turns the index into plain arrays so that two servers' results can be compared by value. Order
// counts too: the same declarations in another order compare as different.
TJson IndexJson(const TSymbolIndex& index) {
  TJson declarations = TJson::array(), uses = TJson::array();
  for (const TDeclaration& d : index.Declarations)
    declarations.push_back({d.File, d.Start, d.Length, d.Name, static_cast<int>(d.Role), d.Constant, d.Array, d.Builtin,
                            d.Type, d.Returns, d.Extends, d.Container, d.FirstParameter, d.ParameterCount,
                            DescribeDeclaration(index, d)});
  for (const TUse& u : index.Uses) uses.push_back({u.File, u.Start, u.Length, u.Declaration});
  return {{"declarations", declarations}, {"parameters", index.Parameters}, {"uses", uses}};
}

// Everything the server holds and answers about the open documents: the
// diagnostics last published for each, what its check resolved, its run's
// files, and answers that go into the natives.
TJson Observe(TServerTranscript& t, const TLspTempDir& dir, const TStep& step, std::map<std::string, TJson>& published) {
  // The map outlives the call, so a document whose diagnostics are not sent again in a step still
  // has its last ones. A later entry for the same document replaces an earlier one.
  for (const TJson& p : t.Published()) published[p["uri"]] = p["diagnostics"];
  TJson seen = TJson::object();
  int id = 100;
  for (const auto& [path, text] : step.Open) {
    const std::string uri = dir.Uri(path);
    // The document must already be open under exactly this URI, so Observe has to come after the
    // step's opens and its check.
    const TOpenDocument& document = t.Server.Workspace().Documents.at(uri);
    TJson& entry = seen[path];
    entry["published"] = published[uri];
    entry["symbols"] = IndexJson(document.Symbols);
    for (const TRunFile& file : document.RunFiles) entry["runFiles"].push_back(file.Uri);
    for (const TStoredDiagnostic& d : document.Diagnostics) entry["stored"].push_back({d.Start, d.End, d.Code, d.Message});
    // Each needle is searched for in the document's own text. `KillUnit(u` passes over calls such
    // as `KillUnit(bj_lastUnit)`, while `KillUnit(` takes the first call whatever its argument.
    const std::pair<const char*, const char*> asked[] = {{"textDocument/hover", "KillUnit(u"},
                                                         {"textDocument/definition", "GetTriggerUnit()"},
                                                         {"textDocument/references", "KillUnit("},
                                                         {"textDocument/completion", "call \n"},
                                                         {"textDocument/prepareRename", "KillUnit("}};
    for (const auto& [method, needle] : asked) {
      std::optional<TJson> place = Place(text, needle);
      // A script without the needle is not asked that question. Both passes search the same text,
      // so they skip the same questions and their entries keep the same keys; MapCollides, for
      // one, is compared without any answers.
      if (!place) continue;
      if (std::string(method) == "textDocument/completion") (*place)["character"] = 5;
      TJson params = {{"textDocument", {{"uri", uri}}}, {"position", *place}};
      // The protocol requires this context for references. Asking for the declaration as well
      // makes the answer reach into the natives.
      if (std::string(method) == "textDocument/references") params["context"] = {{"includeDeclaration", true}};
      t.Request(++id, method, params);
      TJson response = t.Response(id);
      response.erase("id");
      entry[method] = response;
    }
  }
  return seen;
}

// Runs the steps twice over one directory: first through a single server that keeps its state,
// then through a new server per step. The first pass also checks how much work was done; the
// second supplies the results the first must equal.
TEST(LspNatives, EditsCheckTheNativesOnlyWhenTheyChangeWithResultsOfAFullCheck) {
  TLspTempDir dir;
  const std::vector<TStep> steps = Steps();
  // One observation per step, in step order, so that the second pass can find its counterpart by
  // index.
  std::vector<TJson> kept;

  // One server through every step, told only what changed.
  {
    TServerTranscript t;
    // What the server has been told so far: the texts written to disk and the documents open. Each
    // must be updated along with the write or notification, or later steps would send the wrong
    // differences.
    std::map<std::string, std::string> disk, open;
    std::map<std::string, TJson> published;
    TJson settings = steps[0].Settings;
    for (const TStep& step : steps) {
      bool diskChanged = false;
      for (const auto& [path, text] : step.Disk) {
        if (disk[path] == text) continue;
        WriteFile(dir.Path / path, text);
        disk[path] = text;
        diskChanged = true;
      }
      // The files are written before the server starts, so the first step needs no notice of them.
      // The settings go with the initialisation and are sent again only when a step's differ.
      if (&step == &steps[0]) {
        t.Initialize(dir.Path, settings);
      } else {
        // The list of changes is empty, so the notice names no file and the server has to find out
        // for itself what differs.
        if (diskChanged) t.Notify("workspace/didChangeWatchedFiles", {{"changes", TJson::array()}});
        if (step.Settings != settings) {
          settings = step.Settings;
          t.Notify("workspace/didChangeConfiguration", {{"settings", settings}});
        }
      }
      for (auto it = open.begin(); it != open.end();) {
        if (step.Open.count(it->first)) {
          ++it;
          continue;
        }
        // Documents missing from the step are closed before others are opened or changed. Closing
        // Blizzard.j or common.j this way leaves the file on disk as the text to use.
        t.Notify("textDocument/didClose", {{"textDocument", {{"uri", dir.Uri(it->first)}}}});
        it = open.erase(it);
      }
      for (const auto& [path, text] : step.Open) {
        auto found = open.find(path);
        if (found == open.end())
          t.Open(dir.Uri(path), text);
        else if (found->second != text)
          t.Change(dir.Uri(path), text);
        open[path] = text;
      }
      // Read after the notifications and just before the check, so the differences below count the
      // work of this check alone.
      const std::uint64_t inputs = t.Server.CheckedInputCount(), run = t.Server.CheckRunCount();
      t.Server.CheckChanged();
      // A step with -1 has its results compared but not its work. For the others the number of
      // inputs must match exactly and the run count must stay where it was.
      if (step.Inputs >= 0) {
        EXPECT_EQ(t.Server.CheckedInputCount() - inputs, static_cast<std::uint64_t>(step.Inputs)) << step.What;
        EXPECT_EQ(t.Server.CheckRunCount(), run) << step.What;
      }
      kept.push_back(Observe(t, dir, step, published));
    }
  }

  // A new server for every step, which checks everything afresh.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const TStep& step = steps[i];
    // Every file is written again, since the first pass left the last step's texts on disk and
    // each step here must find its own.
    for (const auto& [path, text] : step.Disk) WriteFile(dir.Path / path, text);
    TServerTranscript t;
    t.Initialize(dir.Path, step.Settings);
    for (const auto& [path, text] : step.Open) t.Open(dir.Uri(path), text);
    t.Server.CheckChanged();
    // Starts empty for each server, so nothing published in an earlier step can stand in for what
    // this one failed to send.
    std::map<std::string, TJson> published;
    const TJson fresh = Observe(t, dir, step, published);
    // Compared document by document, so a failure names the step and the script, and the remaining
    // ones are still checked. Observe made an entry for each open path, so the lookup in the
    // constant `fresh` finds its key.
    for (const auto& [path, text] : step.Open)
      EXPECT_EQ(kept[i][path], fresh[path]) << step.What << ": " << path;
  }
}

}  // namespace
