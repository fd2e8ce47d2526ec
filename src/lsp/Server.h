// The language server: JSON-RPC 2.0 over the base protocol's framing. It
// keeps the open documents, checks every changed one when the input goes
// quiet (so a burst of changes costs one check), and answers the editor's
// requests from what the checker resolved.
//
// Checks run on a checker per natives set (a natives list and the rules its
// files are checked under: the map scripts', the AI scripts', those a
// folder's own settings name), each kept after its natives (TNativesRun), so
// that scripts of two sets edited in turn cost what one set costs. The process's server checks on a worker
// thread of its own (StartWorker): the thread that reads the messages
// answers requests meanwhile, from what each document's last check
// published; a request about a document whose check is still to come waits
// for that check, and the messages after it are not held up. An edit that
// arrives during a check makes that check stale: its result is dropped,
// never published, and the document is checked again.
//
// Threads: every member is guarded by Lock_, which the public entry points
// take, except the checkers (Checkers_), which only the thread that runs a
// check uses (the worker, or without one the caller), one check at a time,
// outside the lock. A check works on a job made under the lock: the texts
// it reads are shared and never change.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/Features.h"
#include "lsp/LanguageServer.h"
#include "lsp/NativesRun.h"
#include "lsp/Protocol.h"
#include "lsp/Transport.h"
#include "lsp/Workspace.h"
#include "platform/Platform.h"

struct TCheckJob;
struct TCheckPart;

class TServer {
 public:
  // `send` writes framed bytes to the client (with a worker, from either
  // thread, never from both at once).
  explicit TServer(std::function<void(std::string_view)> send);
  // Stops the worker, if one runs (after the check it is doing).
  ~TServer();
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;

  // From now on checks run on a worker thread of the server's own; answers
  // whether it started (when the system starts no thread, checks go on
  // running on the caller's thread).
  bool StartWorker();

  // Handles one message body.
  void Handle(const std::string& body);
  // Answers a header block the reader had to drop.
  void HandleBadHeader(const std::string& problem);
  // Handles every whole message the reader holds, in order, until none is
  // left or the server has exited.
  void HandleReady(TMessageReader& reader);
  // Checks every changed document and publishes its diagnostics: without a
  // worker here, with one by handing them to it, and in both cases returns
  // once every check handed over is done.
  void CheckChanged();
  // Hands every changed document to the worker, and returns (without a
  // worker: checks them here).
  void ScheduleChanged();
  // Returns once the worker has done every check handed to it and no
  // request waits for one (at once without a worker).
  void WaitIdle();
  bool HasChanged();
  // Since when the oldest unchecked change waits.
  std::chrono::steady_clock::time_point ChangedSince();

  bool Exited() const { return Exited_; }
  // The exit status: 0 after shutdown, 1 otherwise.
  int ExitStatus() const { return ShutDown_ ? 0 : 1; }
  // Whether writing to the client failed on the worker's thread (the client
  // is gone): the server cannot serve any more.
  bool OutputFailed();

  TPositionEncoding Encoding() const { return Encoding_; }
  // The workspace; while a worker runs, for a test that holds the worker
  // (see CheckDone) or after CheckChanged only.
  TWorkspace& Workspace() { return Workspace_; }
  // How many inputs the server's checkers have checked, and how many runs
  // they have begun, as of the last check published: lets tests see what
  // an edit checks again.
  std::uint64_t CheckedInputCount();
  std::uint64_t CheckRunCount();

  // Called on the thread that ran a check, once the check is done and
  // before its result is taken in, outside the lock: tests hold the worker
  // there to see what is answered while a check runs.
  std::function<void(const std::string& uri)> CheckDone;

 private:
  // A request that waits for a document's check (or every document's).
  struct TDeferred {
    TJson Id;
    std::string Method;
    TJson Params;
  };

  void Dispatch(TJson& message);
  void Request(const TJson& id, const std::string& method, const TJson& params);
  // Request's answer to a request taken up again after the check it waited
  // for, or after the check that made it wait again.
  void Resume(TDeferred& request);
  void Notification(const std::string& method, TJson& params);

