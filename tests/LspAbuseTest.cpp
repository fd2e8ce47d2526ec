// The language server under abuse: nesting and values beyond what the JSON
// library should be handed, huge strings, numbers that overflow, invalid
// UTF-8 and lone surrogates, positions far outside the document, requests
// after shutdown, ten thousand documents, floods of changes, and more open
// text than the server keeps. Every message gets a protocol error or an
// empty answer; the server never crashes and goes on serving.
#include <gtest/gtest.h>

#include <string>

#include "LspTestSupport.h"
#include "lsp/JsonLimits.h"

namespace {

int ErrorCode(const TJson& response) { return response.at("error").at("code").get<int>(); }

std::string Repeat(const std::string& piece, std::size_t n) {
  std::string text;
  text.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) text += piece;
  return text;
}

std::string Framed(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

// The server still answers: a request after the abuse gets its answer.
void ExpectStillServing(TServerTranscript& t) {
  t.Request(99, "textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///w/alive.j"}}}});
  EXPECT_EQ(ErrorCode(t.Response(99)), ecInvalidParams);
}

TEST(LspAbuse, NestingAndValuesBeyondTheLimitsAreRefusedBeforeParsing) {
  TServerTranscript t;
  t.Initialize({});
  const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"x":)";
  const struct {
    std::string Body;
    int Code;
  } cases[] = {
      {Repeat("[", 100000), ecParseError},
      {Repeat("[", 100000) + Repeat("]", 100000), ecParseError},
      {Repeat("{\"a\":", 100000) + "1" + Repeat("}", 100000), ecParseError},
      {request + Repeat("[", MaxJsonDepth) + Repeat("]", MaxJsonDepth) + "}}", ecParseError},
      {"[" + Repeat("0,", MaxJsonValues) + "0]", ecParseError},
      {"[" + Repeat("{},", MaxJsonValues / 2) + "{}]", ecParseError},
      // Within the limits: parsed, and answered for what it is.
      {request + Repeat("[", MaxJsonDepth - 2) + Repeat("]", MaxJsonDepth - 2) + "}}", ecInvalidParams},
      {Repeat("[", MaxJsonDepth) + Repeat("]", MaxJsonDepth), ecInvalidRequest},
      // Brackets in strings are not nesting.
      {request + "\"" + Repeat("[", 100000) + "\\\"\"}}", ecInvalidParams},
  };
  for (const auto& c : cases) {
    t.Send(c.Body);
    std::vector<TJson> sent = t.Take();
    ASSERT_EQ(sent.size(), 1u) << c.Body.substr(0, 80);
    EXPECT_EQ(ErrorCode(sent[0]), c.Code) << c.Body.substr(0, 80);
  }
  ExpectStillServing(t);
}

// Through the reader too, cut into pieces as a pipe would deliver them.
TEST(LspAbuse, DeepNestingThroughTheReader) {
  TServerTranscript t;
  t.Initialize({});
  TMessageReader reader;
  const std::string framed = Framed(Repeat("[", 100000)) + Framed(R"({"jsonrpc":"2.0","id":5,"method":"shutdown"})");
  for (std::size_t at = 0; at < framed.size(); at += 4096) {
    reader.Feed(std::string_view(framed).substr(at, 4096));
    t.Server.HandleReady(reader);
    t.Server.WaitIdle();
  }
  std::vector<TJson> sent = t.Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(ErrorCode(sent[0]), ecParseError);
  EXPECT_TRUE(sent[1]["result"].is_null());
}

// Long strings are parsed and answered; the JSON library is slow on them
// in an unoptimised build, so the strings it parses here are 4 MiB, and the
// one of 200 MiB is refused by the limits before the library sees it.
TEST(LspAbuse, LongStrings) {
  TServerTranscript t;
  t.Initialize({});
  const std::string big(4u << 20, 'x');
  // A request nobody knows, a notification about a document never opened,
  // and a text in a string that is never closed.
  t.Send(R"({"jsonrpc":"2.0","id":1,"method":")" + big + "\"}");
  EXPECT_EQ(ErrorCode(t.Response(1)), ecMethodNotFound);
  t.Send(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///w/none.j"},"contentChanges":[{"text":")" +
         big + "\"}]}}");
  std::vector<TJson> sent = t.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "window/logMessage");
  t.Send(R"({"jsonrpc":"2.0","id":2,"method":"x","params":{"s":")" + big);
  sent = t.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ErrorCode(sent[0]), ecParseError);
  const std::string huge(200u << 20, '[');
  t.Send(R"({"jsonrpc":"2.0","id":3,"method":"x","params":{"s":")" + huge + "\",\"t\":" + Repeat("[", MaxJsonDepth) + "}}");
  sent = t.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ErrorCode(sent[0]), ecParseError);
  ExpectStillServing(t);
}

