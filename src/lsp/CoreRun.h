// The checker run behind the language server: resets the core's state,
// checks a list of texts in order (each seeing the declarations of the ones
// before it, as files on the command line do) and hands over each file's
// diagnostics while its text is alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "documents/Documents.h"

struct TRunInput {
  std::string Name;
  const char* Text = nullptr;  // zero-terminated; alive during the run
};

struct TCoreDiagnostic {
  std::size_t Start = 0;       // byte offsets into the text
  std::size_t End = 0;
  const char* Code = "";
  std::string Message;         // exactly as the command line prints it
};

struct TFileResult {
  std::vector<TCoreDiagnostic> Diagnostics;
  bool Failed = false;          // a failure instead of diagnostics
  std::string FailureKind;
  std::string FailureMessage;
  std::size_t FailureOffset = 0;  // start of the line the scanner was on
};

using TFileCallback = std::function<void(std::size_t index, const TFileResult& result)>;

// Checks the inputs in order; calls back once per input.
void CheckInputs(const std::vector<TRunInput>& inputs, const TFileCallback& callback);

// The short, stable name of a diagnostic kind.
const char* DiagnosticCode(TErrorKind kind);
