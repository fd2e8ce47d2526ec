// The server's checkers and its worker thread: a checker per natives set,
// so that scripts of two kinds edited in turn check one input each; on the
// worker, a request about another document is answered while a long check
// runs, an edit during a check makes its result stale (never published), a
// request that waits for a check can be cancelled, and shutdown answers
// what waited first.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "LspTestSupport.h"

namespace {

constexpr char CommonJ[] =
    "type widget extends handle\n"
    "type unit extends widget\n"
    "native KillUnit takes unit whichUnit returns nothing\n"
    "constant native GetTriggerUnit takes nothing returns unit\n";
constexpr char BlizzardJ[] = "function BJDebugMsg takes string msg returns nothing\nendfunction\n";
constexpr char CommonAi[] = "native AiOnly takes nothing returns integer\n";

// A map of many functions, a few MB: its check takes a while.
std::string LongMap(const std::string& fault) {
  std::string text;
  text.reserve(4 << 20);
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    text += "function F" + n + " takes integer a returns integer\n    local integer b = a * " + n +
            "\n    if b > 10 then\n        call KillUnit(GetTriggerUnit())\n        return b - 1\n    endif\n"
            "    return b + F" + std::to_string(i / 2) + "(a)\nendfunction\n";
  }
  return text + "function Last takes nothing returns nothing\n    call " + fault + "()\nendfunction\n";
}

struct TFolder {
  TLspTempDir Dir;
  TFolder() {
    Dir.Write("common.j", CommonJ);
    Dir.Write("Blizzard.j", BlizzardJ);
    Dir.Write("common.ai", CommonAi);
  }
};

