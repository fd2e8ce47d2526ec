// An in-process language server and what it sent, for the server tests.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lsp/Server.h"

// With `worker` (by default when the environment sets
// VORLANE_LSP_TEST_WORKER, as the test run that repeats the server's tests
// on the worker does), the server checks on its worker thread, and each
// message sent is followed by a wait until the worker has nothing left to
// do: the answers are then those a server without a worker gives at once.
class TServerTranscript {
  // Before the server, which a worker may still write through until the
  // server is gone.
  std::mutex Lock_;  // what the server sent, from either thread
  std::condition_variable Arrived_;
  std::vector<TJson> Sent_;
  TMessageReader Reader_;

 public:
  explicit TServerTranscript(bool worker = WorkerByDefault());
  static bool WorkerByDefault();

  // Feeds a message body as the client would send it.
  void Send(const std::string& body);
  void Send(const TJson& message) { Send(message.dump()); }
  // Feeds it without waiting for the worker.
  void SendNow(const TJson& message) { Server.Handle(message.dump()); }
  void Request(int id, const std::string& method, TJson params) {
    Send(TJson{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
  }
  void Notify(const std::string& method, TJson params) {
    Send(TJson{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }
  // initialize (with the workspace folder and options given) and initialized.
  void Initialize(const std::filesystem::path& folder, TJson options = nullptr, TJson capabilities = TJson::object());
  void Open(const std::string& uri, const std::string& text);
  void Change(const std::string& uri, const std::string& text);

  // Takes what the server sent since the last call.
  std::vector<TJson> Take();
  // Waits until what the server sent holds a message that `found` accepts
  // (taken from another thread: the worker's).
  void WaitFor(const std::function<bool(const TJson&)>& found);
  // The response to a request id among what was sent (taken).
  TJson Response(int id);
  // The publishDiagnostics and showMessage params sent (taken).
  std::vector<TJson> Published();
  std::vector<TJson> Shown();

  TServer Server;

 private:
  bool Worker_;
};

// A temporary folder removed with everything in it.
struct TLspTempDir {
  TLspTempDir();
  ~TLspTempDir();
  TLspTempDir(const TLspTempDir&) = delete;
  TLspTempDir& operator=(const TLspTempDir&) = delete;
  // Writes a file below the folder, making its folders.
  std::filesystem::path Write(const std::string& relative, const std::string& text) const;
  std::string Uri(const std::string& relative) const;
  std::filesystem::path Path;
};