  TJson Initialize(const TJson& params);
  void DidOpen(const TJson& params);
  void DidChange(TJson& params);
  bool ApplyChangesInOnePass(TJson& changes, std::shared_ptr<const std::string>& text,
                             std::shared_ptr<const TLineIndex>& lines);
  void DidClose(const TJson& params);
  void DidChangeConfiguration(const TJson& params);
  void DidChangeWorkspaceFolders(const TJson& params);
  // The document of a request, checked: without a worker, checked here
  // when it has changed; with one, a changed document makes the request
  // wait (it is taken up again once the check is published).
  TOpenDocument& CheckedDocument(const TJson& params);
  // The same for a request that reads every open document.
  void AllDocumentsChecked();
  const TOpenDocument& OpenDocument(const TJson& params);
  void Format(const TJson& id, const std::string& method, const TJson& params);
  void DocumentRequest(const TJson& id, const std::string& method, const TJson& params);
  TJson ResolveItem(const TJson& item);
  void SemanticTokens(const TJson& id, const std::string& method, const TJson& params, TOpenDocument& document);
  // Whether the document is one of the natives files of a kind of script.
  bool IsNatives(const TOpenDocument& document);
  // The language of the messages and the other texts for people.
  const TLanguage& Language() const;
  // Hover from the map's data, on a literal of a map folder's script; null
  // elsewhere.
  TJson MapHover(TOpenDocument& document, TPosition position);
  void DidChangeWatchedFiles(const TJson& params);

  TSettings ParseSettings(const TJson& settings);
  void ReadSettings(const TJson& settings);
  void RequestFolderSettings();
  void FolderSettingsAnswered(const TJson& message);
  TRuleOptions RuleOptions(const TJson& settings);
  bool WithinOpenLimit(const std::string& uri);
  void MarkChanged(const std::string& uri);
  void MarkAllChanged();
  void NativesChanged(const TOpenDocument& document);
  // Forgets what waits for a document that is closed: its check is not
  // published, and the requests that waited for it are answered.
  void ForgetChecks(const std::string& uri);
  void Publish(const std::string& uri, TJson diagnostics);

  // A check in three steps: its job is made under the lock (none for a
  // document that is not a script), run on a checker outside it, and its
  // result taken in under it again, unless the document changed meanwhile.
  std::unique_ptr<TCheckJob> PrepareCheck(TOpenDocument& document);
  void RunCheck(TCheckJob& job);
  void TakeInCheck(TCheckJob& job);
  // Checks the document now, on this thread (no worker runs).
  void CheckHere(TOpenDocument& document);
  // Hands a changed document to the worker (or checks it here).
  void Schedule(TOpenDocument& document);
  void CheckOrScheduleChanged();
  // Answers the requests that waited, as far as their checks are done.
  void ResumeDeferred();
  // Waits until the worker has done every check handed to it and no
  // request waits (or the worker stopped); on the thread that reads the
  // messages only, in a message's handling (Held_ is its lock).
  void WaitForChecks();
  void WorkerLoop();
  void StopWorker();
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
  // The checker of each natives set (a natives list and the rules its files
  // are checked under), its natives kept checked between checks: the most
  // recently used ones, so that settings changed again and again leave no
  // checkers behind.
  struct TNativesSetChecker {
    std::vector<std::string> Natives;
    TRuleSettings Rules;
    std::uint64_t LastUse = 0;
    std::unique_ptr<TNativesRun> Run;
  };
  static constexpr std::size_t MaxCheckers = 8;
  TNativesRun& CheckerFor(const TCheckPart& part);
  std::vector<TNativesSetChecker> Checkers_;
  std::uint64_t CheckerUses_ = 0;
  std::uint64_t CheckedInputs_ = 0, CheckRuns_ = 0;  // as of the checks taken in
  std::uint64_t Generation_ = 0;  // changes counted, for telling a stale check
  std::uint64_t SemanticTokensResults_ = 0;  // the ids of the semantic tokens' answers

  std::mutex Lock_;
  // The lock of the message being handled (or of the caller of
  // CheckChanged, WaitIdle), which a wait for the worker gives up meanwhile;
  // the worker's own never is.
  std::unique_lock<std::mutex>* Held_ = nullptr;
  std::condition_variable Wake_;  // the worker: a job, or the stop
  std::condition_variable Idle_;  // a check taken in
  std::deque<std::unique_ptr<TCheckJob>> Queue_;
  bool Checking_ = false;         // the worker is running a check
  bool Stop_ = false;
  bool OutputFailed_ = false;
  bool HasWorker_ = false;
  std::unique_ptr<TThreadGroup> Worker_;
  std::vector<TDeferred> Deferred_;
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
