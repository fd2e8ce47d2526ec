#ifndef _WIN32

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <poll.h>
#include <unistd.h>

#include "platform/Platform.h"

std::FILE* OpenFileForReading(const char* name, int& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    error = EISDIR;
    return nullptr;
  }
  errno = 0;
  std::FILE* file = std::fopen(name, "rb");
  if (!file) error = errno ? errno : ENOENT;
  return file;
}

std::string SystemErrorText(int error) { return std::strerror(error); }

std::string FullPath(const char* name) {
  std::error_code error;
  auto path = std::filesystem::absolute(name, error);
  return error ? std::string(name) : path.lexically_normal().string();
}

void ShowFailure(const char* kind, const char* message) {
  std::fprintf(stderr, "Vorlane: %s: %s\n", kind, message);
}

void UseBinaryStandardStreams() {}

long ReadStandardInput(char* buffer, unsigned long size) {
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

bool StandardInputPending() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

#endif
