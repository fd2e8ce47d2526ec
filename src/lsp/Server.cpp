#include "lsp/Server.h"

#include <algorithm>
#include <new>
#include <span>
#include <stdexcept>

#include "documents/Failure.h"
#include "documents/Output.h"
#include "documents/VisibleText.h"
#include "lsp/Completion.h"
#include "lsp/Formatting.h"
#include "project/Paths.h"
#include "lsp/JsonLimits.h"
#include "lsp/MapFeatures.h"
#include "lsp/Navigation.h"
#include "lsp/QuickFixes.h"
#include "lsp/Structure.h"
#include "lsp/Uri.h"
#include "check/Check.h"
#include "mapdata/MapChecks.h"
#include "parser/Statements.h"
#include "platform/Platform.h"
#include "project/NativesSearch.h"

#ifndef VORLANE_VERSION
// Used when the build defines no version. A version defined as an empty string is caught later, in
// Initialize, which then reports "unknown".
#define VORLANE_VERSION "0"
#endif

namespace {

// A message whose params do not have the shape its method needs.
struct TInvalidParams : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The reference returned points into `object`, as do those of ObjectMember and StringMember, so it
// must not outlive the message. A member holding null counts as present here; the typed wrappers
// then refuse it by its type.
const TJson& Member(const TJson& object, const char* name) {
  if (!object.is_object()) throw TInvalidParams("Expected an object holding \"" + std::string(name) + "\"");
  auto found = object.find(name);
  if (found == object.end()) throw TInvalidParams("Missing \"" + std::string(name) + "\"");
  return *found;
}

const TJson& ObjectMember(const TJson& object, const char* name) {
  const TJson& value = Member(object, name);
  if (!value.is_object()) throw TInvalidParams("\"" + std::string(name) + "\" must be an object");
  return value;
}

const std::string& StringMember(const TJson& object, const char* name) {
  const TJson& value = Member(object, name);
  if (!value.is_string()) throw TInvalidParams("\"" + std::string(name) + "\" must be a string");
  return value.get_ref<const std::string&>();
}

std::uint32_t UnsignedMember(const TJson& object, const char* name) {
  const TJson& value = Member(object, name);
  // The JSON library keeps signed and unsigned integers apart, so a signed value is accepted too
  // once it is known not to be negative. Both -1 and 2.0 are refused.
  if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
    throw TInvalidParams("\"" + std::string(name) + "\" must be a number of at least 0");
  std::uint64_t number = value.get<std::uint64_t>();
  // Clamped, not truncated: 4294967296 becomes 4294967295, where a plain cast would give 0 and
  // point at the start of the document.
  return number > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(number);
}

TPosition PositionMember(const TJson& object, const char* name) {
  const TJson& position = ObjectMember(object, name);
  return {UnsignedMember(position, "line"), UnsignedMember(position, "character")};
}

const std::string& DocumentUri(const TJson& params) {
  return StringMember(ObjectMember(params, "textDocument"), "uri");
}

// A list of paths, or nothing when the setting is absent or null.
std::optional<std::vector<std::string>> PathList(const TJson& settings, const char* name) {
  // Unset and empty stay distinct: an absent or null setting gives nullopt, while [] gives a list
  // with no paths.
  auto found = settings.find(name);
  if (found == settings.end() || found->is_null()) return std::nullopt;
  std::vector<std::string> paths;
  // A single string is taken as a list of one path.
  if (found->is_string()) {
    paths.push_back(found->get<std::string>());
    return paths;
  }
  if (!found->is_array()) throw TInvalidParams("\"" + std::string(name) + "\" must be a list of paths");
  // One entry of another type fails the whole setting, so a list is never taken over in part.
  for (const TJson& path : *found) {
    if (!path.is_string()) throw TInvalidParams("\"" + std::string(name) + "\" must be a list of paths");
    paths.push_back(path.get<std::string>());
  }
  return paths;
}

// Lenient where Member is strict: an absent list, a value that is no array and entries that are no
// strings all just mean "not offered", so unusual capabilities cannot make initialize fail.
bool ListHas(const TJson& object, const char* name, const char* value) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_array()) return false;
  for (const TJson& item : *found)
    if (item.is_string() && item.get_ref<const std::string&>() == value) return true;
  return false;
}