TEST(LspAbuse, NumbersThatOverflowInvalidUtf8AndLoneSurrogates) {
  TServerTranscript t;
  t.Initialize({});
  t.Open("file:///w/a.j", "globals\ninteger a = 1\nendglobals\n");
  t.Server.CheckChanged();
  t.Take();
  auto hover = [](const std::string& line, const std::string& character) {
    return R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///w/a.j"},"position":{"line":)" +
           line + R"(,"character":)" + character + "}}}";
  };
  const struct {
    std::string Body;
    int Code;  // 0: an answer, not an error
  } cases[] = {
      {hover("1e400", "0"), ecParseError},
      {hover("-1e400", "0"), ecParseError},
      {hover("18446744073709551616", "0"), ecInvalidParams},
      {hover("99999999999999999999999999999999", "0"), ecInvalidParams},
      {hover("-9223372036854775809", "0"), ecInvalidParams},
      {hover("-1", "0"), ecInvalidParams},
      {hover("0", "-2147483649"), ecInvalidParams},
      {hover("0.5", "0"), ecInvalidParams},
      {hover("4294967296", "4294967296"), 0},
      {hover("18446744073709551615", "18446744073709551615"), 0},
      {hover("4294967295", "0"), 0},
      {hover("1", "4294967295"), 0},
      {R"({"jsonrpc":"2.0","id":1e400,"method":"shutdown"})", ecParseError},
      {R"({"jsonrpc":"2.0","id":18446744073709551616,"method":"shutdown"})", ecInvalidRequest},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"x\xff\"}", ecParseError},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"x\xc0\xaf\"}", ecParseError},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"x\xed\xa0\x80\"}", ecParseError},
      {R"({"jsonrpc":"2.0","id":1,"method":"\ud800"})", ecParseError},
      {R"({"jsonrpc":"2.0","id":1,"method":"\udc00x"})", ecParseError},
      {R"({"jsonrpc":"2.0","id":1,"method":"\ud800\u0041"})", ecParseError},
      {R"({"jsonrpc":"2.0","id":1,"method":"\ud800\ud800"})", ecParseError},
      {R"({"jsonrpc":"2.0","id":1,"method":"\u00"})", ecParseError},
      {R"({"jsonrpc":"2.0","id":1,"method":"\ud83d\ude00"})", ecMethodNotFound},
  };
  for (const auto& c : cases) {
    t.Send(c.Body);
    std::vector<TJson> sent = t.Take();
    ASSERT_EQ(sent.size(), 1u) << c.Body;
    if (c.Code == 0)
      EXPECT_TRUE(sent[0].contains("result")) << c.Body << "\n" << sent[0].dump();
    else
      EXPECT_EQ(ErrorCode(sent[0]), c.Code) << c.Body;
  }
  // A didOpen whose text is not valid UTF-8 is not valid JSON: no document.
  t.Send(std::string("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":{\"uri\":"
                     "\"file:///w/b.j\",\"text\":\"\xff\xfe\"}}}"));
  ASSERT_EQ(t.Take().size(), 1u);
  EXPECT_EQ(t.Server.Workspace().Documents.count("file:///w/b.j"), 0u);
}

TEST(LspAbuse, PositionsFarOutsideTheDocument) {
  TServerTranscript t;
  t.Initialize({});
  const std::string uri = "file:///w/a.j";
  t.Open(uri, "globals\ninteger a = 1\nendglobals\nfunction f takes nothing returns nothing\nset a = a\nendfunction\n");
  t.Server.CheckChanged();
  t.Take();
  for (const char* method : {"textDocument/hover", "textDocument/definition"}) {
    for (std::uint64_t line : {std::uint64_t{6}, std::uint64_t{7}, std::uint64_t{UINT32_MAX}, std::uint64_t{UINT64_MAX}}) {
      for (std::uint64_t character : {std::uint64_t{0}, std::uint64_t{1} << 31, std::uint64_t{UINT64_MAX}}) {
        t.Request(3, method, {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}});
        TJson response = t.Response(3);
        ASSERT_TRUE(response.contains("result")) << response.dump();
        EXPECT_TRUE(response["result"].is_null() || response["result"].empty()) << response.dump();
      }
    }
  }
  // Ranged changes with positions beyond the end, reversed and huge.
  const TJson changes = TJson::array(
      {{{"range", {{"start", {{"line", 1000000}, {"character", 0}}}, {"end", {{"line", 1000000}, {"character", 5}}}}},
        {"text", "// end\n"}},
       {{"range", {{"start", {{"line", 2}, {"character", UINT32_MAX}}}, {"end", {{"line", 0}, {"character", 0}}}}},
        {"text", "globals\n"}},
       {{"range", {{"start", {{"line", -1}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
        {"text", "x"}}});
  t.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", changes}});
  std::vector<TJson> sent = t.Take();
  ASSERT_EQ(sent.size(), 1u);  // the negative line: logged, nothing changed
  EXPECT_EQ(sent[0]["method"], "window/logMessage");
  t.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 3}}}, {"contentChanges", TJson::array({changes[0], changes[1]})}});
  t.Server.CheckChanged();
  std::vector<TJson> published = t.Published();
  ASSERT_EQ(published.size(), 1u);
  ExpectStillServing(t);
}