TJson HoverAt(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

// The messages of what was sent, in order: "reply N", "error N CODE" or
// "publish URI MESSAGE..." for each diagnostic.
std::vector<std::string> Kinds(const std::vector<TJson>& sent) {
  std::vector<std::string> kinds;
  for (const TJson& message : sent) {
    if (message.value("method", "") == "textDocument/publishDiagnostics") {
      std::string line = "publish " + message["params"]["uri"].get<std::string>();
      for (const TJson& d : message["params"]["diagnostics"]) line += " " + d["message"].get<std::string>();
      kinds.push_back(line);
    } else if (message.contains("error")) {
      kinds.push_back("error " + message["id"].dump() + " " + message["error"]["code"].dump());
    } else if (message.contains("result")) {
      kinds.push_back("reply " + message["id"].dump());
    }
  }
  return kinds;
}

// Map scripts and AI scripts edited in turn: after the first check of each
// kind, every edit checks its script alone, and no run is begun again.
TEST(LspCheckers, ScriptsOfTwoKindsEditedInTurnCheckOneInputEach) {
  TFolder folder;
  TServerTranscript t;
  t.Initialize(folder.Dir.Path);
  const std::string map = folder.Dir.Uri("map.j"), ai = folder.Dir.Uri("a.ai");
  t.Open(map, "function M takes nothing returns nothing\n    call BJDebugMsg(\"\")\nendfunction\n");
  t.Open(ai, "function A takes nothing returns integer\n    return AiOnly()\nendfunction\n");
  t.Server.CheckChanged();
  for (int edit = 0; edit < 6; ++edit) {
    const bool ofMap = edit % 2 == 0;
    const std::uint64_t inputs = t.Server.CheckedInputCount(), runs = t.Server.CheckRunCount();
    t.Change(ofMap ? map : ai, ofMap ? "function M takes nothing returns nothing\n    call BJDebugMsg(\"" +
                                           std::to_string(edit) + "\")\nendfunction\n"
                                     : "function A takes nothing returns integer\n    return AiOnly() + " +
                                           std::to_string(edit) + "\nendfunction\n");
    t.Server.CheckChanged();
    EXPECT_EQ(t.Server.CheckedInputCount() - inputs, 1u) << "edit " << edit;
    EXPECT_EQ(t.Server.CheckRunCount(), runs) << "edit " << edit;
  }
  // Every check was clean: each script saw its own natives.
  for (const TJson& published : t.Published()) EXPECT_TRUE(published["diagnostics"].empty()) << published.dump();
}

// Two folders of a workspace name natives of their own (the client's
// answer to workspace/configuration): each folder's set has its checker, so
// their scripts edited in turn check one input each too.
TEST(LspCheckers, ScriptsOfTwoFoldersWithNativesOfTheirOwnEditedInTurnCheckOneInputEach) {
  TLspTempDir dir;
  dir.Write("a/natives.j", "native OnlyA takes nothing returns nothing\n");
  dir.Write("b/natives.j", "native OnlyB takes nothing returns nothing\n");
  TServerTranscript t;
  TJson folders = {{{"uri", dir.Uri("a")}, {"name", "a"}}, {{"uri", dir.Uri("b")}, {"name", "b"}}};
  t.Request(0, "initialize",
            {{"processId", nullptr}, {"capabilities", {{"workspace", {{"configuration", true}}}}}, {"workspaceFolders", folders}});
  t.Notify("initialized", TJson::object());
  TJson request;
  for (const TJson& message : t.Take())
    if (message.value("method", "") == "workspace/configuration") request = message;
  ASSERT_FALSE(request.is_null());
  t.Send(TJson{{"jsonrpc", "2.0"},
               {"id", request["id"]},
               {"result", {{{"mapNatives", {"natives.j"}}}, {{"mapNatives", {"natives.j"}}}}}});
  auto script = [](const char* native, int edit) {
    return "function F takes nothing returns nothing\n    call " + std::string(native) + "()\n" +
           std::string(static_cast<std::size_t>(edit), '\n') + "endfunction\n";
  };
  t.Open(dir.Uri("a/x.j"), script("OnlyA", 0));
  t.Open(dir.Uri("b/x.j"), script("OnlyB", 0));
  t.Server.CheckChanged();
  for (int edit = 1; edit <= 4; ++edit) {
    const std::uint64_t inputs = t.Server.CheckedInputCount(), runs = t.Server.CheckRunCount();
    t.Change(dir.Uri(edit % 2 ? "a/x.j" : "b/x.j"), script(edit % 2 ? "OnlyA" : "OnlyB", edit));
    t.Server.CheckChanged();
    EXPECT_EQ(t.Server.CheckedInputCount() - inputs, 1u) << "edit " << edit;
    EXPECT_EQ(t.Server.CheckRunCount(), runs) << "edit " << edit;
  }
  // Each script saw its own folder's natives only.
  for (const TJson& published : t.Published()) EXPECT_TRUE(published["diagnostics"].empty()) << published.dump();
}

// Holds the worker once a check of one document is done, before its result
// is taken in, until released. Made before the server, so that it outlives
// the worker; attached while the worker is idle.
class THold {
 public:
  void Attach(TServer& server, std::string uri) {
    Uri_ = std::move(uri);
    server.CheckDone = [this](const std::string& uri) {
      std::unique_lock<std::mutex> lock(Lock_);
      if (uri != Uri_ || Released_) return;
      Held_ = true;
      Changed_.notify_all();
      Changed_.wait(lock, [this] { return Released_; });
    };
  }
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(Lock_);
    Changed_.wait(lock, [this] { return Held_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(Lock_);
    Released_ = true;
    Changed_.notify_all();
  }

 private:
  std::string Uri_;
  std::mutex Lock_;
  std::condition_variable Changed_;
  bool Held_ = false, Released_ = false;
};

TEST(LspWorker, ARequestIsAnsweredWhileALongCheckRunsAndAStaleCheckIsNeverPublished) {
  TFolder folder;
  THold hold;
  TServerTranscript t(true);
  t.Initialize(folder.Dir.Path);
  const std::string small = folder.Dir.Uri("small.j"), big = folder.Dir.Uri("big.j");
  t.Open(small, "function S takes nothing returns nothing\n    call KillUnit(null)\nendfunction\n");
  t.Open(big, LongMap("First"));
  t.Server.CheckChanged();
  t.Take();

  hold.Attach(t.Server, big);
  // The map changes; a request about it waits for its check, which starts
  // at once and is held once done.
  t.Change(big, LongMap("Stale"));
  t.SendNow({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/hover"}, {"params", HoverAt(big, 0, 10)}});
  hold.WaitUntilHeld();
  // Meanwhile: a request about the small document is answered, and the map
  // changes again, which makes the held check stale.
  t.SendNow({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "textDocument/hover"}, {"params", HoverAt(small, 1, 10)}});
  EXPECT_EQ(Kinds(t.Take()), (std::vector<std::string>{"reply 2"}));
  t.SendNow({{"jsonrpc", "2.0"},
             {"method", "textDocument/didChange"},
             {"params", {{"textDocument", {{"uri", big}, {"version", 3}}}, {"contentChanges", {{{"text", LongMap("Newest")}}}}}}});
  hold.Release();
  t.WaitFor([](const TJson& message) { return message.value("id", 0) == 1; });
  // Only the newest text's check is published, before the answer that
  // waited for it.
  EXPECT_EQ(Kinds(t.Take()),
            (std::vector<std::string>{"publish " + big + " Undeclared identifier 'Newest'", "reply 1"}));

  // The server goes while a check of the map runs: it waits for the check
  // and publishes nothing more.
  t.Change(big, LongMap("Unseen"));
  t.Server.ScheduleChanged();
}

TEST(LspWorker, ARequestThatWaitsCanBeCancelledAndShutdownAnswersWhatWaitedFirst) {
  TFolder folder;
  THold hold;
  TServerTranscript t(true);
  t.Initialize(folder.Dir.Path);
  const std::string uri = folder.Dir.Uri("map.j");
  t.Open(uri, "function M takes nothing returns nothing\nendfunction\n");
  t.Server.CheckChanged();
  t.Take();

  hold.Attach(t.Server, uri);
  t.Change(uri, "function M takes nothing returns nothing\n    call Gone()\nendfunction\n");
  t.SendNow({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "textDocument/documentSymbol"}, {"params", HoverAt(uri, 0, 0)}});
  t.SendNow({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "textDocument/hover"}, {"params", HoverAt(uri, 0, 10)}});
  hold.WaitUntilHeld();
  t.SendNow({{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", 1}}}});
  EXPECT_EQ(Kinds(t.Take()), (std::vector<std::string>{"error 1 -32800"}));
  hold.Release();
  // Shutdown returns once the hover that waited is answered.
  t.SendNow({{"jsonrpc", "2.0"}, {"id", 3}, {"method", "shutdown"}});
  EXPECT_EQ(Kinds(t.Take()),
            (std::vector<std::string>{"publish " + uri + " Undeclared identifier 'Gone'", "reply 2", "reply 3"}));
  t.SendNow({{"jsonrpc", "2.0"}, {"method", "exit"}});
  EXPECT_TRUE(t.Server.Exited());
  EXPECT_EQ(t.Server.ExitStatus(), 0);
}

}  // namespace
