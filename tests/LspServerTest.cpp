// The language server in process, driven by raw message transcripts: the
// protocol's lifecycle and error answers, then documents, natives,
// diagnostics and the answers about names.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "LspTestSupport.h"

namespace {

// Both lookups use at(), which throws when the key is absent, so a normal result arriving where an
// error is expected fails the test instead of yielding some default number.
int ErrorCode(const TJson& response) { return response.at("error").at("code").get<int>(); }

// One initialized server takes the bodies in turn, so each case also shows that the server still
// works after the malformed message before it.
TEST(LspServer, MalformedMessagesGetTheProtocolsErrorCodes) {
  TServerTranscript t;
  t.Initialize({});
  // The bodies are raw strings because several of them could not be built as JSON values. The
  // cases move from text that does not parse, through JSON that is no request, to known methods
  // with bad parameters, and end with methods the server lacks.
  const struct {
    std::string Body;
    int Code;
  } cases[] = {
      {"{\"jsonrpc\":\"2.0\",\"id\":1,", ecParseError},
      {"\xFF\xFE", ecParseError},
      {"[1,2]", ecInvalidRequest},
      {"17", ecInvalidRequest},
      {R"({"jsonrpc":"2.0","id":{"x":1},"method":"shutdown"})", ecInvalidRequest},
      {R"({"jsonrpc":"2.0","id":1,"method":5})", ecInvalidRequest},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":3})", ecInvalidRequest},
      {R"({"jsonrpc":"2.0","id":1})", ecInvalidRequest},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}})", ecInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":7},"position":{"line":0,"character":0}}})",
       ecInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/definition","params":{"textDocument":{"uri":"file:///x.j"},"position":{"line":-1,"character":0}}})",
       ecInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"file:///not-open.j"}}})",
       ecInvalidParams},
      {R"({"jsonrpc":"2.0","id":"s","method":"workspace/symbol","params":{}})", ecInvalidParams},
      {R"({"jsonrpc":"2.0","id":"s","method":"workspace/executeCommand","params":{}})", ecMethodNotFound},
      {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/unknownFeature","params":{}})", ecMethodNotFound},
      {R"({"jsonrpc":"2.0","id":1,"method":"$/custom"})", ecMethodNotFound},
  };
  for (const auto& c : cases) {
    t.Send(c.Body);
    // Taking the output after each body ties the count of one message to that body alone.
    std::vector<TJson> sent = t.Take();
    // A fatal check, because sent[0] is read next; a failure here ends the whole test, and the
    // later cases do not run.
    ASSERT_EQ(sent.size(), 1u) << c.Body;
    EXPECT_EQ(ErrorCode(sent[0]), c.Code) << c.Body;
  }
}

TEST(LspServer, NotificationsThatCannotBeHandledAreNotAnswered) {
  TServerTranscript t;
  t.Initialize({});
  // No request with id 3 was ever sent, so there is nothing to cancel. The unknown method two
  // lines below has no id, which is why it gets silence where the same kind of request gets
  // ecMethodNotFound.
  t.Notify("$/cancelRequest", {{"id", 3}});
  t.Notify("$/setTrace", {{"value", "off"}});
  t.Notify("custom/unknown", {{"x", 1}});
  EXPECT_TRUE(t.Take().empty());
  // A malformed notification cannot be answered: it is logged, and the
  // server goes on.
  t.Notify("textDocument/didOpen", {{"textDocument", {{"uri", 1}}}});
  std::vector<TJson> sent = t.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "window/logMessage");
  // A request that still gets its answer is the proof that the malformed notification did not stop
  // the server.
  t.Request(2, "shutdown", nullptr);
  EXPECT_TRUE(t.Response(2)["result"].is_null());
}