// Whether a file's name is the project file's, in any case.
bool IsProjectFileName(std::string_view name) {
  constexpr std::string_view project = "vorlane.toml";
  return name.size() == project.size() && std::equal(name.begin(), name.end(), project.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// Every kind but Ai reads as map scripts; Check has already returned for Other when it asks for a
// name.
const char* KindName(TScriptKind kind) { return kind == TScriptKind::Ai ? "AI scripts" : "map scripts"; }

// Thrown by a request's handling when it must wait for a check.
struct TMustWait {};

// Names the lock that the handling of a message (or a caller of the
// server) holds, for as long as it holds it, so that a wait deep inside can
// give it up meanwhile.
class THeldLock {
 public:
  THeldLock(std::unique_lock<std::mutex>*& held, std::unique_lock<std::mutex>& lock) : Held_(held) { Held_ = &lock; }
  ~THeldLock() { Held_ = nullptr; }
  THeldLock(const THeldLock&) = delete;
  THeldLock& operator=(const THeldLock&) = delete;

 private:
  std::unique_lock<std::mutex>*& Held_;
};

}  // namespace

// What a check of one document is given (made under the server's lock) and
// what it gives back (taken in under it): one part per check run (per
// target of the project, or one), whose reports are merged when there are
// several.
struct TCheckPart {
  std::string Target;                     // the target's name, or empty
  std::vector<std::string> NativesSet;    // with NativesRules: whose checker checks it
  std::vector<TRunFile> RunFiles;         // the natives, then the document
  TRuleSettings NativesRules, OwnRules;
  bool Keep = false;                      // a natives file itself: kept checked for the scripts after it
  std::shared_ptr<TMapState> Map;         // a map folder's script: the map's data, to check it against
  TRecordedFile Recorded;                 // with several parts: its report
};

struct TCheckJob {
  std::string Uri;
  std::uint64_t Generation = 0;
  std::vector<TCheckPart> Parts;          // the first one's index serves the features
  TPositionEncoding Encoding = TPositionEncoding::Utf16;
  const TLanguage* Language = nullptr;    // of the messages
  TSymbolIndex Symbols;                   // given: storage to reuse; then what the check recorded
  TJson Diagnostics;
  std::vector<TStoredDiagnostic> Stored;
  std::string MapNote;                    // why checks against the map's data were skipped, or empty
  std::uint64_t Inputs = 0, Runs = 0;     // inputs checked, runs begun
  bool OutOfMemory = false;
};

TServer::TServer(std::function<void(std::string_view)> send) : Send_(std::move(send)) {}

TServer::~TServer() { StopWorker(); }

bool TServer::StartWorker() {
  std::lock_guard<std::mutex> lock(Lock_);
  if (HasWorker_) return true;
  Worker_ = std::make_unique<TThreadGroup>();
  // A check nests as deep as the parser allows, on the worker's stack too.
  HasWorker_ = Worker_->Start(1, ParserStackSize, [this](unsigned) { WorkerLoop(); }) == 1;
  if (!HasWorker_) Worker_.reset();
  return HasWorker_;
}

void TServer::StopWorker() {
  {
    std::lock_guard<std::mutex> lock(Lock_);
    if (!HasWorker_) return;
    Stop_ = true;
  }
  Wake_.notify_all();
  Worker_->Join();
  std::lock_guard<std::mutex> lock(Lock_);
  Worker_.reset();
  HasWorker_ = false;
  Queue_.clear();
}

// The worker's thread: takes the jobs in order, runs each outside the lock
// and takes its result in under it. Nothing escapes it.
void TServer::WorkerLoop() {
  std::unique_lock<std::mutex> lock(Lock_);
  for (;;) {
    Wake_.wait(lock, [this] { return Stop_ || !Queue_.empty(); });
    if (Stop_) break;
    std::unique_ptr<TCheckJob> job = std::move(Queue_.front());
    Queue_.pop_front();
    Checking_ = true;
    lock.unlock();
    RunCheck(*job);
    lock.lock();
    Checking_ = false;
    if (!Stop_) {
      try {
        TakeInCheck(*job);
        ResumeDeferred();
      } catch (const TFailure&) {
        // The client cannot be written to any more.
        OutputFailed_ = true;
        Stop_ = true;
      } catch (...) {
        // Out of memory: the result is given up, and the document is
        // checked again when it changes.
      }
    }
    job.reset();
    Idle_.notify_all();
  }
}

bool TServer::OutputFailed() {
  std::lock_guard<std::mutex> lock(Lock_);
  return OutputFailed_;
}

bool TServer::HasChanged() {
  std::lock_guard<std::mutex> lock(Lock_);
  return !Changed_.empty();
}

std::chrono::steady_clock::time_point TServer::ChangedSince() {
  std::lock_guard<std::mutex> lock(Lock_);
  return ChangedSince_;
}

std::uint64_t TServer::CheckedInputCount() {
  std::lock_guard<std::mutex> lock(Lock_);
  return CheckedInputs_;
}

std::uint64_t TServer::CheckRunCount() {
  std::lock_guard<std::mutex> lock(Lock_);
  return CheckRuns_;
}

void TServer::Send(const TJson& message) {
  // Text from the scripts may hold bytes that are not UTF-8: replaced, so
  // that what is sent is always valid JSON.
  Send_(FrameMessage(message.dump(-1, ' ', false, TJson::error_handler_t::replace)));
}

// A null result is still sent as a "result" member, which is what the answer to shutdown relies
// on.
void TServer::Reply(const TJson& id, TJson result) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void TServer::ReplyText(const TJson& id, const std::string& result) {
  Send_(FrameMessage("{\"jsonrpc\":\"2.0\",\"id\":" + id.dump() + ",\"result\":" + result + "}"));
}

void TServer::ReplyError(const TJson& id, int code, const std::string& message) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void TServer::Notify(const std::string& method, TJson params) {
  Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void TServer::ShowMessage(int type, const std::string& text) {
  // The text itself is the key, so a problem met again at each check is shown once. ReadSettings
  // empties the set, and a problem that outlasts new settings is then shown again.
  if (!Shown_.insert(text).second) return;
  Notify("window/showMessage", {{"type", type}, {"message", text}});
}

void TServer::LogMessage(int type, const std::string& text) {
  Notify("window/logMessage", {{"type", type}, {"message", text}});
}

void TServer::HandleBadHeader(const std::string& problem) {
  std::lock_guard<std::mutex> lock(Lock_);
  ReplyError(nullptr, ecParseError, problem);
}

void TServer::HandleReady(TMessageReader& reader) {
  std::string body, problem;
  // Exited_ is tested before each message, so whatever follows an exit in the same input stays
  // unhandled. A bad header is answered and the loop goes on with the next message.
  while (!Exited_) {
    TReadStatus status = reader.Next(body, problem);
    if (status == TReadStatus::NeedMore) return;
    if (status == TReadStatus::BadHeader)
      HandleBadHeader(problem);
    else
      Handle(body);
  }
}

void TServer::Handle(const std::string& body) {
  std::unique_lock<std::mutex> lock(Lock_);
  THeldLock held(Held_, lock);
  // The library parses without limits: the depth and the number of values
  // are checked first, so that no message can exhaust memory or the stack.
  std::string_view problem = JsonLimitProblem(body);
  if (!problem.empty()) return ReplyError(nullptr, ecParseError, std::string(problem));
  try {
    TJson message = TJson::parse(body, nullptr, false);
    if (message.is_discarded()) return ReplyError(nullptr, ecParseError, "Invalid JSON");
    Dispatch(message);
  } catch (const std::bad_alloc&) {
    // Whatever the message held is given back; the server goes on.
    ReplyError(nullptr, ecInternalError, "Out of memory");
  }
}

void TServer::Dispatch(TJson& message) {
  if (!message.is_object()) {
    ReplyError(nullptr, ecInvalidRequest, "A message must be an object");
    return;
  }
  auto id = message.find("id");
  auto method = message.find("method");
  bool hasId = id != message.end();
  if (hasId && !id->is_string() && !id->is_number_integer()) {
    ReplyError(nullptr, ecInvalidRequest, "Invalid id");
    return;
  }
  if (method == message.end()) {
    // A response to a request of ours: the folders' settings are read, any
    // other answer is ignored.
    if (hasId && (message.contains("result") || message.contains("error"))) {
      if (*id == FolderSettingsRequest_) FolderSettingsAnswered(message);
      return;
    }
    ReplyError(hasId ? *id : TJson(nullptr), ecInvalidRequest, "Missing method");
    return;
  }
  if (!method->is_string()) {
    ReplyError(hasId ? *id : TJson(nullptr), ecInvalidRequest, "The method must be a string");
    return;
  }
  auto params = message.find("params");
  // Taken out of the message, so that a document's text can be moved on.
  TJson given = params == message.end() ? TJson::object() : std::move(*params);
  if (!given.is_object() && !given.is_array() && !given.is_null()) {
    if (hasId) ReplyError(*id, ecInvalidRequest, "Params must be an object or an array");
    return;
  }
  const std::string& name = method->get_ref<const std::string&>();
  try {
    if (hasId)
      Request(*id, name, given);
    else
      Notification(name, given);
  } catch (const TMustWait&) {
    // Taken up again once its check is done (ResumeDeferred).
    Deferred_.push_back({*id, name, std::move(given)});
  } catch (const TInvalidParams& problem) {
    if (hasId)
      ReplyError(*id, ecInvalidParams, problem.what());
    else
      LogMessage(mtError, name + ": " + problem.what());
  } catch (const std::bad_alloc&) {
    if (hasId) ReplyError(*id, ecInternalError, "Out of memory");
  } catch (const TJson::exception& problem) {
    if (hasId) ReplyError(*id, ecInvalidParams, problem.what());
  }
}

void TServer::Resume(TDeferred& request) {
  try {
    Request(request.Id, request.Method, request.Params);
  } catch (const TMustWait&) {
    Deferred_.push_back(std::move(request));
  } catch (const TInvalidParams& problem) {
    ReplyError(request.Id, ecInvalidParams, problem.what());
  } catch (const std::bad_alloc&) {
    ReplyError(request.Id, ecInternalError, "Out of memory");
  } catch (const TJson::exception& problem) {
    ReplyError(request.Id, ecInvalidParams, problem.what());
  }
}

void TServer::ResumeDeferred() {
  std::vector<TDeferred> waiting;
  waiting.swap(Deferred_);
  for (TDeferred& request : waiting) Resume(request);
}

void TServer::Request(const TJson& id, const std::string& method, const TJson& params) {
  if (method == "initialize") {
    if (Initialized_) return ReplyError(id, ecInvalidRequest, "Already initialized");
    TJson result = Initialize(params);
    Initialized_ = true;
    return Reply(id, std::move(result));
  }
  if (!Initialized_) return ReplyError(id, ecServerNotInitialized, "The server is not initialized");
  if (ShutDown_) return ReplyError(id, ecInvalidRequest, "The server is shut down");
  if (method == "shutdown") {
    // The requests before it are answered first, their checks done.
    WaitForChecks();
    ShutDown_ = true;
    return Reply(id, nullptr);
  }
  if (method == "textDocument/definition") {
    TPosition position = PositionMember(params, "position");
    return Reply(id, DefinitionJson(CheckedDocument(params), position, Encoding_));
  }
  if (method == "textDocument/hover") {
    TPosition position = PositionMember(params, "position");
    TOpenDocument& document = CheckedDocument(params);
    TJson map = MapHover(document, position);
    return Reply(id, map.is_null() ? HoverJson(document, position, Encoding_) : std::move(map));
  }
  if (method == "textDocument/documentSymbol")
    return Reply(id, DocumentSymbolsJson(CheckedDocument(params), Encoding_, HierarchicalSymbols_));
  if (method == "workspace/symbol") {
    const TJson& query = Member(params, "query");
    if (!query.is_string()) throw TInvalidParams("\"query\" must be a string");
    AllDocumentsChecked();
    return Reply(id, WorkspaceSymbolsJson(Workspace_.Documents, query.get<std::string>(), Encoding_));
  }
  if (method == "completionItem/resolve") return Reply(id, ResolveItem(params));
  if (method == "textDocument/foldingRange") {
    const TOpenDocument& document = OpenDocument(params);
    return Reply(id, FoldingRangesJson(*document.Source.Text, *document.Source.Lines));
  }
  if (method == "textDocument/formatting" || method == "textDocument/rangeFormatting" ||
      method == "textDocument/onTypeFormatting")
    return Format(id, method, params);
  if (method.rfind("textDocument/", 0) == 0) return DocumentRequest(id, method, params);
  ReplyError(id, ecMethodNotFound, "Unknown method " + method);
}

void TServer::Notification(const std::string& method, TJson& params) {
  if (method == "exit") {
    Exited_ = true;
    return;
  }
  if (!Initialized_ || ShutDown_) return;
  if (method == "textDocument/didOpen") return DidOpen(params);
  if (method == "textDocument/didChange") return DidChange(params);
  if (method == "textDocument/didClose") return DidClose(params);
  if (method == "textDocument/didSave") {
    auto found = Workspace_.Documents.find(DocumentUri(params));
    if (found != Workspace_.Documents.end()) NativesChanged(found->second);
    return;
  }
  if (method == "workspace/didChangeConfiguration") return DidChangeConfiguration(params);
  if (method == "workspace/didChangeWorkspaceFolders") return DidChangeWorkspaceFolders(params);
  if (method == "workspace/didChangeWatchedFiles") return DidChangeWatchedFiles(params);
  if (method == "initialized") RequestFolderSettings();
  if (method == "initialized" && WatchFiles_) {
    // The client tells of the files that decide how scripts are checked,
    // changed outside the editor: the project file, the natives that are
    // found by their names, and the files of map folders (their data, the
    // files they import). (Its answer is ignored, as every answer.)
    WatchFiles_ = false;
    TJson watchers = TJson::array();
    for (const char* pattern : {"**/vorlane.toml", "**/common.j", "**/Blizzard.j", "**/common.ai",
                                "**/*.{w3x,w3m,W3X,W3M}/**"})
      watchers.push_back({{"globPattern", pattern}});
    Send({{"jsonrpc", "2.0"},
          {"id", "vorlane/watch"},
          {"method", "client/registerCapability"},
          {"params",
           {{"registrations",
             {{{"id", "vorlane/watch"},
               {"method", "workspace/didChangeWatchedFiles"},
               {"registerOptions", {{"watchers", std::move(watchers)}}}}}}}}});
    return;
  }
  if (method == "$/cancelRequest" && params.is_object() && params.contains("id")) {
    // A request still waiting for its check is answered as cancelled.
    const TJson& cancelled = params["id"];
    auto found = std::find_if(Deferred_.begin(), Deferred_.end(),
                              [&](const TDeferred& request) { return request.Id == cancelled; });
    if (found == Deferred_.end()) return;
    TJson id = found->Id;
    Deferred_.erase(found);
    return ReplyError(id, ecRequestCancelled, "Cancelled");
  }
  // $/setTrace and unknown notifications.
}

// The formatting requests, from the document's text. A document that cannot
// be formatted is an error with the reason, except while typing (on a line
// break), when the blocks are often open: then no edit.
void TServer::Format(const TJson& id, const std::string& method, const TJson& params) {
  const TOpenDocument& document = OpenDocument(params);
  TLineRange range;
  if (method == "textDocument/rangeFormatting") {
    const TJson& lines = ObjectMember(params, "range");
    range = {PositionMember(lines, "start").Line, PositionMember(lines, "end").Line};
    // A range that ends at the start of a line holds none of it.
    if (PositionMember(lines, "end").Character == 0 && range.Last > range.First) --range.Last;
  } else if (method == "textDocument/onTypeFormatting") {
    // The line just ended.
    const std::uint32_t line = PositionMember(params, "position").Line;
    if (line == 0) return Reply(id, TJson::array());
    range = {line - 1, line - 1};
  }
  std::string problem;
  const TProjectFile* project = Workspace_.Project(problem);
  const TFormatStyle style = project ? project->Format : TFormatStyle{};
  TJson edits;
  std::string refusal;
  const TLanguage& language = Language();
  const std::string name = document.Path.empty() ? document.Uri : Utf8Of(PathFromUtf8(document.Path).filename());
  if (FormattingEdits(name, *document.Source.Text, *document.Source.Lines, style, range, Encoding_, language, edits, refusal) ||
      method == "textDocument/onTypeFormatting")
    return Reply(id, std::move(edits));
  ReplyError(id, ecRequestFailed, refusal);
}

const TOpenDocument& TServer::OpenDocument(const TJson& params) {
  const std::string& uri = DocumentUri(params);
  auto found = Workspace_.Documents.find(uri);
  if (found == Workspace_.Documents.end()) throw TInvalidParams("Document not open: " + uri);
  return found->second;
}

bool TServer::IsNatives(const TOpenDocument& document) { return Workspace_.IsNativesPath(document.Path); }

const TLanguage& TServer::Language() const { return SettingLanguage_ ? *SettingLanguage_ : *LocaleLanguage_; }

TJson TServer::MapHover(TOpenDocument& document, TPosition position) {
  if (!document.Map) return nullptr;
  std::optional<TTargetView> view = ViewOf(document);
  if (!view) return nullptr;
  const std::optional<TMapLiteral> literal = MapLiteralAt(*view, view->Lines.OffsetOf(position, Encoding_), false);
  if (!literal) return nullptr;
  std::lock_guard<std::mutex> map(document.Map->Lock);
  return MapHoverJson(*view, *literal, document.Map->Data.Facts(MapFeatureParts), Encoding_, Language());
}

// A change of a map folder's files reads that map's data afresh and checks
// its script again; any other change (the project file, the natives, a
// notification the server cannot read) has the natives and the project
// file looked for again and every document checked again, and so does a
// notification that names no file. A change of the map's script itself is
// none of its data: the editor gives its text.
void TServer::DidChangeWatchedFiles(const TJson& params) {
  auto changes = params.is_object() ? params.find("changes") : params.end();
  bool others = !params.is_object() || changes == params.end() || !changes->is_array() || changes->empty();
  std::vector<std::string> paths;
  if (!others)
    for (const TJson& change : *changes) {
      const std::string uri = change.is_object() ? change.value("uri", std::string()) : std::string();
      const std::string path = uri.empty() ? std::string() : PathFromUri(uri);
      const std::string normal = path.empty() ? std::string() : NormalPath(path);
      const std::string folder = normal.empty() ? std::string() : MapFolderHolding(normal);
      const std::string name = normal.substr(normal.rfind('/') + 1);
      if (folder.empty() || IsNativesFileName(normal) || IsProjectFileName(name)) {
        others = true;
        continue;
      }
      paths.push_back(normal);
    }
  if (others) {
    Workspace_.ForgetDiscovery();
    MarkAllChanged();
  }
  for (auto& [uri, document] : Workspace_.Documents) {
    if (document.MapFolder.empty()) continue;
    const std::string inside = document.MapFolder + "/";
    const bool changed = std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
      return path.compare(0, inside.size(), inside) == 0 && !IsMapScriptName(path.substr(inside.size()));
    });
    if (!changed) continue;
    // A check that runs keeps the data it began with.
    document.Map = std::make_shared<TMapState>(document.MapFolder);
    document.Dirty = true;
    MarkChanged(uri);
  }
}

