#include "main/Driver.h"

#include <csignal>
#include <cstdio>
#include <new>
#include <string>

#include "documents/Documents.h"
#include "documents/Failure.h"
#include "documents/Output.h"
#include "lsp/LanguageServer.h"
#include "main/Check.h"
#include "main/Options.h"
#include "platform/Platform.h"
#include "documents/RuleDocs.h"
#include "report/Writers.h"

namespace {

// After a failure that ends the run, what was already printed still goes out
// if it can.
void TryFlush() {
  try {
    FlushOut();
  } catch (const TFailure&) {
  }
}

// --help and --version: their text on standard output.
int PrintAndExit(const std::string& text) {
  try {
    WriteOut(text);
    FlushOut();
  } catch (const TFailure& failure) {
    std::fprintf(stderr, "vorlane: %s\n", failure.Message.c_str());
    return -1;
  }
  return 0;
}

// Checks the files with the writer of the chosen format.
void CheckFiles(const TOptions& options) {
  std::vector<TCheckInput> inputs;
  inputs.reserve(options.Files.size());
  for (const std::string& name : options.Files) inputs.push_back({name, nullptr});
  auto writer = NewReportWriter(options.Format, options.Rules);
  CheckInputs(inputs, *writer, options.Rules);
}

}  // namespace

int RunChecker(int argc, const char* const* argv) {
#ifdef SIGPIPE
  // A closed pipe is an output error like any other, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ResetOut();
  try {
    const TOptions options = ParseOptions(argc, argv);
    if (!options.Error.empty()) {
      std::fprintf(stderr, "vorlane: %s\n", options.Error.c_str());
      return -1;
    }
    if (options.Help) return PrintAndExit(HelpText());
    if (options.Version) return PrintAndExit(VersionText());
    if (options.ListRules) return PrintAndExit(RulesText());
    if (!options.Explain.empty()) return PrintAndExit(ExplainText(options.Explain));
    if (options.Lsp) {
      if (!options.Files.empty()) {
        std::fprintf(stderr, "vorlane: --lsp takes no files; the editor opens them\n");
        return -1;
      }
      return RunLanguageServer();
    }
    CheckFiles(options);
  } catch (const TFailure& failure) {
    ExitCode = -1;
    TryFlush();
    ShowFailure(failure.Kind.c_str(), failure.Message.c_str());
  } catch (const std::bad_alloc&) {
    ExitCode = -1;
    TryFlush();
    ShowFailure("EOutOfMemory", "Out of memory");
  }
  ReleaseCheckState();
  ResetOut();
  return ExitCode;
}