// Each block builds its own server, since an exited one cannot be started over. The first runs the
// full sequence and ends with status 0; the second leaves out shutdown and ends with status 1.
TEST(LspServer, LifecycleAndExitStatus) {
  {
    TServerTranscript t;
    // Before initialize a request must still be answered, with an error, while a notification has
    // no answer to carry one and simply disappears.
    t.Request(1, "textDocument/hover", TJson::object());
    EXPECT_EQ(ErrorCode(t.Response(1)), ecServerNotInitialized);
    t.Open("file:///a.j", "x");  // dropped before initialize
    EXPECT_TRUE(t.Take().empty());
    t.Request(2, "initialize", {{"capabilities", TJson::object()}});
    TJson result = t.Response(2)["result"];
    EXPECT_EQ(result["serverInfo"]["name"], "vorlane");
    EXPECT_EQ(result["capabilities"]["positionEncoding"], "utf-16");
    // In the protocol, 2 is incremental sync: the client may send edited ranges instead of the
    // whole text.
    EXPECT_EQ(result["capabilities"]["textDocumentSync"]["change"], 2);
    // A repeated initialize is refused but leaves the session intact: the shutdown and exit below
    // still lead to status 0.
    t.Request(3, "initialize", {{"capabilities", TJson::object()}});
    EXPECT_EQ(ErrorCode(t.Response(3)), ecInvalidRequest);
    t.Request(4, "shutdown", nullptr);
    // After shutdown the same hover request gets ecInvalidRequest, not the ecServerNotInitialized
    // it got at the start, so the server must tell the two states apart.
    t.Request(5, "textDocument/hover", TJson::object());
    EXPECT_EQ(ErrorCode(t.Response(5)), ecInvalidRequest);
    t.Notify("exit", nullptr);
    EXPECT_TRUE(t.Server.Exited());
    EXPECT_EQ(t.Server.ExitStatus(), 0);
  }
  {
    TServerTranscript t;
    t.Initialize({});
    t.Notify("exit", nullptr);
    EXPECT_TRUE(t.Server.Exited());
    EXPECT_EQ(t.Server.ExitStatus(), 1);
  }
}

TEST(LspServer, NegotiatesUtf8OnlyWhenOffered) {
  // The third case lists utf-32 first and still expects utf-8, so the client's order does not
  // decide. The last case makes the offer in a top-level offsetEncoding list instead of under
  // "general".
  const struct {
    TJson Capabilities;
    const char* Encoding;
  } cases[] = {
      {TJson::object(), "utf-16"},
      {{{"general", {{"positionEncodings", {"utf-16"}}}}}, "utf-16"},
      {{{"general", {{"positionEncodings", {"utf-32", "utf-8", "utf-16"}}}}}, "utf-8"},
      {{{"offsetEncoding", {"utf-8", "utf-16"}}}, "utf-8"},
  };
  for (const auto& c : cases) {
    // Each case needs a new server, because the encoding is settled by initialize and a second
    // initialize is an error.
    TServerTranscript t;
    t.Request(1, "initialize", {{"capabilities", c.Capabilities}});
    TJson result = t.Response(1)["result"];
    EXPECT_EQ(result["capabilities"]["positionEncoding"], c.Encoding) << c.Capabilities.dump();
  }
}

// Natives used by the workspace tests.
constexpr char CommonJ[] =
    "type widget extends handle\n"
    "type unit extends widget\n"
    "native GetUnitName takes unit whichUnit returns string\n"
    "constant native GetTriggerUnit takes nothing returns unit\n";
constexpr char BlizzardJ[] =
    "globals\n"
    "    constant integer bj_MAX_PLAYERS = 12\n"
    "endglobals\n"
    "function BJDebugMsg takes string msg returns nothing\n"
    "endfunction\n";
// The name AiOnly occurs in no other natives text, so whether it resolves shows whether a script
// was checked after this file.
constexpr char CommonAi[] = "native AiOnly takes nothing returns integer\n";

