// What the scanner makes of a text at one scan level, as one string, so that
// the levels can be compared (tests/ScanLevelsTest.cpp, and the fuzz target
// fuzz/FuzzScanLevels.cpp): every token (kind, offsets, line, line start,
// and the name-table entry it carries), then every diagnostic with its
// message, both with comments and invalid bytes as tokens (the streaming
// mode) and as a check scans them (diagnostics, suppression comments).
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "check/Checker.h"
#include "documents/Documents.h"
#include "scanner/ByteRuns.h"
#include "scanner/Names.h"

inline std::string ScanTrace(std::string_view text, TScanLevel level, bool streaming) {
  // An exact-size copy, so that a block read past the buffer is caught by
  // the address sanitizer; the scanner reads up to the first zero byte.
  std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
  if (!text.empty()) std::memcpy(buffer.get(), text.data(), text.size());
  buffer[text.size()] = '\0';
  const char* start = buffer.get();

  TChecker checker;
  checker.BeginCheckRun();
  checker.SetScanLevel(level);
  checker.Streaming = streaming;
  TDocumentInfo* document = checker.OpenDocument(start, start + text.size() + 1);
  std::string trace;
  auto number = [&](std::uint64_t value) {
    trace += std::to_string(value);
    trace += ' ';
  };
  for (const TToken& token = checker.CurrentToken;; checker.NextToken()) {
    number(token.Kind);
    number(static_cast<std::uint64_t>(token.Start - start));
    number(static_cast<std::uint64_t>(token.End - start));
    number(token.Line);
    number(static_cast<std::uint64_t>(token.LineStart - start));
    if (token.Kind == ttIdentifier || (token.Kind >= ttGlobals && token.Kind <= ttDebug)) {
      number(token.Name->Length);
      number(token.Name->FullHash);
      number(token.Name->ByteSum);
      number(token.Hash);
    }
    trace += '\n';
    if (token.Kind == ttEnd) break;
  }
  number(static_cast<std::uint64_t>(checker.Cursor - start));
  number(checker.Names.Count());
  trace += '\n';
  if (!streaming) checker.ApplySuppressions(*document);
  for (const TParseError* error = document->FirstError; error; error = error->Next) {
    number(error->Line);
    number(error->LineStart);
    number(error->TextStart);
    number(error->TextLength);
    trace += ErrorMessage(*error);
    trace += '\n';
  }
  number(document->Suppressions.size());
  number(document->FileSuppressions.size());
  checker.FreeDocument(document);
  return trace;
}
