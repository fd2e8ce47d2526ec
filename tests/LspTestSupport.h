// An in-process language server and what it sent, for the server tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "lsp/Server.h"

class TServerTranscript {
 public:
  TServerTranscript();

  // Feeds a message body as the client would send it.
  void Send(const std::string& body) { Server.Handle(body); }
  void Send(const TJson& message) { Server.Handle(message.dump()); }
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
  // The response to a request id among what was sent (taken).
  TJson Response(int id);
  // The publishDiagnostics and showMessage params sent (taken).
  std::vector<TJson> Published();
  std::vector<TJson> Shown();

  TServer Server;

 private:
  std::vector<TJson> Sent_;
  TMessageReader Reader_;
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