// Finding the natives must not depend on letter case, and which of them a script gets depends on
// its extension: the .j script sees common.j and Blizzard.j, the .ai script sees common.j and
// common.ai.
TEST(LspServer, ScriptsAreCheckedAfterTheNativesFoundInTheWorkspace) {
  TLspTempDir dir;
  // This copy lies two folders down, the one in Scripts only one. Its decoy type must stay
  // undeclared in map.j, which shows that the Scripts copy was used.
  dir.Write("deep/er/common.j", "type decoy extends handle\n");
  dir.Write("Scripts/COMMON.J", CommonJ);
  dir.Write("Scripts/blizzard.J", BlizzardJ);
  dir.Write("ai/Common.ai", CommonAi);
  TServerTranscript t;
  t.Initialize(dir.Path);
  t.Open(dir.Uri("map.j"),
         "function F takes nothing returns nothing\n"
         "    call BJDebugMsg(GetUnitName(GetTriggerUnit()))\n"
         "    call AiOnly()\n"
         "    local decoy d\n"
         "endfunction\n");
  // AiOnly resolves here and bj_MAX_PLAYERS does not, the reverse of what a .j script gets.
  t.Open(dir.Uri("a.ai"), "function G takes nothing returns integer\n    return AiOnly() + bj_MAX_PLAYERS\nendfunction\n");
  t.Server.CheckChanged();
  std::vector<TJson> published = t.Published();
  ASSERT_EQ(published.size(), 2u);
  // Grouping by document keeps the test independent of the order in which the two are published;
  // within one document the order of the messages does count.
  std::map<std::string, std::vector<std::string>> messages;
  for (const TJson& p : published)
    for (const TJson& d : p["diagnostics"]) messages[p["uri"]].push_back(d["message"]);
  EXPECT_EQ(messages[dir.Uri("map.j")],
            (std::vector<std::string>{"Undeclared identifier 'AiOnly'",
                                      "Local variable declarations must be at the start of a function",
                                      "Undeclared identifier 'decoy'"}));
  EXPECT_EQ(messages[dir.Uri("a.ai")], (std::vector<std::string>{"Undeclared identifier 'bj_MAX_PLAYERS'"}));
  // Natives were found, so the message about having none must not appear.
  EXPECT_TRUE(t.Shown().empty());
}

TEST(LspServer, DiagnosticsCarryRangeSeverityCodeAndSourceInBothEncodings) {
  // CRLF lines and non-ASCII text before the fault, in a comment and a
  // string.
  const std::string text =
      "// caf\xC3\xA9 \xF0\x9D\x84\x9E\r\n"
      "function F takes nothing returns nothing\r\n"
      "    local string s = \"\xC3\xA9\xF0\x9D\x84\x9E\" + Missing\r\n"
      "endfunction\r\n";
  // The accented letter takes 2 bytes in UTF-8 and 1 unit in UTF-16; the musical symbol takes 4
  // bytes and, as a surrogate pair, 2 units. The same fault therefore has a different column in
  // each round.
  for (bool utf8 : {false, true}) {
    TServerTranscript t;
    t.Initialize({}, nullptr, utf8 ? TJson{{"general", {{"positionEncodings", {"utf-8"}}}}} : TJson::object());
    t.Open("file:///w/x.j", text);
    t.Server.CheckChanged();
    std::vector<TJson> published = t.Published();
    ASSERT_EQ(published.size(), 1u);
    const TJson& diagnostics = published[0]["diagnostics"];
    ASSERT_EQ(diagnostics.size(), 1u);
    const TJson& d = diagnostics[0];
    EXPECT_EQ(d["message"], "Undeclared identifier 'Missing'");
    EXPECT_EQ(d["code"], "undeclared-identifier");
    EXPECT_EQ(d["severity"], 1);
    EXPECT_EQ(d["source"], "vorlane");
    // "    local string s = \"" is 22 bytes; the string holds 6 bytes (3
    // UTF-16 units); then "\" + " is 4 bytes.
    std::uint32_t start = utf8 ? 22 + 6 + 4 : 22 + 3 + 4;
    EXPECT_EQ(d["range"], (TJson{{"start", {{"line", 2}, {"character", start}}},
                                 {"end", {{"line", 2}, {"character", start + 7}}}}));
    // No natives anywhere: said once, however often the document changes.
    EXPECT_EQ(t.Shown().size(), 1u);
    t.Change("file:///w/x.j", text + "\n");
    t.Server.CheckChanged();
    EXPECT_TRUE(t.Shown().empty());
  }
}