TEST(LspAbuse, RequestsAfterShutdown) {
  TServerTranscript t;
  t.Initialize({});
  t.Request(1, "shutdown", nullptr);
  EXPECT_TRUE(t.Response(1)["result"].is_null());
  for (const char* method : {"shutdown", "initialize", "textDocument/hover", "textDocument/documentSymbol", "x/y"}) {
    t.Request(2, method, {{"textDocument", {{"uri", "file:///w/a.j"}}}});
    EXPECT_EQ(ErrorCode(t.Response(2)), ecInvalidRequest) << method;
  }
  t.Open("file:///w/a.j", "globals\nendglobals\n");
  t.Server.CheckChanged();
  EXPECT_TRUE(t.Take().empty());
  EXPECT_TRUE(t.Server.Workspace().Documents.empty());
  t.Notify("exit", nullptr);
  EXPECT_TRUE(t.Server.Exited());
  EXPECT_EQ(t.Server.ExitStatus(), 0);
}

// Ten thousand documents are held and accounted for; the checks of all of
// them (a few milliseconds each) are left out, most are closed first.
TEST(LspAbuse, TenThousandDocumentsAndAFloodOfChanges) {
  TServerTranscript t;
  t.Initialize({});
  constexpr std::size_t documents = 10000;
  auto uri = [](std::size_t i) { return "file:///w/d" + std::to_string(i) + ".j"; };
  const std::string text = "globals\ninteger x = $\nendglobals\n";
  for (std::size_t i = 0; i < documents; ++i) t.Open(uri(i), text);
  TWorkspace& workspace = t.Server.Workspace();
  EXPECT_EQ(workspace.Documents.size(), documents);
  EXPECT_GE(workspace.OpenCost(), documents * (text.size() + 1024));
  EXPECT_LE(workspace.OpenCost(), documents * (text.size() + 1024 + 64));
  for (std::size_t i = 10; i < documents; ++i) t.Notify("textDocument/didClose", {{"textDocument", {{"uri", uri(i)}}}});
  std::size_t cleared = 0;
  for (const TJson& message : t.Take()) cleared += message["method"] == "textDocument/publishDiagnostics";
  EXPECT_EQ(cleared, documents - 10);
  t.Server.CheckChanged();
  EXPECT_EQ(t.Published().size(), 10u);
  t.Take();
  // A flood of changes to one document is checked once, with the last text.
  for (int i = 0; i < 5000; ++i) t.Change(uri(0), "globals\ninteger y = " + std::to_string(i) + " $\n");
  t.Change(uri(0), "globals\nendglobals\n");
  t.Server.CheckChanged();
  std::vector<TJson> published = t.Published();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_TRUE(published[0]["diagnostics"].empty());
  for (std::size_t i = 0; i < 10; ++i) t.Notify("textDocument/didClose", {{"textDocument", {{"uri", uri(i)}}}});
  EXPECT_TRUE(workspace.Documents.empty());
  EXPECT_EQ(workspace.OpenCost(), 0u);
}

// The open documents' cost is bounded: a document that takes them beyond
// the limit is closed again, its diagnostics cleared, and the editor told.
// (The limit is made small here; it is 1 GiB.)
TEST(LspAbuse, OpenTextIsBounded) {
  TServerTranscript t;
  t.Initialize({});
  TWorkspace& workspace = t.Server.Workspace();
  workspace.MaxOpenCost = 1 << 20;
  const std::string text = "globals\n" + std::string(400000, ' ') + "\nendglobals\n";
  t.Open("file:///w/a.j", text);
  t.Open("file:///w/b.j", text);
  EXPECT_TRUE(t.Shown().empty());
  t.Open("file:///w/c.j", text);
  std::vector<TJson> shown = t.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0]["message"].get<std::string>().find("file:///w/c.j is not checked"), std::string::npos);
  EXPECT_EQ(workspace.Documents.count("file:///w/c.j"), 0u);
  EXPECT_LE(workspace.OpenCost(), workspace.MaxOpenCost);
  // A change that grows a document beyond the limit closes it.
  t.Change("file:///w/b.j", text + text);
  EXPECT_EQ(t.Shown().size(), 1u);
  EXPECT_EQ(workspace.Documents.count("file:///w/b.j"), 0u);
  t.Server.CheckChanged();
  t.Shown();  // that no natives were found
  std::vector<TJson> published = t.Published();
  // b.j and c.j cleared, a.j checked.
  ASSERT_EQ(published.size(), 3u);
  EXPECT_EQ(published[2]["uri"], "file:///w/a.j");
  t.Change("file:///w/a.j", "globals\nendglobals\n");
  t.Open("file:///w/b.j", text);
  EXPECT_TRUE(t.Shown().empty());
  EXPECT_EQ(workspace.Documents.size(), 2u);
}