TJson TServer::ResolveItem(const TJson& item) {
  const TOpenDocument* document = nullptr;
  if (item.is_object() && item.contains("data") && item["data"].is_object() && item["data"].contains("uri") &&
      item["data"]["uri"].is_string()) {
    auto found = Workspace_.Documents.find(item["data"]["uri"].get<std::string>());
    if (found != Workspace_.Documents.end()) document = &found->second;
  }
  return ResolveCompletionItem(document, item);
}

// The requests about a place or a range of one checked document.
void TServer::DocumentRequest(const TJson& id, const std::string& method, const TJson& params) {
  static const std::set<std::string> Known = {
      "textDocument/completion",     "textDocument/signatureHelp", "textDocument/references",
      "textDocument/documentHighlight", "textDocument/prepareRename", "textDocument/rename",
      "textDocument/semanticTokens/full", "textDocument/semanticTokens/full/delta",
      "textDocument/semanticTokens/range", "textDocument/codeAction"};
  if (!Known.count(method)) return ReplyError(id, ecMethodNotFound, "Unknown method " + method);
  bool acrossDocuments = method == "textDocument/references" || method == "textDocument/rename";
  if (acrossDocuments) AllDocumentsChecked();
  TOpenDocument& document = CheckedDocument(params);
  std::optional<TTargetView> view = ViewOf(document);
  bool ranged = method == "textDocument/semanticTokens/range" || method == "textDocument/codeAction";
  std::size_t offset = 0, end = 0;
  if (ranged) {
    const TJson& range = ObjectMember(params, "range");
    TPosition from = PositionMember(range, "start"), to = PositionMember(range, "end");
    if (view) offset = view->Lines.OffsetOf(from, Encoding_), end = view->Lines.OffsetOf(to, Encoding_);
    if (end < offset) std::swap(offset, end);
  } else if (method.rfind("textDocument/semanticTokens/full", 0) != 0) {
    TPosition position = PositionMember(params, "position");
    if (view) offset = view->Lines.OffsetOf(position, Encoding_);
  }
  if (method == "textDocument/completion") {
    if (view && document.Map)
      if (const std::optional<TMapLiteral> literal = MapLiteralAt(*view, offset, true)) {
        std::lock_guard<std::mutex> map(document.Map->Lock);
        return Reply(id, MapCompletionJson(*view, *literal, offset, document.Map->Data.Facts(MapFeatureParts),
                                           Encoding_, Language()));
      }
    return Reply(id, view ? CompletionJson(*view, offset) : TJson{{"isIncomplete", false}, {"items", TJson::array()}});
  }
  if (method == "textDocument/semanticTokens/range")
    return ReplyText(id, SemanticTokensText(view ? SemanticTokensData(*view, offset, end, Encoding_)
                                                 : std::vector<std::uint32_t>()));
  if (method.rfind("textDocument/semanticTokens/full", 0) == 0) return SemanticTokens(id, method, params, document);
  if (method == "textDocument/codeAction")
    return Reply(id, view ? CodeActionsJson(*view, offset, end, Encoding_) : TJson::array());
  if (!view) return Reply(id, nullptr);
  if (method == "textDocument/signatureHelp") return Reply(id, SignatureHelpJson(*view, offset));
  if (method == "textDocument/references") {
    auto context = params.find("context");
    bool withDeclaration = context != params.end() && context->is_object() && context->value("includeDeclaration", false);
    return Reply(id, ReferencesJson(Workspace_.Documents, *view, offset, withDeclaration, Encoding_));
  }
  if (method == "textDocument/documentHighlight") return Reply(id, DocumentHighlightsJson(*view, offset, Encoding_));
  std::variant<TJson, TRenameRefusal> answer;
  if (method == "textDocument/prepareRename") {
    answer = PrepareRename(*view, offset, IsNatives(document), Encoding_);
  } else {
    const std::string& newName = StringMember(params, "newName");
    answer = Rename(Workspace_.Documents, *view, offset, newName, IsNatives(document), Encoding_);
  }
  if (auto* refusal = std::get_if<TRenameRefusal>(&answer)) return ReplyError(id, ecRequestFailed, refusal->Message);
  Reply(id, std::move(std::get<TJson>(answer)));
}