TEST(LspServer, AFaultAtALineBreakSitsAtTheEndOfThatLine) {
  TServerTranscript t;
  t.Initialize({});
  t.Open("file:///w/x.j", "globals\r\n    integer\r\nendglobals\r\n");
  t.Server.CheckChanged();
  // A copy, so that d does not depend on how long the list from Published() lives.
  const TJson d = t.Published().at(0)["diagnostics"].at(0);
  // "    integer" is 4 + 7 = 11 characters, so column 11 is just before the carriage return. Start
  // and end are equal: the missing name leaves an empty range that must not spill onto the next
  // line.
  EXPECT_EQ(d["range"]["start"], (TJson{{"line", 1}, {"character", 11}}));
  EXPECT_EQ(d["range"]["end"], (TJson{{"line", 1}, {"character", 11}}));
}

TEST(LspServer, BurstsOfChangesAreCheckedOnceAndClosingClears) {
  TServerTranscript t;
  t.Initialize({});
  const std::string uri = "file:///w/x.j";
  t.Open(uri, "x");
  // The texts run from empty to 19 letters. Only the text sent after the loop is a valid script,
  // so an empty diagnostics list below can come only from checking the last one.
  for (int i = 0; i < 20; ++i) t.Change(uri, std::string(i, 'y'));
  t.Change(uri, "function F takes nothing returns nothing\nendfunction\n");
  // Changes only mark the document; nothing is published until CheckChanged runs.
  EXPECT_TRUE(t.Published().empty());
  t.Server.CheckChanged();
  std::vector<TJson> published = t.Published();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_TRUE(published[0]["diagnostics"].empty());
  t.Notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  // Closing publishes an empty list at once, without a check. An editor keeps showing the last
  // list it received, so the old diagnostics would otherwise stay on screen.
  published = t.Published();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_TRUE(published[0]["diagnostics"].empty());
  // The closed document must also have left the set of changed ones, or this check would publish
  // it again.
  t.Server.CheckChanged();
  EXPECT_TRUE(t.Published().empty());
}

TEST(LspServer, NativesFromSettingsAndTheirProblems) {
  TLspTempDir dir;
  dir.Write("n/common.j", CommonJ);
  dir.Write("n/faulty.j", "native Broken takes nothing returns\nnative Fine takes nothing returns integer\n");
  dir.Write("other/common.j", "type decoy extends handle\n");
  TServerTranscript t;
  // The paths are relative to the workspace folder. The three files stand for a usable one, one
  // with a fault on its first line, and one that does not exist.
  t.Initialize(dir.Path, {{"mapNatives", {"n/common.j", "n/faulty.j", "n/missing.j"}}});
  const std::string uri = dir.Uri("x.j");
  // unit comes from n/common.j and Fine from n/faulty.j, so both files must have been read, and
  // the fault above Fine must not lose its declaration. decoy is only in other/common.j, which the
  // settings do not list.
  t.Open(uri, "globals\n    unit u\n    integer i = Fine()\n    decoy d\nendglobals\n");
  t.Server.CheckChanged();
  std::vector<TJson> published = t.Published();
  ASSERT_EQ(published.size(), 1u);
  ASSERT_EQ(published[0]["diagnostics"].size(), 1u);
  EXPECT_EQ(published[0]["diagnostics"][0]["message"], "Undeclared identifier 'decoy'");
  std::vector<TJson> shown = t.Shown();
  // Only the missing file is worth a message; the fault inside n/faulty.j is not reported this
  // way.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0]["message"].get<std::string>().find("missing.j"), std::string::npos);

  // New settings: the other natives, given in a "vorlane" section.
  t.Notify("workspace/didChangeConfiguration", {{"settings", {{"vorlane", {{"mapNatives", {"other/common.j"}}}}}}});
  t.Server.CheckChanged();
  published = t.Published();
  ASSERT_EQ(published.size(), 1u);
  std::vector<std::string> messages;
  for (const TJson& d : published[0]["diagnostics"]) messages.push_back(d["message"]);
  // The new list replaces the old one instead of adding to it: decoy is now known, while unit and
  // Fine are gone.
  EXPECT_EQ(messages, (std::vector<std::string>{"Undeclared identifier 'unit'", "Undeclared identifier 'Fine'"}));
}