// What a check keeps (every declaration of the natives, with its line of
// source, in each document's index) is counted too: a document whose text
// fits but whose check does not is refused, with a message and a diagnostic
// on it, and the count stays within the limit.
TEST(LspAbuse, WhatAChecksKeepsIsCounted) {
  TLspTempDir dir;
  std::string natives = "type agent extends handle\n";
  for (int i = 0; i < 3000; ++i) natives += "native SomeNative" + std::to_string(i) + " takes agent a returns nothing\n";
  dir.Write("common.j", natives);
  dir.Write("Blizzard.j", "function Helper takes nothing returns nothing\nendfunction\n");
  TServerTranscript t;
  t.Initialize(dir.Path);
  TWorkspace& workspace = t.Server.Workspace();
  const std::string script = "function main takes nothing returns nothing\n    call Helper()\nendfunction\n";
  t.Open(dir.Uri("a.j"), script);
  const std::size_t opened = workspace.OpenCost();
  t.Server.CheckChanged();
  const TOpenDocument& a = workspace.Documents.at(dir.Uri("a.j"));
  EXPECT_EQ(a.CheckCost, CheckCostOf(a));
  EXPECT_GT(a.CheckCost, 3000 * sizeof(TDeclaration));
  EXPECT_EQ(workspace.OpenCost(), opened + a.CheckCost);
  t.Take();
  // Room for b.j's text, not for its check.
  workspace.MaxOpenCost = workspace.OpenCost() + workspace.CachedCost() + opened + 1000;
  t.Open(dir.Uri("b.j"), script);
  EXPECT_TRUE(t.Shown().empty());
  t.Server.CheckChanged();
  const std::vector<TJson> shown = t.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0]["message"].get<std::string>().find(dir.Uri("b.j") + " is not checked"), std::string::npos);
  bool refusedOnIt = false;
  for (const TJson& published : t.Published())
    if (published["uri"] == dir.Uri("b.j"))
      refusedOnIt = published["diagnostics"].size() == 1 &&
                    published["diagnostics"][0]["message"].get<std::string>().rfind("Not checked: ", 0) == 0;
  EXPECT_TRUE(refusedOnIt);
  EXPECT_EQ(workspace.Documents.count(dir.Uri("b.j")), 0u);
  EXPECT_LE(workspace.OpenCost(), workspace.MaxOpenCost);
  // Closing the checked one gives its whole cost back.
  t.Notify("textDocument/didClose", {{"textDocument", {{"uri", dir.Uri("a.j")}}}});
  EXPECT_EQ(workspace.OpenCost(), 0u);
}

// A natives file on disk is read as the command line reads it (up to its
// first zero byte) and only where the budget leaves room for it; one that
// does not fit is a natives file that cannot be read, said once, and
// nothing of it is kept.
TEST(LspAbuse, NativesFilesOnDiskAreReadWithinTheBudget) {
  TLspTempDir dir;
  dir.Write("common.j", "type agent extends handle\n" + std::string(300000, ' ') + "\n");
  dir.Write("Blizzard.j", std::string("function Helper takes nothing returns nothing\nendfunction\n\0ignored", 64));
  TServerTranscript t;
  t.Initialize(dir.Path);
  TWorkspace& workspace = t.Server.Workspace();
  workspace.MaxOpenCost = 200000;
  t.Open(dir.Uri("a.j"), "function main takes nothing returns nothing\n    call Helper()\nendfunction\n");
  t.Server.CheckChanged();
  std::string shown;
  for (const TJson& message : t.Shown()) shown += message["message"].get<std::string>() + "\n";
  EXPECT_NE(shown.find("common.j cannot be read ("), std::string::npos) << shown;
  EXPECT_NE(shown.find("more than the language server's 1 GiB leaves room for"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Blizzard.j"), std::string::npos) << shown;
  // Blizzard.j up to its zero byte: Helper is declared, nothing after it read.
  EXPECT_LT(workspace.CachedCost(), 1000u);
  const std::vector<TJson> published = t.Published();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["diagnostics"].size(), 0u) << published[0];
}

}  // namespace
