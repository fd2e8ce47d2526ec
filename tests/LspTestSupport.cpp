/*
 * Runs a language server inside the test process and keeps what it sends as parsed JSON until a
 * test takes it out. Outgoing bytes go through a message reader into one list, which the server's
 * output callback fills and the test's calls search or empty, all under one lock. The sending
 * helpers build client messages on top of Send, and a temporary folder supplies real files and
 * their URIs.
 */
#include "LspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "TempDir.h"
#include "lsp/Uri.h"

namespace fs = std::filesystem;

TServerTranscript::TServerTranscript(bool worker)
    : Server([this](std::string_view bytes) {
        std::lock_guard<std::mutex> lock(Lock_);
        Reader_.Feed(bytes);
        // A message may be split over several calls: Reader_ keeps the partial bytes and the loop
        // ends until more arrive.
        std::string body, problem;
        while (Reader_.Next(body, problem) == TReadStatus::Message) Sent_.push_back(TJson::parse(body));
        Arrived_.notify_all();
      }),
      Worker_(worker) {
  if (Worker_) {
    EXPECT_TRUE(Server.StartWorker());
  }
}

bool TServerTranscript::WorkerByDefault() {
  const char* worker = std::getenv("VORLANE_LSP_TEST_WORKER");
  // Unset, empty and exactly "0" mean no worker; any other value, even "false", turns it on.
  return worker && *worker && std::string(worker) != "0";
}

void TServerTranscript::Send(const std::string& body) {
  Server.Handle(body);
  // Lock_ is not held here, since output from the worker needs it.
  if (Worker_) Server.WaitIdle();
}

void TServerTranscript::WaitFor(const std::function<bool(const TJson&)>& found) {
  std::unique_lock<std::mutex> lock(Lock_);
  // `found` runs under Lock_, so it must not call Take or the like. A message already in the list
  // ends the wait at once and stays there.
  Arrived_.wait(lock, [&] { return std::any_of(Sent_.begin(), Sent_.end(), found); });
}

void TServerTranscript::Initialize(const fs::path& folder, TJson options, TJson capabilities) {
  TJson params = {{"processId", nullptr}, {"capabilities", std::move(capabilities)}};
  if (!folder.empty()) params["rootUri"] = UriFromPath(folder.string());
  if (!options.is_null()) params["initializationOptions"] = std::move(options);
  Request(0, "initialize", std::move(params));
  Notify("initialized", TJson::object());
  // Drops the reply to initialize, so a later Take does not return it.
  Response(0);
}

void TServerTranscript::Open(const std::string& uri, const std::string& text) {
  Notify("textDocument/didOpen",
         {{"textDocument", {{"uri", uri}, {"languageId", "jass"}, {"version", 1}, {"text", text}}}});
}

void TServerTranscript::Change(const std::string& uri, const std::string& text) {
  Notify("textDocument/didChange",
         {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {{{"text", text}}}}});
}

std::vector<TJson> TServerTranscript::Take() {
  std::lock_guard<std::mutex> lock(Lock_);
  std::vector<TJson> sent;
  sent.swap(Sent_);
  return sent;
}

TJson TServerTranscript::Response(int id) {
  std::lock_guard<std::mutex> lock(Lock_);
  for (auto it = Sent_.begin(); it != Sent_.end(); ++it) {
    // A request from the server has an id too, but also a method.
    if (it->contains("id") && !it->contains("method") && (*it)["id"] == id) {
      TJson response = *it;
      Sent_.erase(it);
      return response;
    }
  }
  return nullptr;
}

namespace {

// The caller holds Lock_. Messages of other methods stay, in their order.
std::vector<TJson> TakeNotifications(std::vector<TJson>& sent, const char* method) {
  std::vector<TJson> found;
  for (auto it = sent.begin(); it != sent.end();) {
    if (it->value("method", "") == method) {
      found.push_back((*it)["params"]);
      it = sent.erase(it);
    } else {
      ++it;
    }
  }
  return found;
}

}  // namespace

std::vector<TJson> TServerTranscript::Published() {
  std::lock_guard<std::mutex> lock(Lock_);
  return TakeNotifications(Sent_, "textDocument/publishDiagnostics");
}

std::vector<TJson> TServerTranscript::Shown() {
  std::lock_guard<std::mutex> lock(Lock_);
  return TakeNotifications(Sent_, "window/showMessage");
}

TLspTempDir::TLspTempDir() : Path(MakeTempDir("vorlane-lsp-")) {}

TLspTempDir::~TLspTempDir() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(Path, error);
}

fs::path TLspTempDir::Write(const std::string& relative, const std::string& text) const {
  fs::path file = Path / relative;
  fs::create_directories(file.parent_path());
  // Binary mode keeps "\n" as it is on Windows; the temporary stream closes with this statement,
  // so the file is complete on return.
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

std::string TLspTempDir::Uri(const std::string& relative) const { return UriFromPath((Path / relative).string()); }