// The workspace's vorlane.toml names the natives, as for `vorlane` on the
// command line; the client's settings override it; a project file that
// cannot be used is shown once and left out.
TEST(LspServer, NativesFromTheProjectFileUnlessTheSettingsNameThem) {
  // Each possible source of natives declares a type of its own: project for the project file,
  // found for the search, decoy for the settings. The one type that is not reported tells which
  // source was used.
  TLspTempDir dir;
  dir.Write("vorlane.toml", "[natives]\nmap = [\"lib/natives.j\"]\n");
  dir.Write("lib/natives.j", "type project extends handle\n");
  dir.Write("common.j", "type found extends handle\n");  // what the search would find
  dir.Write("other/common.j", "type decoy extends handle\n");
  const std::string text = "globals\n    project p\n    found f\n    decoy d\nendglobals\n";
  // Runs the check and gathers the messages of all published documents. The transcript is a
  // parameter because two servers are tested.
  auto undeclared = [&](TServerTranscript& t) {
    t.Server.CheckChanged();
    std::vector<std::string> names;
    for (const TJson& published : t.Published())
      for (const TJson& d : published["diagnostics"]) names.push_back(d["message"]);
    return names;
  };
  TServerTranscript t;
  t.Initialize(dir.Path);
  t.Open(dir.Uri("maps/x.j"), text);
  EXPECT_EQ(undeclared(t), (std::vector<std::string>{"Undeclared identifier 'found'", "Undeclared identifier 'decoy'"}));
  t.Notify("workspace/didChangeConfiguration", {{"settings", {{"mapNatives", {"other/common.j"}}}}});
  EXPECT_EQ(undeclared(t),
            (std::vector<std::string>{"Undeclared identifier 'project'", "Undeclared identifier 'found'"}));

  // The misspelled key makes the project file unusable, and the second server falls back to the
  // search: found resolves, project does not.
  dir.Write("vorlane.toml", "[natives]\nmapp = []\n");
  TServerTranscript bad;
  bad.Initialize(dir.Path);
  bad.Open(dir.Uri("maps/x.j"), text);
  EXPECT_EQ(undeclared(bad),
            (std::vector<std::string>{"Undeclared identifier 'project'", "Undeclared identifier 'decoy'"}));
  std::vector<TJson> shown = bad.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0]["message"].get<std::string>().find("vorlane.toml:2: unknown key 'natives.mapp'"),
            std::string::npos);
}

