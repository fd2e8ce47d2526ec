#include "main/Driver.h"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "documents/Documents.h"
#include "documents/Failure.h"
#include "documents/Output.h"
#include "main/SourceFile.h"
#include "parser/Statements.h"
#include "scanner/Scanner.h"
#include "types/Scopes.h"
#include "platform/Platform.h"
#include "types/TypesUtils.h"

namespace {

std::string Decimal(std::uint32_t n) { return std::to_string(n); }

std::string SuccessLine(std::uint32_t lines, const std::string& name) {
  char count[16];
  std::snprintf(count, sizeof count, "%8" PRIu32, lines);
  return "Parse successful: " + std::string(count) + " lines: " + name;
}

std::string FailedFileLine(std::uint32_t errors, const std::string& name) {
  return name + " failed with " + Decimal(errors) + (errors == 1 ? " error" : " errors");
}

std::string TotalFailedLine(std::uint32_t errors) {
  return "Parse failed: " + Decimal(errors) + (errors == 1 ? " error total" : " errors total");
}

// The per-file failure line: the argument, the scanner's line, kind and message.
void PrintFailureLine(const std::string& name, const std::string& kind, const std::string& message) {
  WriteOutLine(name + ":" + Decimal(CurrentToken.Line + 1) + ": " + kind + ": " + message);
}

// Checks one file; answers its number of problems.
std::uint32_t CheckFile(const char* name) {
  std::uint32_t fileErrors = 0;
  TDocumentInfo* document = nullptr;
  try {
    TSourceText text = ReadSourceFile(name);
    TScope* scope = NewDocumentScope();
    document = OpenDocument(text.Bytes.get());
    scope->Document = document;
    document->Name = name;
    ParseDocument(*scope);
    PrintDocumentErrors(*document, fileErrors);
    // The text is released with `text`; nothing reads it after the report.
    TopScopes.push_back(scope);
    return fileErrors;
  } catch (const TFailure& failure) {
    ResetParserState();
    if (document) FreeDocument(document);
    PrintFailureLine(name, failure.Kind, failure.Message);
  } catch (const std::bad_alloc&) {
    ResetParserState();
    if (document) FreeDocument(document);
    PrintFailureLine(name, "EOutOfMemory", "Out of memory");
  }
  ExitCode = -1;
  return fileErrors + 1;
}

void Run(int argc, const char* const* argv) {
  InitCharHandlers();
  ExitCode = 0;
  std::uint32_t totalErrors = 0;
  std::uint32_t totalLines = 0;
  for (int i = 1; i < argc; ++i) {
    std::uint32_t fileErrors = CheckFile(argv[i]);
    totalErrors += fileErrors;
    totalLines += CurrentToken.Line;
    WriteOutLine(fileErrors == 0 ? SuccessLine(CurrentToken.Line, argv[i]) : FailedFileLine(fileErrors, argv[i]));
  }
  WriteOutLine(totalErrors == 0 ? SuccessLine(totalLines, "<total>") : TotalFailedLine(totalErrors));
  FlushOut();
}

// Releases every document scope's document and symbols.
void ReleaseDocumentScopes() {
  for (std::size_t i = 1; i < TopScopes.size(); ++i) {
    if (TopScopes[i]->Document) FreeDocument(TopScopes[i]->Document);
    TopScopes[i]->Document = nullptr;
    FreeScopeSymbols(*TopScopes[i]);
  }
}

// After a failure that ends the run, what was already printed still goes out
// if it can.
void TryFlush() {
  try {
    FlushOut();
  } catch (const TFailure&) {
  }
}

}  // namespace

int RunChecker(int argc, const char* const* argv) {
#ifdef SIGPIPE
  // A closed pipe is an output error like any other, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ResetOut();
  InitScopes();
  try {
    InitBuiltinTypes();
    Run(argc, argv);
  } catch (const TFailure& failure) {
    ExitCode = -1;
    TryFlush();
    ShowFailure(failure.Kind.c_str(), failure.Message.c_str());
  } catch (const std::bad_alloc&) {
    ExitCode = -1;
    TryFlush();
    ShowFailure("EOutOfMemory", "Out of memory");
  }
  ReleaseDocumentScopes();
  ResetOut();
  ReleaseScopes();
  return ExitCode;
}