// The whole document's semantic tokens, kept with an id of their own: a
// delta request that names the id kept gets the edit from them to the new
// ones (a few tokens for a keystroke, where the whole of a large map is
// megabytes), any other the whole list.
void TServer::SemanticTokens(const TJson& id, const std::string& method, const TJson& params, TOpenDocument& document) {
  std::optional<TTargetView> view = ViewOf(document);
  std::vector<std::uint32_t> data =
      view ? SemanticTokensData(*view, 0, view->Text.size(), Encoding_) : std::vector<std::uint32_t>();
  const std::string resultId = std::to_string(++SemanticTokensResults_);
  auto previous = params.find("previousResultId");
  const bool delta = method == "textDocument/semanticTokens/full/delta" && previous != params.end() &&
                     previous->is_string() && !document.SemanticTokensId.empty() &&
                     previous->get_ref<const std::string&>() == document.SemanticTokensId;
  ReplyText(id, delta ? SemanticTokensDeltaText(document.SemanticTokens, data, resultId)
                      : SemanticTokensText(data, resultId));
  document.SemanticTokens = std::move(data);
  document.SemanticTokensId = resultId;
  Workspace_.Recount(document);
}

TJson TServer::Initialize(const TJson& params) {
  if (!params.is_object()) throw TInvalidParams("initialize needs an object");
  bool offsetEncodingOffered = false;
  auto capabilities = params.find("capabilities");
  if (capabilities != params.end() && capabilities->is_object()) {
    auto general = capabilities->find("general");
    if (general != capabilities->end() && general->is_object() && ListHas(*general, "positionEncodings", "utf-8"))
      Encoding_ = TPositionEncoding::Utf8;
    // Clients before 3.17 may offer encodings as "offsetEncoding".
    offsetEncodingOffered = capabilities->contains("offsetEncoding");
    if (ListHas(*capabilities, "offsetEncoding", "utf-8")) Encoding_ = TPositionEncoding::Utf8;
    const TJson* symbols = capabilities->contains("textDocument") && (*capabilities)["textDocument"].is_object()
                               ? &(*capabilities)["textDocument"]
                               : nullptr;
    if (symbols && symbols->contains("documentSymbol") && (*symbols)["documentSymbol"].is_object())
      HierarchicalSymbols_ = (*symbols)["documentSymbol"].value("hierarchicalDocumentSymbolSupport", false) == true;
    const TJson* workspace = capabilities->contains("workspace") && (*capabilities)["workspace"].is_object()
                                 ? &(*capabilities)["workspace"]
                                 : nullptr;
    ConfigurationRequests_ = workspace && workspace->contains("configuration") && (*workspace)["configuration"] == true;
    if (workspace && workspace->contains("didChangeWatchedFiles")) {
      const TJson& watched = (*workspace)["didChangeWatchedFiles"];
      WatchFiles_ = watched.is_object() && watched.contains("dynamicRegistration") &&
                    watched["dynamicRegistration"] == true;
    }
  }
  auto folders = params.find("workspaceFolders");
  if (folders != params.end() && folders->is_array()) {
    for (const TJson& folder : *folders) {
      std::string path = folder.is_object() && folder.contains("uri") && folder["uri"].is_string()
                             ? PathFromUri(folder["uri"].get<std::string>())
                             : std::string();
      if (!path.empty()) Workspace_.Folders.push_back(NormalPath(path));
    }
  }
  if (Workspace_.Folders.empty()) {
    auto root = params.find("rootUri");
    std::string path = root != params.end() && root->is_string() ? PathFromUri(root->get<std::string>()) : "";
    auto rootPath = params.find("rootPath");
    if (path.empty() && rootPath != params.end() && rootPath->is_string()) path = rootPath->get<std::string>();
    if (!path.empty()) Workspace_.Folders.push_back(NormalPath(path));
  }
  auto locale = params.find("locale");
  if (locale != params.end() && locale->is_string()) LocaleLanguage_ = &LanguageForLocale(locale->get<std::string>());
  auto options = params.find("initializationOptions");
  if (options != params.end() && options->is_object()) ReadSettings(*options);

  const char* encoding = Encoding_ == TPositionEncoding::Utf8 ? "utf-8" : "utf-16";
  TJson result = {
      {"capabilities",
       {{"positionEncoding", encoding},
        {"textDocumentSync", {{"openClose", true}, {"change", syncIncremental}, {"save", {{"includeText", false}}}}},
        {"definitionProvider", true},
        {"hoverProvider", true},
        {"documentSymbolProvider", true},
        {"completionProvider", {{"resolveProvider", true}, {"triggerCharacters", {"'"}}}},
        {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
        {"referencesProvider", true},
        {"documentHighlightProvider", true},
        {"renameProvider", {{"prepareProvider", true}}},
        {"workspaceSymbolProvider", true},
        {"foldingRangeProvider", true},
        {"semanticTokensProvider",
         {{"legend", SemanticTokensLegend()}, {"full", {{"delta", true}}}, {"range", true}}},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
        {"documentFormattingProvider", true},
        {"documentRangeFormattingProvider", true},
        {"documentOnTypeFormattingProvider", {{"firstTriggerCharacter", "\n"}}},
        {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}}}},
      {"serverInfo", {{"name", "vorlane"}, {"version", *VORLANE_VERSION ? VORLANE_VERSION : "unknown"}}},
  };
  if (offsetEncodingOffered) result["offsetEncoding"] = encoding;
  return result;
}