// The project file's rules apply in the editor as `vorlane` applies them in
// the project's folder (its profile and lists, then the [per-file] entries
// that match a script, then the client's settings over them); a rule name
// it does not know makes the whole file unused, as `vorlane` refuses it; a
// client that watches files is asked to tell of the project file's changes,
// and the next check reads it again.
TEST(LspServer, TheProjectFilesRulesApplyUnderTheSettings) {
  TLspTempDir dir;
  const std::string project =
      "profile = \"game\"\nselect = [\"shadow-global\"]\n[natives]\nmap = [\"natives.j\"]\n"
      "[per-file]\n\"legacy/**\" = { ignore = [\"shadow-global\"] }\n";
  dir.Write("vorlane.toml", project);
  // This global g is what the script's local g hides, so shadow-global can appear only while these
  // natives are loaded.
  dir.Write("natives.j", "globals\n    integer g = 0\nendglobals\n");
  const std::string text =
      "function F takes nothing returns nothing\n    local real r = 1.\n    local integer g = 0\nendfunction\n";
  // Each document's diagnostics as "line:code:severity", by document.
  auto diagnostics = [&](TServerTranscript& t) {
    t.Server.CheckChanged();
    std::map<std::string, std::vector<std::string>> found;
    for (const TJson& published : t.Published()) {
      // The entry is made even for an empty list, so an expected {b, {}} means that b was
      // published without diagnostics, not that it was left out. If a document is published twice,
      // the later list stands.
      std::vector<std::string>& list = found[published["uri"].get<std::string>()];
      list.clear();
      for (const TJson& d : published["diagnostics"])
        list.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" + d["code"].get<std::string>() +
                       ":" + std::to_string(d["severity"].get<int>()));
    }
    return found;
  };
  using TFound = std::map<std::string, std::vector<std::string>>;
  const std::string a = dir.Uri("maps/a.j"), b = dir.Uri("legacy/b.j");
  const TJson watching = {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}};

  TServerTranscript t;
  t.Initialize(dir.Path, nullptr, watching);
  // Registration is a request from the server, so it carries an id, and the client's answer below
  // must repeat that id.
  std::vector<TJson> sent = t.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "client/registerCapability");
  EXPECT_EQ(sent[0]["params"]["registrations"][0]["method"], "workspace/didChangeWatchedFiles");
  EXPECT_EQ(sent[0]["params"]["registrations"][0]["registerOptions"]["watchers"][0]["globPattern"], "**/vorlane.toml");
  t.Send(TJson{{"jsonrpc", "2.0"}, {"id", sent[0]["id"]}, {"result", nullptr}});
  t.Open(a, text);
  t.Open(b, text);
  // The game profile takes `1.`; legacy/ ignores the warning the project selects.
  EXPECT_EQ(diagnostics(t), (TFound{{a, {"2:shadow-global:2"}}, {b, {}}}));

  // The client's profile goes over the project's, its per-file entries stay.
  t.Notify("workspace/didChangeConfiguration", {{"settings", {{"vorlane", {{"profile", "strict"}}}}}});
  // The strict profile adds the error for `1.` to both scripts. shadow-global remains a warning in
  // a.j alone, because the per-file entry for legacy/ still applies.
  EXPECT_EQ(diagnostics(t),
            (TFound{{a, {"1:invalid-float:1", "2:shadow-global:2"}}, {b, {"1:invalid-float:1"}}}));
  // These settings name no profile, and the expected lists have no invalid-float: each
  // configuration notice replaces the earlier settings, so the project's game profile is back in
  // force.
  TJson ignoring = {{"ignore", {"shadow-global"}}, {"warningsAsErrors", false}};
  t.Notify("workspace/didChangeConfiguration", {{"settings", {{"vorlane", ignoring}}}});
  EXPECT_EQ(diagnostics(t), (TFound{{a, {}}, {b, {}}}));
  EXPECT_TRUE(t.Shown().empty());

  // The project file changes on disk: the client tells, the server reads it again.
  dir.Write("vorlane.toml", "select = [\"shadow-global\", \"no-such-rule\"]\n[natives]\nmap = [\"natives.j\"]\n");
  // The client's settings are emptied first; a leftover ignore of shadow-global would hide whether
  // the project file was really dropped.
  t.Notify("workspace/didChangeConfiguration", {{"settings", {{"vorlane", TJson::object()}}}});
  TJson change = {{"uri", dir.Uri("vorlane.toml")}, {"type", 2}};
  t.Notify("workspace/didChangeWatchedFiles", {{"changes", TJson::array({change})}});
  // Not used at all: no natives (so no global to hide), the strict profile.
  EXPECT_EQ(diagnostics(t), (TFound{{a, {"1:invalid-float:1"}}, {b, {"1:invalid-float:1"}}}));
  std::vector<TJson> shown = t.Shown();
  // The number of messages is left open; only the first is examined, and it must give the line and
  // the unknown rule.
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown[0]["message"].get<std::string>().find("vorlane.toml:1: "), std::string::npos);
  EXPECT_NE(shown[0]["message"].get<std::string>().find("no-such-rule"), std::string::npos);

  // A client that watches no files is not asked to.
  TServerTranscript plain;
  plain.Initialize(dir.Path);
  EXPECT_TRUE(plain.Take().empty());
}

