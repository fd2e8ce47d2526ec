// `vorlane --lsp` as a process: raw transcripts on its standard input, its
// standard output read back as framed messages, and its exit status, also
// when the client goes away in the middle of a message.
#include <gtest/gtest.h>

#ifdef _WIN32
// These runs go through a POSIX shell (redirections, timeout) and its wait
// statuses; the language server's protocol is tested in process as well.
TEST(LspProcess, NeedsAPosixShell) { GTEST_SKIP() << "the process runs use a POSIX shell"; }
#else
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LspTestSupport.h"

namespace {

struct TServed {
  std::vector<std::string> Bodies;
  std::string Rest;    // bytes that are not a whole message
  std::string Stderr;
  int Status = -1;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the server on the input (killed after 20 seconds, which would fail
// the status check).
TServed Serve(const std::string& input) {
  TLspTempDir dir;
  std::filesystem::path in = dir.Write("in", input);
  std::string command = "timeout 20 '" VORLANE_EXE "' --lsp <'" + in.string() + "' >'" + (dir.Path / "out").string() +
                        "' 2>'" + (dir.Path / "err").string() + "'";
  int status = std::system(command.c_str());
  TServed served;
  served.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  served.Stderr = ReadFile(dir.Path / "err");
  TMessageReader reader;
  std::string out = ReadFile(dir.Path / "out");
  reader.Feed(out);
  std::string body, problem;
  while (reader.Next(body, problem) == TReadStatus::Message) served.Bodies.push_back(body);
  if (reader.InsideMessage()) served.Rest = "partial";
  return served;
}

std::string Message(const TJson& message) { return FrameMessage(message.dump()); }

const std::string Init = Message({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                                  {"params", {{"capabilities", TJson::object()}}}}) +
                         Message({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", TJson::object()}});
const std::string Shutdown = Message({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
const std::string Exit = Message({{"jsonrpc", "2.0"}, {"method", "exit"}});
const std::string Open = Message(
    {{"jsonrpc", "2.0"},
     {"method", "textDocument/didOpen"},
     {"params", {{"textDocument", {{"uri", "file:///nowhere/x.j"}, {"languageId", "jass"}, {"version", 1},
                                   {"text", "globals\n    foo bar\nendglobals\n"}}}}}});

TEST(LspProcess, ExitStatusFollowsTheProtocol) {
  const struct {
    std::string Input;
    int Status;
    std::size_t Responses;
  } cases[] = {
      {Init + Shutdown + Exit, 0, 2},
      {Init + Exit, 1, 1},
      {Init + Shutdown, 0, 2},                 // input ends after shutdown
      {Init, 1, 1},                            // input ends without shutdown
      {Init + "Content-Length: 50\r\n\r\n{\"jsonrpc\"", 1, 1},  // gone mid-message
      {Init + "Content-Len", 1, 1},            // gone mid-header
      {"", 1, 0},
  };
  for (const auto& c : cases) {
    TServed served = Serve(c.Input);
    EXPECT_EQ(served.Status, c.Status) << c.Input;
    EXPECT_EQ(served.Bodies.size(), c.Responses) << c.Input;
    EXPECT_TRUE(served.Rest.empty());
  }
}

TEST(LspProcess, OnlyProtocolMessagesOnStandardOutput) {
  TServed served = Serve(Init + Open + "Content-Length: x\r\n\r\n" + Message({{"jsonrpc", "2.0"}, {"id", 9}}) +
                         "Content-Length: 3\r\n\r\n{{{" +
                         Message({{"jsonrpc", "2.0"},
                                  {"id", 3},
                                  {"method", "textDocument/documentSymbol"},
                                  {"params", {{"textDocument", {{"uri", "file:///nowhere/x.j"}}}}}}) +
                         Shutdown + Exit);
  EXPECT_EQ(served.Status, 0);
  std::vector<std::string> kinds;
  for (const std::string& body : served.Bodies) {
    TJson message = TJson::parse(body);  // throws unless every body is JSON
    EXPECT_EQ(message["jsonrpc"], "2.0");
    if (message.contains("method"))
      kinds.push_back(message["method"]);
    else if (message.contains("error"))
      kinds.push_back(std::to_string(message["error"]["code"].get<int>()));
    else
      kinds.push_back("result");
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"result", "-32700", "-32600", "-32700", "window/showMessage",
                                             "textDocument/publishDiagnostics", "result", "result"}));
  EXPECT_EQ(served.Stderr, "");
}

// Exit, or the end of the input, while the worker checks a long script: the
// server stops the worker after its check and ends, writing only whole
// messages.
TEST(LspProcess, ExitDuringALongCheckEndsTheServer) {
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += "function F" + std::to_string(i) + " takes integer a returns integer\n    return a + " + std::to_string(i) +
            "\nendfunction\n";
  const std::string uri = "file:///nowhere/long.j";
  const std::string open = Message({{"jsonrpc", "2.0"},
                                    {"method", "textDocument/didOpen"},
                                    {"params", {{"textDocument", {{"uri", uri}, {"languageId", "jass"}, {"version", 1},
                                                                  {"text", text}}}}}});
  const std::string hover = Message({{"jsonrpc", "2.0"},
                                     {"id", 3},
                                     {"method", "textDocument/hover"},
                                     {"params", {{"textDocument", {{"uri", uri}}},
                                                 {"position", {{"line", 0}, {"character", 10}}}}}});
  for (const std::string& end : {Exit, std::string()}) {
    TServed served = Serve(Init + open + hover + end);
    EXPECT_EQ(served.Status, 1);
    EXPECT_TRUE(served.Rest.empty());
    for (const std::string& body : served.Bodies) EXPECT_TRUE(TJson::accept(body)) << body;
    EXPECT_EQ(served.Stderr, "");
  }
}

}  // namespace

namespace {

int StatusOf(const std::string& arguments) {
  int status = std::system(("timeout 20 '" VORLANE_EXE "' " + arguments + " </dev/null >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LspProcess, LspIsAnOptionOnlyBeforeTheEndOfOptions) {
  EXPECT_EQ(StatusOf("--lsp"), 1);             // input ends at once, without shutdown
  EXPECT_EQ(StatusOf("--lsp some.j"), 255);    // the editor opens the files, not the command line
  EXPECT_EQ(StatusOf("-- --lsp"), 255);        // a file named --lsp, which cannot be opened
}

}  // namespace

#endif
