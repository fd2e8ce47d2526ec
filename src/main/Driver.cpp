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
#include "parser/Statements.h"
#include "scanner/Scanner.h"
#include "types/Scopes.h"
#include "platform/Platform.h"
#include "types/TypesUtils.h"

namespace {

// The file's bytes followed by one zero byte.
struct TSourceText {
  std::unique_ptr<char[]> Bytes;
  std::size_t Size = 0;
};

[[noreturn]] void CannotOpen(const char* name, int error) {
  Fail("EFOpenError", "Cannot open file \"" + FullPath(name) + "\". " + SystemErrorText(error));
}

[[noreturn]] void CannotRead(const char* name, int error) {
  Fail("EReadError", "Cannot read file \"" + FullPath(name) + "\". " + SystemErrorText(error ? error : EIO));
}

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

TSourceText ReadSourceFile(const char* name) {
  int openError = 0;
  std::unique_ptr<std::FILE, TFileCloser> file(OpenFileForReading(name, openError));
  if (!file) CannotOpen(name, openError);
  std::error_code error;

  TSourceText text;
  std::size_t capacity = 0;
  auto size = std::filesystem::file_size(name, error);
  if (!error && std::filesystem::is_regular_file(name, error)) capacity = static_cast<std::size_t>(size);
  if (capacity == 0) capacity = 1 << 16;  // not a regular file, or empty: read until the end
  text.Bytes.reset(new char[capacity + 1]);
  for (;;) {
    errno = 0;
    std::size_t got = std::fread(text.Bytes.get() + text.Size, 1, capacity - text.Size, file.get());
    text.Size += got;
    if (std::ferror(file.get())) CannotRead(name, errno);
    if (text.Size < capacity || std::feof(file.get())) break;
    // Full: try for more (a pipe, or a file that grew), doubling the buffer.
    int c = std::fgetc(file.get());
    if (c == EOF) {
      if (std::ferror(file.get())) CannotRead(name, errno);
      break;
    }
    std::unique_ptr<char[]> bigger(new char[capacity * 2 + 1]);
    std::memcpy(bigger.get(), text.Bytes.get(), text.Size);
    bigger[text.Size++] = static_cast<char>(c);
    text.Bytes = std::move(bigger);
    capacity *= 2;
  }
  text.Bytes[text.Size] = '\0';
  return text;
}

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