TEST(LspServer, OpenNativesUseTheEditorsTextAndAreCheckedAfterTheOnesBefore) {
  TLspTempDir dir;
  dir.Write("common.j", CommonJ);
  dir.Write("Blizzard.j", BlizzardJ);
  TServerTranscript t;
  t.Initialize(dir.Path);
  // The editor's common.j declares more than the one on disk.
  t.Open(dir.Uri("common.j"), std::string(CommonJ) + "native Extra takes nothing returns nothing\n");
  // The call to Extra resolves only against the editor's common.j. Blizzard.j must be checked
  // after common.j but not after its own copy on disk.
  t.Open(dir.Uri("Blizzard.j"), std::string(BlizzardJ) + "function G takes nothing returns nothing\n"
                                                         "    call Extra()\n    call BJDebugMsg(\"\")\nendfunction\n");
  t.Open(dir.Uri("map.j"), "function H takes nothing returns nothing\n    call Extra()\nendfunction\n");
  t.Server.CheckChanged();
  std::vector<TJson> published = t.Published();
  // The open natives files are published like scripts, which makes three documents.
  ASSERT_EQ(published.size(), 3u);
  for (const TJson& p : published) EXPECT_TRUE(p["diagnostics"].empty()) << p.dump();
  EXPECT_TRUE(t.Shown().empty());
  // Changing the natives in the editor checks the scripts after them again.
  t.Change(dir.Uri("common.j"), CommonJ);
  t.Server.CheckChanged();
  published = t.Published();
  // Only common.j was edited, yet all three are published again, since the other two are checked
  // after it.
  ASSERT_EQ(published.size(), 3u);
  std::size_t faults = 0;
  for (const TJson& p : published) faults += p["diagnostics"].size();
  EXPECT_EQ(faults, 2u);  // Extra in Blizzard.j and in map.j
}

// Position of the first occurrence of `needle` after `skip` earlier ones,
// in UTF-16 units (the test texts are ASCII).
TJson At(const std::string& text, const std::string& needle, int skip = 0) {
  // The needle must occur more than `skip` times in the text. Each further search starts one
  // character after the last hit, so overlapping occurrences count too.
  std::size_t offset = text.find(needle);
  while (skip-- > 0) offset = text.find(needle, offset + 1);
  std::size_t lineStart = text.rfind('\n', offset);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  std::size_t line = 0;
  for (std::size_t i = 0; i < offset; ++i) line += text[i] == '\n';
  return {{"line", line}, {"character", offset - lineStart + 1}};
}

