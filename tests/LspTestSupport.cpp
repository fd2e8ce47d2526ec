/*
 * Runs a language server inside the test process and records what it sends, so that tests can pick
 * messages out of the record. The server's framed bytes go through a message reader and are stored
 * as parsed JSON. The methods that read the record also remove what they return, so each message
 * is seen once and whatever nobody asked for stays for the next call.
 */
#include "LspTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "TempDir.h"
#include "lsp/Uri.h"

namespace fs = std::filesystem;

TServerTranscript::TServerTranscript()
    : Server([this](std::string_view bytes) {
        // Server is declared before Sent_ and Reader_, so it must not send anything while it is
        // being constructed. The captured this also ties a transcript to its address.
        Reader_.Feed(bytes);
        std::string body, problem;
        while (Reader_.Next(body, problem) == TReadStatus::Message) Sent_.push_back(TJson::parse(body));
      }) {}

void TServerTranscript::Initialize(const fs::path& folder, TJson options, TJson capabilities) {
  TJson params = {{"processId", nullptr}, {"capabilities", std::move(capabilities)}};
  if (!folder.empty()) params["rootUri"] = UriFromPath(folder.string());
  if (!options.is_null()) params["initializationOptions"] = std::move(options);
  Request(0, "initialize", std::move(params));
  Notify("initialized", TJson::object());
  // Discards the initialize answer, so that a later Take does not return it.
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
  std::vector<TJson> sent;
  sent.swap(Sent_);
  return sent;
}

TJson TServerTranscript::Response(int id) {
  for (auto it = Sent_.begin(); it != Sent_.end(); ++it) {
    // A message with both an id and a method is a request from the server, not a response, even if
    // the numbers match.
    if (it->contains("id") && !it->contains("method") && (*it)["id"] == id) {
      TJson response = *it;
      Sent_.erase(it);
      return response;
    }
  }
  return nullptr;
}

namespace {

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
  return TakeNotifications(Sent_, "textDocument/publishDiagnostics");
}

std::vector<TJson> TServerTranscript::Shown() { return TakeNotifications(Sent_, "window/showMessage"); }

TLspTempDir::TLspTempDir() : Path(MakeTempDir("vorlane-lsp-")) {}

TLspTempDir::~TLspTempDir() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code error;
  fs::remove_all(Path, error);
}

fs::path TLspTempDir::Write(const std::string& relative, const std::string& text) const {
  fs::path file = Path / relative;
  fs::create_directories(file.parent_path());
  // Binary mode keeps line ends as given on every platform.
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

std::string TLspTempDir::Uri(const std::string& relative) const { return UriFromPath((Path / relative).string()); }