// The rules of the settings: "profile", the lists "select", "ignore",
// "error" and "warn" (applied in that order; a list or one comma-separated
// string), and "warningsAsErrors", as options applied over the project
// file's rules. What cannot be used is left out, with a message.
TRuleOptions TServer::RuleOptions(const TJson& settings) {
  TRuleOptions options;
  std::string error;
  auto profile = settings.find("profile");
  if (profile != settings.end() && !profile->is_null()) {
    if (profile->is_string() && ProfileByName(profile->get<std::string>()))
      options.emplace_back("profile", profile->get<std::string>());
    else
      ShowMessage(mtWarning, "Vorlane: the setting \"profile\" must be \"strict\" or \"game\".");
  }
  const std::pair<const char*, TRuleAction> lists[] = {{"select", TRuleAction::Select},
                                                        {"ignore", TRuleAction::Ignore},
                                                        {"error", TRuleAction::Error},
                                                        {"warn", TRuleAction::Warn}};
  for (const auto& [key, action] : lists) {
    auto found = settings.find(key);
    if (found == settings.end() || found->is_null()) continue;
    std::vector<std::string> names;
    if (found->is_string()) names.push_back(found->get<std::string>());
    if (found->is_array())
      for (const TJson& name : *found)
        if (name.is_string()) names.push_back(name.get<std::string>());
    for (const std::string& name : names) {
      TRuleSettings scratch;
      if (ApplyRuleList(scratch, action, name, error))
        options.emplace_back(key, name);
      else
        ShowMessage(mtWarning, "Vorlane: setting \"" + std::string(key) + "\": " + error + ".");
    }
  }
  auto asErrors = settings.find("warningsAsErrors");
  if (asErrors != settings.end() && asErrors->is_boolean())
    options.emplace_back("warnings-as-errors", asErrors->get<bool>() ? "true" : "false");
  return options;
}

TSettings TServer::ParseSettings(const TJson& settings) {
  const TJson* own = &settings;
  auto section = settings.find("vorlane");
  if (section != settings.end() && section->is_object()) own = &*section;
  TSettings read;
  read.MapNatives = PathList(*own, "mapNatives");
  read.AiNatives = PathList(*own, "aiNatives");
  read.RuleOptions = RuleOptions(*own);
  auto defaults = own->find("defaults");
  if (defaults != own->end() && defaults->is_object()) read.DefaultRuleOptions = RuleOptions(*defaults);
  if (std::optional<std::vector<std::string>> targets = PathList(*own, "targets")) read.Targets = std::move(*targets);
  return read;
}

void TServer::ReadSettings(const TJson& settings) {
  Workspace_.Settings = ParseSettings(settings);
  // The language of the diagnostics is the server's, from these settings
  // only (not a folder's).
  const TJson* own = &settings;
  auto section = settings.find("vorlane");
  if (section != settings.end() && section->is_object()) own = &*section;
  SettingLanguage_ = nullptr;
  auto lang = own->find("lang");
  if (lang != own->end() && !lang->is_null()) {
    SettingLanguage_ = lang->is_string() ? LanguageByTag(lang->get<std::string>()) : nullptr;
    if (!SettingLanguage_)
      ShowMessage(mtWarning, "Vorlane: the setting \"lang\" must be one of " + std::string(LanguageTags()) + ".");
  }
  Workspace_.ForgetDiscovery();
  Shown_.clear();
}

void TServer::MarkChanged(const std::string& uri) {
  if (Changed_.empty()) ChangedSince_ = std::chrono::steady_clock::now();
  Changed_.insert(uri);
  auto found = Workspace_.Documents.find(uri);
  if (found != Workspace_.Documents.end()) found->second.Generation = ++Generation_;
}

void TServer::MarkAllChanged() {
  for (auto& [uri, document] : Workspace_.Documents) {
    // Both steps are needed: MarkChanged only queues the URI, and CheckChanged skips a queued
    // document whose Dirty flag is not set.
    document.Dirty = true;
    MarkChanged(uri);
  }
}

// When a natives file changes in the editor, every script checked after it
// is checked again.
void TServer::NativesChanged(const TOpenDocument& document) {
  if (IsNatives(document)) MarkAllChanged();
}

