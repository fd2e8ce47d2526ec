// The language server: JSON-RPC 2.0 over the base protocol's framing. It
// keeps the open documents, checks every changed one when the input goes
// quiet (so a burst of changes costs one check), and answers definition,
// hover and outline requests from what the checker resolved.
#pragma once

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/Features.h"
#include "lsp/LanguageServer.h"
#include "lsp/NativesRun.h"
#include "lsp/Transport.h"
#include "lsp/Workspace.h"

// JSON-RPC and protocol error codes.
enum TErrorCode {
  ecParseError = -32700,
  ecInvalidRequest = -32600,
  ecMethodNotFound = -32601,
  ecInvalidParams = -32602,
  ecInternalError = -32603,
  ecServerNotInitialized = -32002,
};

class TServer {
 public:
  // `send` writes framed bytes to the client.
  explicit TServer(std::function<void(std::string_view)> send);

  // Handles one message body.
  void Handle(const std::string& body);
  // Answers a header block the reader had to drop.
  void HandleBadHeader(const std::string& problem);
  // Handles every whole message the reader holds, in order, until none is
  // left or the server has exited.
  void HandleReady(TMessageReader& reader);
  // Checks every changed document and publishes its diagnostics.
  void CheckChanged();
  bool HasChanged() const { return !Changed_.empty(); }
  // Since when the oldest unchecked change waits.
  std::chrono::steady_clock::time_point ChangedSince() const { return ChangedSince_; }

  bool Exited() const { return Exited_; }
  // The exit status: 0 after shutdown, 1 otherwise.
  int ExitStatus() const { return ShutDown_ ? 0 : 1; }

  TPositionEncoding Encoding() const { return Encoding_; }
  TWorkspace& Workspace() { return Workspace_; }
  // How many inputs the server's checkers have checked, and how many runs
  // they have begun: lets tests see what an edit checks again.
  std::uint64_t CheckedInputCount() const { return Natives_.CheckedInputCount(); }
  std::uint64_t CheckRunCount() const { return Natives_.RunCount(); }

 private:
  void Dispatch(TJson& message);
  void Request(const TJson& id, const std::string& method, const TJson& params);
  void Notification(const std::string& method, TJson& params);

  TJson Initialize(const TJson& params);
  void DidOpen(const TJson& params);
  void DidChange(TJson& params);
  bool ApplyChangesInOnePass(TJson& changes, std::shared_ptr<const std::string>& text,
                             std::shared_ptr<const TLineIndex>& lines);
  void DidClose(const TJson& params);
  void DidChangeConfiguration(const TJson& params);
  void DidChangeWorkspaceFolders(const TJson& params);
  TOpenDocument& CheckedDocument(const TJson& params);
  const TOpenDocument& OpenDocument(const TJson& params);
  void DocumentRequest(const TJson& id, const std::string& method, const TJson& params);
  TJson ResolveItem(const TJson& item);
  // Whether the document is one of the natives files of a kind of script.
  bool IsNatives(const TOpenDocument& document);

  TSettings ParseSettings(const TJson& settings);
  void ReadSettings(const TJson& settings);
  void RequestFolderSettings();
  void FolderSettingsAnswered(const TJson& message);
  TRuleOptions RuleOptions(const TJson& settings);
  bool WithinOpenLimit(const std::string& uri);
  void MarkChanged(const std::string& uri);
  void MarkAllChanged();
  void NativesChanged(const TOpenDocument& document);
  void Check(TOpenDocument& document);
  void Publish(const std::string& uri, TJson diagnostics);

  void Send(const TJson& message);
  void Reply(const TJson& id, TJson result);
  // A reply whose result is JSON text already made.
  void ReplyText(const TJson& id, const std::string& result);
  void ReplyError(const TJson& id, int code, const std::string& message);
  void Notify(const std::string& method, TJson params);
  void ShowMessage(int type, const std::string& text);
  void LogMessage(int type, const std::string& text);

  std::function<void(std::string_view)> Send_;
  TWorkspace Workspace_;
  TNativesRun Natives_;  // the natives checked, kept between checks
  TPositionEncoding Encoding_ = TPositionEncoding::Utf16;
  bool HierarchicalSymbols_ = false;  // the client shows an outline as a tree
  // The language of the diagnostics: the setting "lang", else the client's
  // locale (initialize), else English.
  const TLanguage* LocaleLanguage_ = &English();
  const TLanguage* SettingLanguage_ = nullptr;
  bool WatchFiles_ = false;           // the client watches files for us once asked (until then)
  bool ConfigurationRequests_ = false;  // the client answers workspace/configuration
  TJson FolderSettingsRequest_;        // the id of the request for the folders' settings awaited
  std::uint64_t FolderSettingsRequests_ = 0;
  std::vector<std::string> AskedFolders_;  // the folders that request asked for
  bool Initialized_ = false;
  bool ShutDown_ = false;
  bool Exited_ = false;
  std::set<std::string> Changed_;
  std::chrono::steady_clock::time_point ChangedSince_;
  std::set<std::string> Shown_;   // messages already shown once
};
