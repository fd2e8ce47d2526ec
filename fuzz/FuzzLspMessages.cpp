// libFuzzer target for the language server's input: the bytes are fed to
// the message reader in pieces whose sizes come from the input itself, and
// every body that comes out is handled by an initialized server (documents
// opened, changed and checked, requests answered) whose output is dropped.
// Nothing the client sends may crash the server or make it read out of
// bounds; answers with error codes are the expected outcome for garbage.
// The first byte also chooses whether the server checks on its worker
// thread (its high bit): then each piece's handling is followed by a wait
// until the worker has nothing left, so that a run is the same every time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lsp/Server.h"
#include "lsp/Transport.h"

namespace {

const std::string Initialize = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t sent = 0;
  TServer server([&sent](std::string_view bytes) { sent += bytes.size(); });
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte chooses how the rest is cut into pieces, and the worker.
  const unsigned char first = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  std::size_t piece = first % 61 + 1;
  if (first & 0x80) server.StartWorker();
  server.Handle(Initialize);
  TMessageReader reader;
  if (!input.empty()) input.remove_prefix(1);
  for (std::size_t at = 0; at < input.size() && !server.Exited(); at += piece) {
    reader.Feed(input.substr(at, piece));
    server.HandleReady(reader);
    server.WaitIdle();
    server.CheckChanged();
  }
  return 0;
}