void TServer::DidOpen(const TJson& params) {
  const TJson& item = ObjectMember(params, "textDocument");
  const std::string& uri = StringMember(item, "uri");
  const std::string& text = StringMember(item, "text");
  TOpenDocument& document = Workspace_.Open(uri, text);
  if (!WithinOpenLimit(uri)) return;
  MarkChanged(uri);
  NativesChanged(document);
}

// Keeps the memory the open documents take bounded: a document that takes
// them beyond the limit (1 GiB), by its text or by what its check keeps, is
// closed again, and the editor told: a message, and a diagnostic on the
// document itself.
bool TServer::WithinOpenLimit(const std::string& uri) {
  if (Workspace_.OpenCost() + Workspace_.CachedCost() <= Workspace_.MaxOpenCost) return true;
  Workspace_.Close(uri);
  ForgetChecks(uri);
  const std::string why = "the open documents would take more than 1 GiB of memory; close some and open it again";
  Publish(uri, TJson::array({{{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
                              {"severity", dsError},
                              {"source", "vorlane"},
                              {"message", "Not checked: " + why}}}));
  ShowMessage(mtError, "Vorlane: " + uri + " is not checked: " + why + ".");
  return false;
}

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool Before(TPosition a, TPosition b) { return a.Line < b.Line || (a.Line == b.Line && a.Character < b.Character); }

}  // namespace

// Several changes in one notification, as editors send them for several
// cursors: each range ends at or before the start of the one before it, so
// every range means the same in the text as it was as in the text the
// changes before it left, and all of them are found in the old text and
// applied in one pass (one new text, one new line index). Answers false,
// changing nothing, for any other list (a whole text among them, ranges in
// another order, a range ending past its line's end or past the last line,
// a change just after a carriage return, or bytes that could make a UTF-8
// sequence across a change's edge): those are applied one after the other.
bool TServer::ApplyChangesInOnePass(TJson& changes, std::shared_ptr<const std::string>& text,
                                    std::shared_ptr<const TLineIndex>& lines) {
  if (changes.size() < 2) return false;
  struct TEdit {
    std::size_t Start, End;
    const std::string* Text;
  };
  std::vector<TEdit> edits;
  edits.reserve(changes.size());
  TPosition limit{UINT32_MAX, UINT32_MAX};
  std::size_t limitOffset = text->size();
  for (TJson& change : changes) {
    StringMember(change, "text");
    auto range = change.find("range");
    if (range == change.end() || range->is_null()) return false;
    TPosition from = PositionMember(*range, "start"), to = PositionMember(*range, "end");
    if (Before(to, from)) std::swap(from, to);
    if (Before(limit, to)) return false;
    std::size_t start = lines->OffsetOf(from, Encoding_);
    std::size_t end = lines->OffsetOf(to, Encoding_);
    if (end > limitOffset) return false;
    // An end past its line's end, or past the last line, could mean another
    // place once the change before it made the text longer there.
    if (limit.Line != UINT32_MAX) {
      const TPosition found = lines->PositionOf(end, Encoding_);
      if (found.Line != to.Line || found.Character != to.Character) return false;
    }
    // Nor may the bytes at a change's start join those before it: a line
    // feed after a carriage return (one line break), a UTF-8 sequence.
    const std::string& inserted = change["text"].get_ref<const std::string&>();
    if ((start > 0 && (*text)[start - 1] == '\r') || (!inserted.empty() && IsContinuationByte(inserted.front())) ||
        (end < text->size() && IsContinuationByte((*text)[end])))
      return false;
    edits.push_back({start, end, &inserted});
    limit = from;
    limitOffset = start;
  }
  std::size_t size = text->size();
  for (const TEdit& edit : edits) size = size - (edit.End - edit.Start) + edit.Text->size();
  auto next = std::make_shared<std::string>();
  next->reserve(size);
  std::size_t at = 0;
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    next->append(*text, at, it->Start - at).append(*it->Text);
    at = it->End;
  }
  next->append(*text, at, std::string::npos);
  lines = std::make_shared<const TLineIndex>(*next);
  text = std::move(next);
  return true;
}

void TServer::DidChange(TJson& params) {
  const std::string uri = DocumentUri(params);
  TJson& changes = params["contentChanges"];
  if (!changes.is_array()) throw TInvalidParams("\"contentChanges\" must be an array");
  auto found = Workspace_.Documents.find(uri);
  if (found == Workspace_.Documents.end()) throw TInvalidParams("Document not open: " + uri);
  // Each change applies to the text the ones before it left; a string once
  // indexed never moves, so its index may look into it.
  std::shared_ptr<const std::string> text = found->second.Source.Text;
  std::shared_ptr<const TLineIndex> lines = found->second.Source.Lines;
  bool changed = false;
  if (ApplyChangesInOnePass(changes, text, lines)) {
    changed = true;
    changes = TJson::array();
  }
  for (TJson& change : changes) {
    StringMember(change, "text");
    std::string& replacement = change["text"].get_ref<std::string&>();
    auto range = change.find("range");
    changed = true;
    if (range == change.end() || range->is_null()) {
      // The whole text: taken over without a copy.
      auto whole = std::make_shared<const std::string>(std::move(replacement));
      lines = std::make_shared<const TLineIndex>(*whole);
      text = std::move(whole);
      continue;
    }
    std::size_t start = lines->OffsetOf(PositionMember(*range, "start"), Encoding_);
    std::size_t end = lines->OffsetOf(PositionMember(*range, "end"), Encoding_);
    if (end < start) std::swap(start, end);
    auto next = std::make_shared<std::string>();
    next->reserve(text->size() - (end - start) + replacement.size());
    next->append(*text, 0, start).append(replacement).append(*text, end, std::string::npos);
    lines = std::make_shared<const TLineIndex>(*lines, *next, start, end, replacement.size());
    text = std::move(next);
  }
  if (!changed) return;
  Workspace_.Change(uri, std::move(text), std::move(lines));
  if (!WithinOpenLimit(uri)) return;
  MarkChanged(uri);
  NativesChanged(found->second);
}

void TServer::DidClose(const TJson& params) {
  const std::string& uri = DocumentUri(params);
  auto found = Workspace_.Documents.find(uri);
  if (found == Workspace_.Documents.end()) return;
  const bool wasNatives = IsNatives(found->second);
  Workspace_.Close(uri);
  ForgetChecks(uri);
  Publish(uri, TJson::array());
  if (wasNatives) MarkAllChanged();
}

void TServer::DidChangeConfiguration(const TJson& params) {
  const TJson& settings = Member(params, "settings");
  if (settings.is_object()) ReadSettings(settings);
  MarkAllChanged();
  RequestFolderSettings();
}

// In a workspace of several folders, each may have settings of its own: the
// client is asked for the "vorlane" section of each, when it can answer.
void TServer::RequestFolderSettings() {
  if (!ConfigurationRequests_ || Workspace_.Folders.size() < 2) {
    FolderSettingsRequest_ = nullptr;
    if (!Workspace_.FolderSettings.empty()) {
      Workspace_.FolderSettings.clear();
      Workspace_.ForgetDiscovery();
      MarkAllChanged();
    }
    return;
  }
  TJson items = TJson::array();
  for (const std::string& folder : Workspace_.Folders)
    items.push_back({{"scopeUri", UriFromPath(folder)}, {"section", "vorlane"}});
  FolderSettingsRequest_ = "vorlane/configuration/" + std::to_string(++FolderSettingsRequests_);
  AskedFolders_ = Workspace_.Folders;
  Send({{"jsonrpc", "2.0"}, {"id", FolderSettingsRequest_}, {"method", "workspace/configuration"},
        {"params", {{"items", std::move(items)}}}});
}

