// Failures that are not diagnostics: a file that cannot be opened, output
// that cannot be written, input nested too deeply. They unwind to the driver,
// which reports them with their kind name and message.
#pragma once

#include <exception>
#include <string>

class TFailure : public std::exception {
 public:
  TFailure(std::string kind, std::string message) : Kind(std::move(kind)), Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Kind;
  std::string Message;
};

[[noreturn]] void Fail(std::string kind, std::string message);