TEST(LspServer, DefinitionHoverAndOutline) {
  TLspTempDir dir;
  dir.Write("common.j", CommonJ);
  dir.Write("Blizzard.j", BlizzardJ);
  const std::string text =
      "type hero extends unit\n"
      "globals\n"
      "    constant real SPEED = 1.5\n"
      "    hero array heroes\n"
      "endglobals\n"
      "function Pick takes integer index, real bonus returns hero\n"
      "    local hero h = heroes[index]\n"
      "    local string name = GetUnitName(h)\n"
      "    call BJDebugMsg(name)\n"
      "    return h\n"
      "endfunction\n"
      "function Later takes nothing returns nothing\n"
      "    local integer count\n"
      "    call Pick(count, SPEED)\n"
      "endfunction\n";
  TServerTranscript t;
  // Without the hierarchical capability the client has not said that it accepts nested symbols,
  // and the outline check below reads children.
  t.Initialize(dir.Path, nullptr, {{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}});
  const std::string uri = dir.Uri("map.j");
  t.Open(uri, text);
  const TJson document = {{"uri", uri}};
  auto definition = [&](const TJson& position) {
    t.Request(1, "textDocument/definition", {{"textDocument", document}, {"position", position}});
    return t.Response(1)["result"];
  };
  // A null result becomes an empty string, so "nothing to show" can be compared like any hover
  // text.
  auto hover = [&](const TJson& position) {
    t.Request(2, "textDocument/hover", {{"textDocument", document}, {"position", position}});
    TJson result = t.Response(2)["result"];
    return result.is_null() ? std::string() : result["contents"]["value"].get<std::string>();
  };
  // The character after a name picks a use over its declaration: "SPEED)" skips "SPEED = 1.5", and
  // "count," skips the line that declares count. Line is where the declaration stands, counted
  // from 0 in the file that Uri names.
  const struct {
    std::string Needle;
    int Skip;
    std::string Uri;
    TJson Line;
    std::string Hover;
  } cases[] = {
      {"heroes[", 0, uri, 3, "hero array heroes"},
      {"index]", 0, uri, 5, "integer index"},
      {"h)", 0, uri, 6, "local hero h"},
      {"GetUnitName", 0, dir.Uri("common.j"), 2, "native GetUnitName takes unit whichUnit returns string"},
      {"BJDebugMsg", 0, dir.Uri("Blizzard.j"), 3, "function BJDebugMsg takes string msg returns nothing"},
      {"SPEED)", 0, uri, 2, "constant real SPEED"},
      {"Pick(", 0, uri, 5, "function Pick takes integer index, real bonus returns hero"},
      {"count,", 0, uri, 12, "local integer count"},
      {"hero h", 0, uri, 0, "type hero extends unit extends widget extends handle"},
      {"unit\n", 0, dir.Uri("common.j"), 1, "type unit extends widget extends handle"},
  };
  for (const auto& c : cases) {
    TJson position = At(text, c.Needle, c.Skip);
    TJson found = definition(position);
    ASSERT_FALSE(found.is_null()) << c.Needle;
    EXPECT_EQ(found["uri"], c.Uri) << c.Needle;
    EXPECT_EQ(found["range"]["start"]["line"], c.Line) << c.Needle;
    // The hover text is the declaration without its value, so SPEED appears without 1.5; for a
    // type it is the whole chain up to handle.
    EXPECT_EQ(hover(position), "```jass\n" + c.Hover + "\n```") << c.Needle;
  }
  // A built-in type has a description but no place; blank space has neither.
  EXPECT_TRUE(definition(At(text, "integer index")).is_null());
  EXPECT_EQ(hover(At(text, "integer index")), "```jass\ntype integer\n```");
  // "globals" is 7 characters long, so this is the position right behind the keyword. A position
  // right behind a name does still count as the name, as the "h)" case shows.
  EXPECT_EQ(hover({{"line", 1}, {"character", 7}}), "");

  t.Request(3, "textDocument/documentSymbol", {{"textDocument", document}});
  TJson outline = t.Response(3)["result"];
  std::vector<std::string> names;
  for (const TJson& symbol : outline) {
    std::string entry = symbol["name"];
    // A symbol without children may leave the key out, so an empty array stands in for it.
    for (const TJson& child : symbol.value("children", TJson::array())) {
      entry += ' ';
      entry += child["name"].get<std::string>();
    }
    names.push_back(entry);
  }
  // The globals block is no symbol of its own: its variables stand at the top level in text order.
  // A function's parameters come first among its children, then its locals.
  EXPECT_EQ(names, (std::vector<std::string>{"hero", "SPEED", "heroes", "Pick index bonus h name", "Later count"}));
  // The range covers the whole function, from its first line, 5, to its endfunction, 10, and not
  // just the name.
  EXPECT_EQ(outline[3]["range"]["start"]["line"], 5);
  EXPECT_EQ(outline[3]["range"]["end"]["line"], 10);
}

}  // namespace