// The answer: one settings object per folder asked (anything else: that
// folder has the workspace's settings).
void TServer::FolderSettingsAnswered(const TJson& message) {
  FolderSettingsRequest_ = nullptr;
  Workspace_.FolderSettings.clear();
  auto result = message.find("result");
  if (result != message.end() && result->is_array())
    for (std::size_t i = 0; i < AskedFolders_.size() && i < result->size(); ++i)
      if ((*result)[i].is_object()) Workspace_.FolderSettings[AskedFolders_[i]] = ParseSettings((*result)[i]);
  Workspace_.ForgetDiscovery();
  Shown_.clear();
  MarkAllChanged();
}

void TServer::DidChangeWorkspaceFolders(const TJson& params) {
  const TJson& event = ObjectMember(params, "event");
  auto paths = [](const TJson& list) {
    std::vector<std::string> result;
    if (!list.is_array()) throw TInvalidParams("Workspace folders must be a list");
    for (const TJson& folder : list) result.push_back(NormalPath(PathFromUri(StringMember(folder, "uri"))));
    return result;
  };
  for (const std::string& removed : paths(Member(event, "removed")))
    std::erase(Workspace_.Folders, removed);
  for (const std::string& added : paths(Member(event, "added"))) Workspace_.Folders.push_back(added);
  Workspace_.ForgetDiscovery();
  MarkAllChanged();
  RequestFolderSettings();
}

TOpenDocument& TServer::CheckedDocument(const TJson& params) {
  const std::string& uri = DocumentUri(params);
  auto found = Workspace_.Documents.find(uri);
  if (found == Workspace_.Documents.end()) throw TInvalidParams("Document not open: " + uri);
  TOpenDocument& document = found->second;
  if (!document.Dirty) return document;
  if (!HasWorker_) {
    CheckHere(document);
    return document;
  }
  // Its check is handed over now, without waiting for the input to go
  // quiet, and the request waits for it.
  Schedule(document);
  if (!document.Dirty) return document;  // not a script: nothing to wait for
  throw TMustWait{};
}

void TServer::AllDocumentsChecked() {
  if (!HasWorker_) return CheckOrScheduleChanged();
  bool waits = false;
  for (auto& [uri, document] : Workspace_.Documents) {
    if (!document.Dirty) continue;
    Schedule(document);
    waits |= document.Dirty;
  }
  if (waits) throw TMustWait{};
}

void TServer::ForgetChecks(const std::string& uri) {
  Changed_.erase(uri);
  std::erase_if(Queue_, [&](const std::unique_ptr<TCheckJob>& job) { return job->Uri == uri; });
  // Its requests are answered now: the document is not open any more.
  if (std::any_of(Deferred_.begin(), Deferred_.end(), [&](const TDeferred& request) {
        return request.Params.contains("textDocument") && request.Params["textDocument"].is_object() &&
               request.Params["textDocument"].value("uri", "") == uri;
      }))
    ResumeDeferred();
}

void TServer::Publish(const std::string& uri, TJson diagnostics) {
  Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", std::move(diagnostics)}});
}

std::unique_ptr<TCheckJob> TServer::PrepareCheck(TOpenDocument& document) {
  Changed_.erase(document.Uri);
  document.Scheduled = document.Generation;
  if (document.Kind == TScriptKind::Other) {
    // Nothing to check: the document has nothing to show.
    document.Dirty = false;
    document.RunFiles.clear();
    document.Symbols = TSymbolIndex();
    document.Diagnostics.clear();
    return nullptr;
  }
  std::string projectProblem;
  Workspace_.Project(projectProblem);
  if (!projectProblem.empty())
    ShowMessage(mtWarning, "Vorlane: " + projectProblem + "; the project file is not used.");
  auto job = std::make_unique<TCheckJob>();
  // The catalogues of messages live as long as the program.
  job->Language = &Language();
  // A natives file of a list, or a file of a natives name, is the game's
  // own: not linted.
  const bool listed = IsNatives(document);
  std::string targetsProblem;
  std::vector<TCheckRun> runs =
      Workspace_.RunsFor(document, listed || IsNativesFileName(document.Path), targetsProblem, *job->Language);
  if (!targetsProblem.empty())
    ShowMessage(mtWarning, "Vorlane: setting \"targets\": " + targetsProblem + "; every target is checked.");
  for (TCheckRun& run : runs) {
    TCheckPart& part = job->Parts.emplace_back();
    std::vector<TNativesProblem> problems;
    part.RunFiles = Workspace_.NativesFor(document, run.Natives, problems);
    for (const TNativesProblem& problem : problems)
      ShowMessage(mtWarning, "Vorlane: natives file " + problem.Path + " " + problem.Reason +
                                 "; scripts are checked without it.");
    if (run.Natives.empty())
      ShowMessage(mtWarning, std::string("Vorlane: no natives found for ") + KindName(document.Kind) +
                                 (run.Target.empty() ? "" : " of target " + run.Target) + " (no common.j" +
                                 (document.Kind == TScriptKind::Ai ? ", common.ai" : ", Blizzard.j") +
                                 " in the workspace, and none set): the names they declare are reported as "
                                 "undeclared.");
    part.RunFiles.push_back(document.Source);
    part.Target = std::move(run.Target);
    part.NativesSet = std::move(run.Natives);
    part.NativesRules = std::move(run.NativesRules);
    part.OwnRules = std::move(run.OwnRules);
    if (!listed) part.Map = document.Map;
    // A natives file open in the editor stays checked for the scripts after
    // it, when it is one of this run's list and checked under the rules
    // they share (no [per-file] entry turns a warning on for it).
    part.Keep = listed && part.OwnRules == part.NativesRules &&
                std::find(part.NativesSet.begin(), part.NativesSet.end(), document.Path) != part.NativesSet.end();
  }
  job->Uri = document.Uri;
  job->Generation = document.Generation;
  job->Encoding = Encoding_;
  job->Symbols = std::move(document.Spare);
  document.Spare = TSymbolIndex();
  Workspace_.Recount(document);
  return job;
}

TNativesRun& TServer::CheckerFor(const TCheckPart& part) {
  ++CheckerUses_;
  for (TNativesSetChecker& checker : Checkers_) {
    if (checker.Natives != part.NativesSet || !(checker.Rules == part.NativesRules)) continue;
    checker.LastUse = CheckerUses_;
    return *checker.Run;
  }
  if (Checkers_.size() == MaxCheckers)
    Checkers_.erase(std::min_element(Checkers_.begin(), Checkers_.end(),
                                     [](const auto& a, const auto& b) { return a.LastUse < b.LastUse; }));
  Checkers_.push_back({part.NativesSet, part.NativesRules, CheckerUses_, std::make_unique<TNativesRun>()});
  return *Checkers_.back().Run;
}

void TServer::RunCheck(TCheckJob& job) {
  try {
    const bool merged = job.Parts.size() > 1;
    for (std::size_t i = 0; i < job.Parts.size(); ++i) {
      TCheckPart& part = job.Parts[i];
      TNativesRun& checker = CheckerFor(part);
      const std::uint64_t inputs = checker.CheckedInputCount(), runs = checker.RunCount();
      const TRunFile& target = part.RunFiles.back();
      auto report = [&](const TFileReport& file) {
        if (merged)
          part.Recorded = RecordFile(file, *job.Language);
        else
          job.Diagnostics = DiagnosticsJson(file, *target.Lines, job.Encoding, &job.Stored, *job.Language);
      };
      try {
        // A map folder's script is judged against the map's data, which
        // the editor's requests read too: one at a time.
        std::unique_lock<std::mutex> mapLock;
        std::optional<TMapChecks> mapChecks;
        if (part.Map && MapRulesOn(part.OwnRules)) {
          mapLock = std::unique_lock<std::mutex>(part.Map->Lock);
          mapChecks.emplace(part.Map->Data);
        }
        auto noted = [&](const TFileReport& file) {
          if (!file.Note.empty() && job.MapNote.empty()) job.MapNote = file.Note;
          report(file);
        };
        // The features read the first part's record; the others' is let go.
        TSymbolIndex symbols =
            checker.Check(std::span<const TRunFile>(part.RunFiles.data(), part.RunFiles.size() - 1), target,
                          part.NativesRules, part.OwnRules, part.Keep, i == 0 ? std::move(job.Symbols) : TSymbolIndex(),
                          noted, mapChecks ? &*mapChecks : nullptr);
        if (i == 0) job.Symbols = std::move(symbols);
      } catch (const std::bad_alloc&) {
        job.OutOfMemory = true;
        job.Symbols = TSymbolIndex();
      }
      job.Inputs += checker.CheckedInputCount() - inputs;
      job.Runs += checker.RunCount() - runs;
      if (job.OutOfMemory) break;
    }
    if (merged && !job.OutOfMemory) {
      std::vector<std::string> names;
      std::vector<TTargetReport> reports;
      std::vector<std::vector<TRecordedFile>> files(job.Parts.size());
      for (std::size_t i = 0; i < job.Parts.size(); ++i) {
        names.push_back(job.Parts[i].Target);
        files[i].push_back(std::move(job.Parts[i].Recorded));
        reports.push_back({static_cast<unsigned>(i), &files[i]});
      }
      std::vector<TMergedFile> merge = MergeReports(reports, FirstTargets(job.Parts.size()));
      const TRunFile& target = job.Parts.front().RunFiles.back();
      job.Diagnostics = merge.empty() ? TJson::array()
                                      : MergedDiagnosticsJson(merge.front(), names, *target.Lines, job.Encoding,
                                                              &job.Stored, *job.Language);
    }
  } catch (const std::bad_alloc&) {
    job.OutOfMemory = true;
  }
  if (CheckDone) CheckDone(job.Uri);
}

void TServer::TakeInCheck(TCheckJob& job) {
  CheckedInputs_ += job.Inputs;
  CheckRuns_ += job.Runs;
  auto found = Workspace_.Documents.find(job.Uri);
  if (found == Workspace_.Documents.end()) return;
  TOpenDocument& document = found->second;
  // Changed since the job was made: the result is stale and never shown
  // (its index's storage serves the next check).
  if (document.Generation != job.Generation) {
    if (document.Spare.Declarations.capacity() < job.Symbols.Declarations.capacity()) {
      document.Spare = std::move(job.Symbols);
      Workspace_.Recount(document);
    }
    return;
  }
  document.Dirty = false;
  if (!job.MapNote.empty()) ShowMessage(mtWarning, "Vorlane: " + document.Path + ": note: " + job.MapNote);
  if (job.OutOfMemory) {
    document.RunFiles.clear();
    document.Symbols = TSymbolIndex();
    document.Diagnostics.clear();
    Workspace_.Recount(document);
    LogMessage(mtError, "Out of memory while checking " + job.Uri);
    return;
  }
  document.RunFiles = std::move(job.Parts.front().RunFiles);
  document.Spare = std::move(document.Symbols);
  document.Symbols = std::move(job.Symbols);
  document.Diagnostics = std::move(job.Stored);
  Workspace_.Recount(document);
  // What the check keeps counts in the open documents' budget: a document
  // it takes beyond the budget is refused, and its record goes with it.
  if (!WithinOpenLimit(job.Uri)) return;
  Publish(job.Uri, std::move(job.Diagnostics));
}

void TServer::CheckHere(TOpenDocument& document) {
  std::unique_ptr<TCheckJob> job = PrepareCheck(document);
  if (!job) return;
  RunCheck(*job);
  TakeInCheck(*job);
}

void TServer::Schedule(TOpenDocument& document) {
  if (!HasWorker_) return CheckHere(document);
  // Handed over already, as it is now.
  if (document.Scheduled == document.Generation) return;
  std::unique_ptr<TCheckJob> job = PrepareCheck(document);
  if (!job) return;
  // A job of the same document still waiting is replaced, its storage taken over.
  for (std::unique_ptr<TCheckJob>& waiting : Queue_) {
    if (waiting->Uri != job->Uri) continue;
    if (job->Symbols.Declarations.capacity() < waiting->Symbols.Declarations.capacity())
      job->Symbols = std::move(waiting->Symbols);
    waiting = std::move(job);
    return;
  }
  Queue_.push_back(std::move(job));
  Wake_.notify_one();
}

void TServer::CheckOrScheduleChanged() {
  while (!Changed_.empty()) {
    // Taken out without a copy, so that nothing here can fail outside the
    // handling of a check that runs out of memory.
    auto uri = Changed_.extract(Changed_.begin());
    auto found = Workspace_.Documents.find(uri.value());
    if (found == Workspace_.Documents.end() || !found->second.Dirty) continue;
    try {
      Schedule(found->second);
    } catch (const std::bad_alloc&) {
      LogMessage(mtError, "Out of memory while checking " + uri.value());
    }
  }
}

void TServer::WaitForChecks() {
  if (!HasWorker_ || !Held_) return;
  Idle_.wait(*Held_, [this] { return Stop_ || (Queue_.empty() && !Checking_ && Deferred_.empty()); });
}

void TServer::ScheduleChanged() {
  std::unique_lock<std::mutex> lock(Lock_);
  THeldLock held(Held_, lock);
  CheckOrScheduleChanged();
}

void TServer::WaitIdle() {
  std::unique_lock<std::mutex> lock(Lock_);
  THeldLock held(Held_, lock);
  WaitForChecks();
}

void TServer::CheckChanged() {
  std::unique_lock<std::mutex> lock(Lock_);
  THeldLock held(Held_, lock);
  CheckOrScheduleChanged();
  WaitForChecks();
}

int RunLanguageServer() {
  UseBinaryStandardStreams();
  TOutput out(stdout);
  TServer server([&out](std::string_view bytes) {
    out.Write(bytes);
    out.Flush();
  });
  // Checks run on a thread of their own (or here, when the system starts
  // none); the server stops it when it goes.
  server.StartWorker();
  TMessageReader reader;
  static char buffer[1 << 16];
  // A change waits for the input to go quiet, but never longer than this.
  constexpr auto MaxDelay = std::chrono::milliseconds(200);
  try {
    for (;;) {
      server.HandleReady(reader);
      if (server.Exited()) return server.ExitStatus();
      if (server.OutputFailed()) return 1;
      if (server.HasChanged() &&
          (!StandardInputPending() || std::chrono::steady_clock::now() - server.ChangedSince() > MaxDelay))
        server.ScheduleChanged();
      long got = ReadStandardInput(buffer, sizeof buffer);
      // The client went away (within a message or not): nothing more to do.
      if (got <= 0) return server.ExitStatus();
      reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
  } catch (const TFailure& failure) {
    // Standard output is gone: the client cannot be served any more.
    ShowFailure(VisibleText(failure.Kind).c_str(), VisibleText(failure.Message).c_str());
    return 1;
  }
}
